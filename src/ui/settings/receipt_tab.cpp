/*
 * The receipt design tab: a scrolling list of cards whose controls write receipt settings
 * (presets, shop details, logo, printed parts, barcode, QR links, paper), beside a preview pane
 * showing a sample receipt rendered by the print service. Each control that mirrors a setting
 * registers a closure in _followers; a settings change runs sync, which calls them all, and queue,
 * which restarts a debounce timer so refresh renders only after changes pause. refresh keeps at
 * most one render running and reruns once when asked meanwhile. File picking and link opening go
 * through ReceiptTabHooks::current(), which a ScopedReceiptTabHooks replaces for its lifetime.
 */
#include "ui/settings/receipt_tab.h"

#include "core/i18n.h"
#include "services/errors/error_words.h"
#include "services/print/print_service.h"
#include "services/print/receipt_presets.h"
#include "services/print/zatca.h"
#include "services/settings/app_settings.h"
#include "services/settings/print_route.h"
#include "services/settings/shop_links_logo.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/retranslate.h"
#include "ui/settings/printer_routes.h"
#include "ui/settings/setting_field.h"
#include "ui/settings/setting_switch.h"
#include "ui/settings/setting_write.h"
#include "ui/settings/toggle_switch.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/qr_view.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDebug>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

namespace setting = services::setting;

namespace {


// Tab width from which arrange puts the list and the preview side by side; narrower tabs stack the
// preview under the list.
constexpr int kDesignWideFrom = 860;
// Fixed width of the preview pane in the wide layout; its sheet scroll area is 8 px narrower to
// leave the pane's side margins.
constexpr int kPreviewWidth = 310;
// Upper bound on the picture width in showImage, so a wide view never enlarges the sample past
// this.
constexpr int kSheetWidth = 300;
// Quiet time before the preview renders: each settings change restarts the timer, so a burst of
// writes gives one render.
constexpr int kDebounceMs = 220;
// The add button is only built while fewer rows than this exist.
constexpr int kMaxLinks = 3;

// Opens a non-modal file dialog and awaits its result; returns an empty string on cancel or when
// the dialog is gone, else the first selected file.
QCoro::Task<QString> pickWithDialog(QWidget* parent, QString title, QString filter) {
    auto* dialog = new QFileDialog(parent, title, QString(), filter);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog deletes itself once closed, so its files are read only while this pointer says it
    // still exists.
    QPointer<QFileDialog> alive(dialog);
    dialog->open();
    const int result = co_await waitForDialog(dialog, parent);
    if (result != QDialog::Accepted || !alive) co_return QString();
    const QStringList files = alive->selectedFiles();
    co_return files.value(0);
}

// The hooks used outside a ScopedReceiptTabHooks: the real file dialog and the desktop's URL
// opener.
ReceiptTabHooks systemHooks() {
    return {&pickWithDialog, [](const QUrl& url) { return QDesktopServices::openUrl(url); }};
}

// A card of the design list: a bold title, an optional grey subtitle, then its controls.
QVBoxLayout* section(QVBoxLayout* list, const QString& title, const QString& subtitle = {}) {
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* t = new QLabel(i18n::tr(title));
    t->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 15px;"));
    col->addWidget(t);
    if (!subtitle.isEmpty()) {
        auto* s = new QLabel(i18n::tr(subtitle));
        s->setWordWrap(true);
        s->setStyleSheet(themed(QStringLiteral("color: {muted}; font-size: 12px;")));
        col->addWidget(s);
    }
    // The body goes into a card with 16 px padding; the returned column lets callers add their
    // controls under the title and subtitle.
    list->addWidget(new TovraCard(body, 16));
    return col;
}

// The value label beside a slider; the minimum width keeps the row from shifting when the number
// gains or loses a digit.
QLabel* boldValue(int v) {
    auto* l = new QLabel(QString::number(v));
    l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    l->setMinimumWidth(30);
    return l;
}

}  // namespace

bool openableLink(const QUrl& url) {
    if (!url.isValid()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("tel")) return !url.path().trimmed().isEmpty();
    return (scheme == QStringLiteral("http") || scheme == QStringLiteral("https")) && !url.host().isEmpty();
}

// Initialised with the system hooks on the first call; returned by reference, so assigning to it
// changes the hooks for every later caller.
ReceiptTabHooks& ReceiptTabHooks::current() {
    static ReceiptTabHooks hooks = systemHooks();
    return hooks;
}

// Saves the hooks in force and installs the given ones; the destructor puts the saved ones back,
// so nested scopes restore in reverse order.
ScopedReceiptTabHooks::ScopedReceiptTabHooks(ReceiptTabHooks hooks) : _saved(ReceiptTabHooks::current()) {
    ReceiptTabHooks::current() = std::move(hooks);
}

ScopedReceiptTabHooks::~ScopedReceiptTabHooks() {
    ReceiptTabHooks::current() = std::move(_saved);
}

// The rows of the shop links, in the tab's list: built anew when a row comes or goes or changes
// type, so a row's fields keep the text of its own link; typing updates its code in place.
class LinkRows final : public QWidget {
  public:
    // _links refers to the tab's own list, so rows edit what the tab keeps; the first build runs
    // at once.
    LinkRows(ReceiptTab& tab, QList<services::ShopLink>& links) : _tab(tab), _links(links) {
        setObjectName(QStringLiteral("linkRows"));
        _column = new QVBoxLayout(this);
        _column->setContentsMargins(0, 0, 0, 0);
        build();
    }

    // After the current signal has returned: the control that asked is among those replaced.
    void rebuildLater() {
        // Tied to this widget: if the rows are destroyed before the next turn of the event loop,
        // the rebuild does not run.
        QTimer::singleShot(0, this, [this] { build(); });
    }

  private:
    void build() {
        // Old rows are hidden at once but deleted later, since the button or field whose signal
        // started the rebuild may still be running.
        while (QLayoutItem* item = _column->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        // Snapshots taken for storeTyped: the list as the rows show it and the list stored at that
        // moment.
        _shown = _links;
        _storedWhenShown = _tab._shop.settings.shopLinks();
        for (int i = 0; i < _links.size(); ++i) _column->addWidget(row(i));
        if (_links.size() < kMaxLinks) {
            auto* add = new QPushButton(plusIcon(TovraTheme::current().colors.primary),
                                        i18n::tr(QStringLiteral("ضيف كود (لوكيشن / فيسبوك / واتساب…)")));
            add->setObjectName(QStringLiteral("addLink"));
            setButtonKind(add, QStringLiteral("outlined"));
            connect(add, &QPushButton::clicked, this, [this] {
                // Picks the first link type no row uses yet, or the first type when all are taken;
                // the new blank row lives only in _links until one of its fields is edited.
                QString type = services::kLinkTypes().first().key;
                for (const services::LinkType& t : services::kLinkTypes()) {
                    const bool used = std::any_of(_links.begin(), _links.end(),
                                                  [&](const services::ShopLink& l) { return l.t == t.key; });
                    if (!used) {
                        type = t.key;
                        break;
                    }
                }
                _links.append(services::ShopLink{type, {}, {}});
                rebuildLater();
            });
            _column->addWidget(add, 0, Qt::AlignLeading);
        }
    }

    // A text typed back to what the rows showed when built stores back what was stored then:
    // keys taken back from a row added but never edited (a refused scan) leave it unstored.
    bool storeTyped(const QList<services::ShopLink>& next) {
        // Example: a row was added, so _shown holds one blank link while the stored list is empty;
        // typing "a" stores it, and deleting the "a" again matches _shown, so the empty list is
        // stored back.
        return store(next, next == _shown ? _storedWhenShown : next);
    }

    // Stores next as the links and then takes it; a write that fails leaves the links as they
    // were, and the rows show them again (the failure's toast says why).
    bool store(const QList<services::ShopLink>& next) { return store(next, next); }
    // The same, storing stored in place of next (the rows still show next).
    bool store(const QList<services::ShopLink>& next, const QList<services::ShopLink>& stored) {
        services::AppSettings& settings = _tab._shop.settings;
        // A refused write leaves _links unchanged; the rebuild then shows those links, dropping
        // what the user just typed or chose.
        if (!guardedSettingsWrite(this, QStringLiteral("shopLinks"), [&] { settings.setShopLinks(stored); })) {
            rebuildLater();
            return false;
        }
        // _links takes the new list only after the write succeeded, keeping it in step with the
        // stored links.
        _links = next;
        return true;
    }

    QWidget* row(int index) {
        // A copy, since _links is replaced by later edits while this row still exists.
        const services::ShopLink link = _links[index];
        const services::LinkType& type = services::linkType(link.t);
        auto* w = new QWidget;
        w->setObjectName(QStringLiteral("linkRow"));
        auto* h = new QHBoxLayout(w);
        h->setContentsMargins(0, 6, 0, 6);
        auto* qrSlot = new QWidget;
        qrSlot->setObjectName(QStringLiteral("linkQrSlot"));
        auto* qrLayout = new QVBoxLayout(qrSlot);
        qrLayout->setContentsMargins(0, 0, 0, 0);
        h->addWidget(qrSlot, 0, Qt::AlignTop);
        auto* col = new QVBoxLayout;
        h->addLayout(col, 1);

        auto* top = new QHBoxLayout;
        auto* typeLabel = new QLabel(i18n::tr(QStringLiteral("نوع الكود")));
        top->addWidget(typeLabel);
        auto* types = new QComboBox;
        types->setObjectName(QStringLiteral("linkType"));
        for (const services::LinkType& t : services::kLinkTypes()) types->addItem(t.label, t.key);
        // A stored type key the combo does not know gives findData -1, so the first type is shown.
        types->setCurrentIndex(std::max(0, types->findData(link.t)));
        typeLabel->setBuddy(types);
        top->addWidget(types, 1);
        auto* remove = new QPushButton(QStringLiteral("✕"));
        remove->setObjectName(QStringLiteral("removeLink"));
        remove->setToolTip(i18n::tr(QStringLiteral("شيله")));
        remove->setStyleSheet(themed(QStringLiteral("color: {danger}; font-weight: bold;")));
        top->addWidget(remove);
        col->addLayout(top);

        auto* value = new QLineEdit(link.v);
        value->setObjectName(QStringLiteral("linkValue"));
        // Links and phone numbers are left-to-right text even when the interface is right to left.
        value->setLayoutDirection(Qt::LeftToRight);
        value->setPlaceholderText(type.hint);
        value->setAccessibleName(type.label);
        auto* valueLabel = new QLabel(type.label);
        col->addWidget(valueLabel);
        col->addWidget(value);
        auto* caption = new QLineEdit(link.c);
        caption->setObjectName(QStringLiteral("linkCaption"));
        caption->setPlaceholderText(type.defaultCaption);
        col->addWidget(new QLabel(i18n::tr(QStringLiteral("الكلام تحت الكود"))));
        col->addWidget(caption);

        auto* linkLine = new QWidget;
        linkLine->setObjectName(QStringLiteral("linkLine"));
        auto* lh = new QHBoxLayout(linkLine);
        lh->setContentsMargins(0, 0, 0, 0);
        auto* smart = new QLabel;
        smart->setObjectName(QStringLiteral("smartLink"));
        // Plain text, so a link containing markup is shown as typed rather than interpreted.
        smart->setTextFormat(Qt::PlainText);
        smart->setLayoutDirection(Qt::LeftToRight);
        smart->setTextInteractionFlags(Qt::TextSelectableByMouse);
        smart->setStyleSheet(themed(QStringLiteral("color: {success};")));
        lh->addWidget(smart, 1);
        auto* tryOpen = new QPushButton(i18n::tr(QStringLiteral("جرّب افتحه")));
        tryOpen->setObjectName(QStringLiteral("openLink"));
        setButtonKind(tryOpen, QStringLiteral("text"));
        lh->addWidget(tryOpen);
        col->addWidget(linkLine);

        // The code and the link line follow the value as it is typed.
        auto follow = [qrSlot, qrLayout, smart, linkLine](const QString& t, const QString& v) {
            const QString s = services::smartLink(t, v);
            while (QLayoutItem* item = qrLayout->takeAt(0)) {
                delete item->widget();
                delete item;
            }
            if (!s.isEmpty()) qrLayout->addWidget(new QrView(s, 84));
            qrSlot->setVisible(!s.isEmpty());
            smart->setText(s);
            linkLine->setVisible(!s.isEmpty());
        };
        follow(link.t, link.v);

        // Rows are found by position at the time of the edit: the list only changes by a rebuild.
        connect(types, &QComboBox::activated, this, [this, index, types](int i) {
            const QString key = types->itemData(i).toString();
            QList<services::ShopLink> next = _links;
            next[index].t = key.isEmpty() ? QStringLiteral("text") : key;
            // Rebuilds only after a successful store; a failed store has already scheduled its own
            // rebuild.
            if (store(next)) rebuildLater();
        });
        connect(remove, &QPushButton::clicked, this, [this, index] {
            QList<services::ShopLink> next = _links;
            next.removeAt(index);
            if (store(next)) rebuildLater();
        });
        // Typing updates the QR code in place instead of rebuilding, so the field keeps its focus
        // and cursor.
        connect(value, &QLineEdit::textEdited, this, [this, index, follow](const QString& text) {
            QList<services::ShopLink> next = _links;
            next[index].v = text;
            if (storeTyped(next)) follow(next[index].t, text);
        });
        connect(caption, &QLineEdit::textEdited, this, [this, index](const QString& text) {
            QList<services::ShopLink> next = _links;
            next[index].c = text;
            storeTyped(next);
        });
        // Opens the link as currently shown, so the button follows the value being typed.
        connect(tryOpen, &QPushButton::clicked, this, [this, smart] { _tab.open(smart->text()); });
        return w;
    }

    ReceiptTab& _tab;
    // The tab's list, changed here only after a successful store or when a blank row is added.
    QList<services::ShopLink>& _links;
    QList<services::ShopLink> _shown;            // the links as the rows were built
    QList<services::ShopLink> _storedWhenShown;  // the stored links then
    QVBoxLayout* _column;
};

// The factory the settings window calls to make this tab.
QWidget* receiptTab(ShopContext& shop, QWidget* parent) {
    return new ReceiptTab(shop, parent);
}

ReceiptTab::ReceiptTab(ShopContext& shop, QWidget* parent) : QWidget(parent), _shop(shop) {
    setObjectName(QStringLiteral("receiptTab"));
    // Without a print service _render stays empty and refresh returns at once, so no picture is
    // ever rendered.
    if (_shop.print)
        _render = [service = _shop.print](print::Blocks blocks) {
            return service->preview(QStringLiteral("receipt"), std::move(blocks));
        };
    // Loaded before buildList, because LinkRows builds its first rows from this list.
    _links = _shop.settings.shopLinks();
    _debounce = new QTimer(this);
    _debounce->setSingleShot(true);
    _debounce->setInterval(kDebounceMs);
    // Debounced renders run as guarded tasks.
    connect(_debounce, &QTimer::timeout, this, [this] { runGuarded(refresh()); });
    _list = scrollingPage(buildList(), this);
    _list->setObjectName(QStringLiteral("receiptDesignList"));
    _preview = buildPreview();
    _layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    _layout->setContentsMargins(0, 0, 0, 0);
    _layout->addWidget(_list, 1);
    _layout->addWidget(_preview);
    // Sets the direction and preview bounds before the first resize event arrives.
    arrange();
    // Controls follow at once; the preview waits for the debounce.
    connect(&_shop.settings, &services::AppSettings::changed, this, [this] {
        sync();
        queue();
    });
    sync();
    // The first render starts at once rather than after the debounce.
    runGuarded(refresh());
}

void ReceiptTab::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The direction may change on any resize, so arrange runs each time.
    arrange();
    // The sheet's view settles its width with the layout: fit the picture to it afterwards.
    QTimer::singleShot(0, this, [this] { showImage(); });
}

// Wide: preview fixed at 310 px wide with free height. Narrow: free width and a fixed height of
// 38% of the tab, at least 160 px; for example a 600 px tall tab gives 228, a 300 px one 160. Each
// branch first clears the other branch's fixed size.
void ReceiptTab::arrange() {
    const bool wide = width() >= kDesignWideFrom;
    _layout->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wide) {
        _preview->setFixedWidth(kPreviewWidth);
        _preview->setMinimumHeight(0);
        _preview->setMaximumHeight(QWIDGETSIZE_MAX);
    } else {
        _preview->setMinimumWidth(0);
        _preview->setMaximumWidth(QWIDGETSIZE_MAX);
        _preview->setFixedHeight(std::max(160, int(height() * 0.38)));
    }
    _wide = wide;
}

QWidget* ReceiptTab::buildList() {
    services::AppSettings& s = _shop.settings;
    auto* inner = new QWidget;
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(16, 16, 16, 16);
    list->setSpacing(10);

    // A slider of whole steps of 2 that stores every step at once.
    auto slider = [this, &s](QVBoxLayout* col, const services::IntSetting& key, const QString& label, int min,
                             int max) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(i18n::tr(label)));
        auto* bar = new QSlider(Qt::Horizontal);
        bar->setObjectName(key.keyText());
        bar->setRange(min, max);
        bar->setSingleStep(2);
        bar->setPageStep(2);
        bar->setTickInterval(2);
        h->addWidget(bar, 1);
        // Shows the fallback until show() below reads the stored value.
        QLabel* shown = boldValue(int(key.fallback));
        h->addWidget(shown);
        // Stored values outside the slider range are clamped for display, e.g. 60 on a 22..48
        // slider reads 48.
        auto read = [&s, key, min, max] { return int(std::clamp<qint64>(s.get(key), min, max)); };
        auto show = [bar, shown, read] {
            // Setting the bar from the settings must not fire valueChanged and write the value
            // back.
            const QSignalBlocker block(bar);
            bar->setValue(read());
            shown->setText(QString::number(read()));
        };
        show();
        _followers << show;
        connect(bar, &QSlider::valueChanged, this, [this, &s, key, min, max, bar, read](int v) {
            // Snaps to steps of 2 from min, rounding odd offsets up: on 22..48, 23 gives 24, 25
            // gives 26, 24 stays 24. The clamp catches a step past max when max - min is odd.
            const int step = min + ((v - min + 1) / 2) * 2;
            const int value = std::clamp(step, min, max);
            // No write when the snapped value is already stored, e.g. a drag to an odd value that
            // snaps back to it.
            if (value == read()) return;
            // A refused write moves the bar back to the stored value without writing again.
            if (!writeSetting(this, s, key, qint64(value))) {
                const QSignalBlocker block(bar);
                bar->setValue(read());
            }
        });
        col->addWidget(row);
        return row;
    };
    // Registers the visibility rule without applying it; it takes effect at the next sync, and the
    // constructor runs one after the list is built.
    auto visibleWhen = [this](QWidget* w, std::function<bool()> when) {
        auto apply = [w, when] { w->setVisible(when()); };
        _followers << apply;
    };
    auto sw = [&s](QVBoxLayout* col, const services::FlagSetting& key, const char* title) {
        col->addWidget(new SettingSwitch(s, key, QString::fromUtf8(title)));
    };
    auto live = [&s](QVBoxLayout* col, const services::TextSetting& key, const char* label, const QString& hint = {}) {
        auto* f = new LiveField(s, key, QString::fromUtf8(label), hint);
        col->addWidget(f);
        return f;
    };

    // 1. The presets.
    QVBoxLayout* c = section(list, QStringLiteral("مكتبة أشكال الفاتورة"),
                             QStringLiteral("دوس على شكل وشوفه في المعاينة على طول. بعدها تقدر تعدّل أي حاجة تحت."));
    auto* chips = new QWidget;
    auto* flow = new FlowLayout(chips, 8);
    const QList<print::ReceiptPreset>& presets = print::kReceiptPresets();
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const print::ReceiptPreset& preset = presets[i];
        auto* chip = new QPushButton;
        chip->setObjectName(QStringLiteral("preset%1").arg(i + 1));
        // The chip's name and description are set again whenever the interface language changes.
        onLanguageChange(chip, [chip, preset] {
            chip->setText(i18n::tr(preset.name) + QLatin1Char('\n') + i18n::tr(preset.description));
        });
        chip->setCheckable(true);
        chip->setStyleSheet(themed(QStringLiteral(
            "QPushButton { border: 1px solid {line}; border-radius: 10px; padding: 8px 12px; text-align: left; }"
            "QPushButton:checked { border: 2px solid {primary}; padding: 7px 11px; }")));
        flow->addWidget(chip);
        // A checkable button toggles itself on each click; resetting the check from the settings
        // means it shows checked only if they now match the preset, whether or not the write
        // succeeded.
        connect(chip, &QPushButton::clicked, this, [this, chip, i] {
            const print::ReceiptPreset& p = print::kReceiptPresets()[i];
            guardedSettingsWrite(this, QStringLiteral("a receipt design"),
                                 [&] { print::applyReceiptPreset(_shop.settings, p); });
            chip->setChecked(print::isCurrentReceiptPreset(_shop.settings, p));
        });
        // Keeps each chip's check in step with the settings, so editing any option below unchecks
        // the chip that no longer matches.
        _followers << [this, chip, i] {
            chip->setChecked(print::isCurrentReceiptPreset(_shop.settings, print::kReceiptPresets()[i]));
        };
    }
    c->addWidget(chips);

    // 2. The shop's details.
    c = section(list, QStringLiteral("اسم المحل وبياناته"),
                QStringLiteral("اللي هتكتبه هنا بيظهر فوق الفاتورة على طول. الخانة الفاضية مابتتطبعش."));
    live(c, setting::kStoreName, "اسم المحل");
    slider(c, setting::kRcNameSize, QStringLiteral("حجم اسم المحل"), 22, 48);
    live(c, setting::kStoreAddress, "العنوان");
    live(c, setting::kStorePhone, "التليفون");
    live(c, setting::kTaxNumber, "الرقم الضريبي");
    auto* vat = new QLabel(i18n::tr(QStringLiteral(
        "الرقم الضريبي لازم 15 رقم يبدأ وينتهي بـ 3 — ومن غيره كود ZATCA مش هيتطبع.")));
    vat->setObjectName(QStringLiteral("vatWarning"));
    vat->setWordWrap(true);
    vat->setStyleSheet(themed(QStringLiteral("color: {danger};")));
    c->addWidget(vat);
    // Country code "sa" turns on the tax number warning and the commercial register field.
    const auto saudi = [&s] { return s.country() == QStringLiteral("sa"); };
    // The warning shows only while the country is "sa" and validSaudiVat rejects the stored tax
    // number.
    visibleWhen(vat, [&s, saudi] { return saudi() && !services::validSaudiVat(s.taxNumber()); });
    visibleWhen(live(c, setting::kCrNumber, "السجل التجاري"), saudi);
    live(c, setting::kReceiptHeader, "سطر زيادة فوق (عرض، ساعات العمل…)");
    live(c, setting::kRcTitle, "عنوان الفاتورة", i18n::tr(QStringLiteral("فاتورة بيع")));
    live(c, setting::kReceiptFooter, "سطر الشكر تحت");

    // 3. The logo.
    c = section(list, QStringLiteral("اللوجو"),
                QStringLiteral("حط لوجو محلك من صورة على الجهاز — بيتحوّل أبيض وأسود عشان يطلع واضح على الطابعة "
                               "الحرارية."));
    auto* logoRow = new QHBoxLayout;
    auto* logo = new QLabel;
    logo->setObjectName(QStringLiteral("logoBox"));
    logo->setFixedSize(120, 80);
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(themed(QStringLiteral("background: white; border: 1px solid {line}; color: {muted};")));
    logoRow->addWidget(logo);
    auto* logoButtons = new QVBoxLayout;
    auto* pick = new QPushButton;
    pick->setObjectName(QStringLiteral("pickLogo"));
    setButtonKind(pick, QStringLiteral("filled"));
    connect(pick, &QPushButton::clicked, this, [this] { runGuarded(pickLogo()); });
    logoButtons->addWidget(pick);
    auto* restore = new QPushButton(i18n::tr(QStringLiteral("رجّع لوجو توفرا")));
    restore->setObjectName(QStringLiteral("removeLogo"));
    setButtonKind(restore, QStringLiteral("outlined"));
    connect(restore, &QPushButton::clicked, this, [this] { removeLogo(); });
    logoButtons->addWidget(restore);
    logoButtons->addStretch();
    logoRow->addLayout(logoButtons);
    logoRow->addStretch();
    c->addLayout(logoRow);
    sw(c, setting::kPrintLogo, "طباعة اللوجو على الفاتورة");
    QWidget* logoSize = slider(c, setting::kLogoSize, QStringLiteral("حجم اللوجو"), 40, 130);
    // Shows the stored logo, base64-decoded and scaled to the box less 8 px; an empty or
    // undecodable value shows the default's text instead. While _busy the pick button is disabled
    // with an ellipsis; the restore button and the size slider appear only with a custom logo.
    _followers << [this, &s, logo, pick, restore, logoSize] {
        const QString custom = s.shopLogo();
        QPixmap image;
        if (!custom.isEmpty()) image.loadFromData(QByteArray::fromBase64(custom.toLatin1()));
        if (image.isNull()) {
            logo->setPixmap({});
            logo->setText(i18n::tr(QStringLiteral("لوجو توفرا")) + QLatin1Char('\n') + i18n::tr(QStringLiteral("(الافتراضي)")));
        } else {
            logo->setPixmap(image.scaled(logo->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation));
        }
        pick->setText(_busy ? QStringLiteral("…")
                            : i18n::tr(custom.isEmpty() ? QStringLiteral("حط لوجو المحل") : QStringLiteral("غيّر اللوجو")));
        pick->setEnabled(!_busy);
        restore->setVisible(!custom.isEmpty());
        logoSize->setVisible(!custom.isEmpty());
    };

    // 4. What prints.
    c = section(list, QStringLiteral("إيه يظهر في الفاتورة"));
    slider(c, setting::kRcItemSize, QStringLiteral("حجم خط الأصناف"), 16, 28);
    sw(c, setting::kRcTitleInv, "عنوان الفاتورة على خلفية سودا");
    sw(c, setting::kRcNetInv, "الصافي على خلفية سودا");
    sw(c, setting::kRcCashier, "اسم الكاشير");
    sw(c, setting::kRcCustomer, "اسم العميل");
    sw(c, setting::kPrintItemsCount, "عدد الأصناف");
    sw(c, setting::kPrintTafqeet, "المبلغ بالحروف");
    sw(c, setting::kRcPayments, "طريقة الدفع والباقي");
    sw(c, setting::kRcBrandLine, "سطر «توفرا — كل توفرا محسوب»");

    // 5. The receipt's barcode.
    c = section(list, QStringLiteral("باركود الفاتورة"), QStringLiteral("بيتمسح وقت المرتجع عشان الفاتورة تتفتح على طول."));
    sw(c, setting::kRcBarcode, "طباعة الباركود");
    // The barcode height slider is shown only while the barcode is printed.
    visibleWhen(slider(c, setting::kRcBarcodeH, QStringLiteral("ارتفاع الباركود"), 36, 90),
                [&s] { return s.get(setting::kRcBarcode); });

    // 6. QR codes.
    c = section(list, QStringLiteral("أكواد QR"),
                QStringLiteral("العميل يصوّر الكود بالموبايل فيفتح على طول: اللوكيشن، صفحة الفيسبوك، شات الواتساب… "
                               "(لحد 3 جنب بعض)"));
    // The rows edit the tab's _links in place.
    c->addWidget(new LinkRows(*this, _links));
    addDivider(c);
    sw(c, setting::kPrintQr, "كود الفاتورة نفسها (للمرتجع السريع)");
    // The QR size slider is shown only while the receipt's own QR is printed.
    visibleWhen(slider(c, setting::kRcQrSize, QStringLiteral("حجمه"), 80, 180),
                [&s] { return s.printQr(); });

    // 7. Paper.
    c = section(list, QStringLiteral("مقاس الورق"));
    auto* paper = new QComboBox;
    paper->setObjectName(QStringLiteral("receiptPaper"));
    paper->addItem(i18n::tr(QStringLiteral("80 مم")), QStringLiteral("t80"));
    paper->addItem(i18n::tr(QStringLiteral("58 مم")), QStringLiteral("t58"));
    c->addWidget(new QLabel(i18n::tr(QStringLiteral("عرض ورق الفواتير"))));
    c->addWidget(paper);
    // activated fires only on user choice, so the follower's setCurrentIndex below never writes
    // the paper.
    connect(paper, &QComboBox::activated, this, [this, paper](int i) { setPaper(paper->itemData(i).toString()); });
    _followers << [&s, paper] {
        // A stored paper the combo does not know shows the first entry, 80 mm.
        paper->setCurrentIndex(std::max(0, paper->findData(s.receiptPaper())));
    };
    list->addStretch();
    return inner;
}

QWidget* ReceiptTab::buildPreview() {
    auto* pane = new QWidget;
    pane->setObjectName(QStringLiteral("receiptPreview"));
    auto* col = new QVBoxLayout(pane);
    col->setContentsMargins(4, 16, 4, 16);
    auto* title = new QLabel(i18n::tr(QStringLiteral("الفاتورة زي ما هتتطبع")));
    title->setStyleSheet(themed(QStringLiteral("color: {muted}; font-weight: bold;")));
    col->addWidget(title);
    _sheet = new QLabel;
    _sheet->setObjectName(QStringLiteral("previewImage"));
    _sheet->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    _sheet->setStyleSheet(QStringLiteral("background: white;"));
    auto* scroll = new QScrollArea;
    scroll->setWidget(_sheet);
    // Not resizable: the label keeps the picture's size and the view scrolls vertically over a
    // long receipt.
    scroll->setWidgetResizable(false);
    scroll->setFixedWidth(kPreviewWidth - 8);
    // Always on, so the room computed in showImage, which always subtracts a scroll bar, matches
    // what the view shows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _sheetView = scroll;
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(themed(QStringLiteral("QScrollArea { background: white; border: 1px solid {line}; }")));
    auto* spinner = new QProgressBar;
    // A range of 0..0 makes the bar an endless busy indicator; showImage hides it once a picture
    // is shown.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setMaximumHeight(4);
    _spinner = spinner;
    col->addWidget(spinner);
    col->addWidget(scroll, 1, Qt::AlignHCenter);
    auto* test = new QPushButton(printerIcon(Qt::white), i18n::tr(QStringLiteral("اطبع فاتورة تجربة")));
    test->setObjectName(QStringLiteral("testReceipt"));
    setButtonKind(test, QStringLiteral("filled"));
    connect(test, &QPushButton::clicked, this, [this] { runGuarded(testPrint()); });
    col->addWidget(test);
    auto* reset = new QPushButton(i18n::tr(QStringLiteral("رجّع الشكل الأصلي")));
    reset->setObjectName(QStringLiteral("resetDesign"));
    setButtonKind(reset, QStringLiteral("outlined"));
    connect(reset, &QPushButton::clicked, this, [this] { runGuarded(resetDesign()); });
    col->addWidget(reset);
    return pane;
}

// Runs every follower: each resets its control from the current settings.
void ReceiptTab::sync() {
    for (const auto& follow : _followers) follow();
}

// Restarting the single-shot timer pushes the render back by the full delay after each change.
void ReceiptTab::queue() {
    _debounce->start();
}

// At most one render runs: a call during a render only sets _rerun, and the running call then
// renders once more with the settings of that moment, however many calls came in between.
QCoro::Task<> ReceiptTab::refresh() {
    if (_rendering) {
        _rerun = true;
        co_return;
    }
    if (!_render) co_return;
    // The tab can be destroyed while the render is awaited; every member access after an await
    // checks this pointer first.
    QPointer<ReceiptTab> self(this);
    _rendering = true;
    ++_renders;
    // Blocks are built before the await, so the picture matches the settings at the start of this
    // render.
    print::Blocks blocks = print::DocBuilder(_shop.settings).sampleReceipt();
    // A local copy keeps the renderer alive in the coroutine frame even if the tab goes away.
    Renderer render = _render;
    try {
        QByteArray png = co_await render(std::move(blocks));
        if (!self) co_return;
        _image = std::move(png);
        showImage();
    } catch (const std::exception& e) {
        // The sample did not render: keep showing the last good picture.
        qWarning().noquote() << "Receipt preview failed:" << QString::fromUtf8(e.what());
    }
    // Reached after a success or a caught failure; _rendering must be cleared or later calls would
    // only set _rerun.
    if (!self) co_return;
    _rendering = false;
    if (_rerun) {
        _rerun = false;
        co_await refresh();
    }
}

// Shows the last rendered PNG scaled to fit the view; an empty or unreadable image leaves the
// sheet as it was.
void ReceiptTab::showImage() {
    QPixmap pm;
    pm.loadFromData(_image, "PNG");
    if (pm.isNull()) return;
    // As wide as the sheet's view allows, up to the sheet's own width: never cut at the sides.
    const int room = _sheetView->width() - 2 * _sheetView->frameWidth() -
                     _sheetView->style()->pixelMetric(QStyle::PM_ScrollBarExtent) - 2;
    // Example: a 302 px view with 1 px frames and a 15 px scroll bar gives 302 - 2 - 15 - 2 = 283,
    // inside 120..300, so the picture is 283 px wide.
    const int width = std::clamp(room, 120, kSheetWidth);
    const QPixmap scaled = pm.scaledToWidth(width, Qt::SmoothTransformation);
    _sheet->setPixmap(scaled);
    _sheet->resize(scaled.size());
    _spinner->hide();
}

// Prints one sample receipt through the stored receipt route and reports the outcome in a toast,
// unless the tab was closed meanwhile.
QCoro::Task<> ReceiptTab::testPrint() {
    QPointer<ReceiptTab> self(this);
    print::PrintService* service = _shop.print;
    if (!service) co_return;
    const services::PrintRoute route = _shop.settings.route(u"receipt");
    print::Blocks blocks = service->docs().sampleReceipt();
    const print::PrintResult r =
        co_await service->printDoc(QStringLiteral("receipt"), std::move(blocks), qint64(1), true, route);
    if (!self) co_return;
    if (r.ok())
        toast(this, i18n::tr(QStringLiteral("اتبعتت فاتورة تجربة للطابعة")));
    else
        toast(this, r.message, r.isError());
}

// After confirmation, resets the listed design keys to their defaults in one change; shop details,
// the logo image, the links and the paper are not in the list and keep their values.
QCoro::Task<> ReceiptTab::resetDesign() {
    QPointer<ReceiptTab> self(this);
    const bool yes = co_await confirmDialog(
        this, i18n::tr(QStringLiteral("رجّع الشكل الأصلي؟")),
        i18n::tr(QStringLiteral("هيرجع الأحجام والاختيارات زي الأول. اسم المحل واللوجو والأكواد مش هيتغيروا.")),
        QStringLiteral("رجّع"));
    if (!yes || !self) co_return;
    services::SettingsChange classic;
    classic.putDefault(setting::kRcNetInv)
        .putDefault(setting::kRcNameSize)
        .putDefault(setting::kRcItemSize)
        .putDefault(setting::kRcTitleInv)
        .putDefault(setting::kRcTitle)
        .putDefault(setting::kRcCashier)
        .putDefault(setting::kRcCustomer)
        .putDefault(setting::kRcPayments)
        .putDefault(setting::kRcBrandLine)
        .putDefault(setting::kRcBarcode)
        .putDefault(setting::kRcBarcodeH)
        .putDefault(setting::kRcQrSize)
        .putDefault(setting::kPrintQr)
        .putDefault(setting::kPrintTafqeet)
        .putDefault(setting::kPrintItemsCount)
        .putDefault(setting::kPrintLogo)
        .putDefault(setting::kLogoSize);
    // One write for all keys, so the settings change once and the preview renders once.
    writeSettings(this, _shop.settings, classic);
}

// Returns at once when the user cancels or the tab closed during the dialog.
QCoro::Task<> ReceiptTab::pickLogo() {
    QPointer<ReceiptTab> self(this);
    const QString path = co_await ReceiptTabHooks::current().pickFile(
        this, i18n::tr(QStringLiteral("اختار لوجو المحل")), QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.webp)"));
    if (path.isEmpty() || !self) co_return;
    // _busy with sync disables the pick button while the file is read and converted.
    _busy = true;
    sync();
    try {
        QFile file(path);
        // A file that cannot be opened goes to the same error toast as an image that cannot be
        // prepared.
        if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(file.errorString().toStdString());
        const QString text = services::LogoTools::prepare(file.readAll());
        // Stored first: a refused write leaves the printed logo as the settings say.
        if (writeSettings(this, _shop.settings,
                          services::SettingsChange().put(setting::kShopLogo, text).put(setting::kPrintLogo, true))) {
            // The printed logo changes only after the settings took it.
            print::LogoBlock::setCustom(text);
            toast(this, i18n::tr(QStringLiteral("اتحط اللوجو — اتحوّل أبيض وأسود عشان يطلع واضح على الطابعة الحرارية")));
        }
    } catch (const std::exception& e) {
        toast(this, i18n::trf(QStringLiteral("الصورة دي مش نافعة: {0}"), {services::errorWords(e)}), true);
    }
    // Reset after either outcome, re-enabling the pick button.
    _busy = false;
    sync();
}

// Clears the stored logo and, only if that write succeeded, the printed one; the print-logo switch
// keeps its value.
void ReceiptTab::removeLogo() {
    if (writeSetting(this, _shop.settings, setting::kShopLogo, QString()))
        print::LogoBlock::setCustom(QString());
}

// An empty choice stores the setting's default paper.
void ReceiptTab::setPaper(const QString& chosen) {
    const QString paper = chosen.isEmpty() ? setting::kReceiptPaper.defaultValue() : chosen;
    if (!writeSetting(this, _shop.settings, setting::kReceiptPaper, paper)) {
        // A refused write resets the combo to the stored paper.
        sync();
        return;
    }
    services::PrintRoute route = _shop.settings.route(u"receipt");
    // The receipt route is rewritten only when its paper differs, keeping it in step with the
    // receipt paper.
    if (route.paper == paper) return;
    route.paper = paper;
    storeRoute(this, _shop.settings, QStringLiteral("receipt"), route);
}

void ReceiptTab::open(const QString& link) {
    if (link.isEmpty()) return;
    // Parsed strictly; anything that is invalid, not openableLink, or that the opener refuses ends
    // in the error toast.
    const QUrl url(link, QUrl::StrictMode);
    if (!openableLink(url) || !ReceiptTabHooks::current().openUrl(url))
        toast(this, i18n::tr(QStringLiteral("مقدرتش أفتح الرابط")), true);
}

}  // namespace ui
