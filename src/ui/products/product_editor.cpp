/*
 * Shows a modal form that creates or edits one product, working on a copy held in _product: a new
 * product starts from the catalogue's newProduct, an existing one from the product passed in.
 * build lays out the fields and wires them; setWeighed and updatePrice keep the weighed-only rows,
 * the price label and the margin pill in step with the weighed switch and the two prices. save
 * reads every field into a fresh copy, stops at the first unreadable figure through refuse, and
 * hands the copy to CatalogProducts::save, closing the dialog only when the product was stored.
 * stopSelling confirms, then calls the catalogue's deleteProduct; editProduct opens the form,
 * frees it on close and finishes when it closes.
 */
#include "ui/products/product_editor.h"

#include "core/constants.h"
#include "core/digits.h"
#include "core/figure_refusal.h"
#include "core/fixed_point.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/percent.h"
#include "services/catalog/catalog.h"
#include "services/errors/engine_error.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/products/catalog_products.h"
#include "services/settings/app_settings.h"
#include "ui/scanner/code_field.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/products/product_icons.h"
#include "ui/scanner/scan_guard.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>
#include <limits>

namespace ui {
namespace {

// Trims, then turns the digits into western ones, so codes typed with other digit forms are stored
// in one form.
QString westernTrimmed(const QString& text) {
    return core::toWesternDigits(text.trimmed());
}

// The plain decimal of a money amount as a form field holds it: no grouping, empty for 0.
QString moneyFieldText(qint64 amount) {
    // fmtMoney groups thousands with commas; stripping them leaves a decimal the money field can
    // read back unchanged, and 0 shows as an empty field rather than a zero.
    return amount == 0 ? QString() : core::fmtMoney(amount).remove(u',');
}

// A zero quantity shows as an empty field, which save reads back as no figure.
QString qtyFieldText(qint64 qty) {
    return qty == 0 ? QString() : core::fmtQty(qty);
}

// A field under its label.
QWidget* labelled(const QString& label, QWidget* field, QWidget* parent, QLabel** labelOut = nullptr) {
    // labelOut hands back the label so the caller can retitle it later; the price label is kept
    // this way and renamed by updatePrice.
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(3);
    auto* l = new QLabel(label, box);
    l->setTextFormat(Qt::PlainText);
    setTone(l, QStringLiteral("muted"));
    l->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    v->addWidget(l);
    v->addWidget(field);
    if (labelOut) *labelOut = l;
    return box;
}

// leftToRight is set for code fields, so their digits keep left-to-right order whatever the
// application's direction is.
QLineEdit* lineField(const QString& objectName, const QString& text, QWidget* parent,
                     bool leftToRight = false, Qt::InputMethodHints hints = Qt::ImhNone) {
    auto* f = new QLineEdit(text, parent);
    f->setObjectName(objectName);
    if (leftToRight) f->setLayoutDirection(Qt::LeftToRight);
    f->setInputMethodHints(hints);
    return f;
}

// A row of fields sharing its width equally, 10 px apart.
QWidget* row(std::initializer_list<QWidget*> items, QWidget* parent) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(10);
    // Stretch 1 on each item gives them equal widths; AlignTop keeps a short box at the top when a
    // neighbour is taller with help text under it.
    for (QWidget* i : items) h->addWidget(i, 1, Qt::AlignTop);
    return w;
}

// A switch with its title and a grey line under it.
QCheckBox* switchRow(const QString& objectName, const QString& title, const QString& subtitle,
                     QWidget* parent, QVBoxLayout* into, const QIcon& icon = {}) {
    auto* box = new QWidget(parent);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* check = new QCheckBox(title, box);
    check->setObjectName(objectName);
    check->setStyleSheet(QStringLiteral("font-weight: 600;"));
    if (!icon.isNull()) check->setIcon(icon);
    v->addWidget(check);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle, box);
        sub->setTextFormat(Qt::PlainText);
        sub->setWordWrap(true);
        setTone(sub, QStringLiteral("muted"));
        sub->setStyleSheet(QStringLiteral("font-size: 12px;"));
        // The subtitle is indented 26 px on both sides, so the indent holds in either layout
        // direction.
        sub->setContentsMargins(26, 0, 26, 0);
        v->addWidget(sub);
    }
    into->addWidget(box);
    return check;
}

}  // namespace

// An EngineError already carries words for the user and is shown as it is; any other exception is
// wrapped in the "not saved" sentence with errorWords.
QString saveFailureText(const std::exception& e) {
    if (const auto* engine = dynamic_cast<const services::EngineError*>(&e)) return engine->message();
    return i18n::trf(QStringLiteral("ماتحفظش: {0}"), {services::errorWords(e)});
}

// With nobody logged in, the change is recorded under the system actor.
services::Actor sessionActor(const Session& session) {
    if (const data::AppUser* u = session.current()) return services::Actor{u->id, u->name};
    return services::Actor::system();
}

namespace {}  // namespace

// No product means a new one: the copy is a blank product from the catalogue and _isNew is set.
// Whether costs are visible is read once, here, from the session.
ProductEditor::ProductEditor(ShopContext& shop, std::optional<data::Product> product, QWidget* parent)
    : QDialog(parent),
      _shop(shop),
      _product(product ? *product : shop.catalog->newProduct(QString())),
      _isNew(!product),
      _viewCost(shop.session.can(services::perm::kViewCost)) {
    setObjectName(QStringLiteral("productEditor"));
    setModal(true);
    setWindowTitle(i18n::tr(_isNew ? QStringLiteral("صنف جديد") : QStringLiteral("تعديل صنف")));
    build();
    scanGuard(this);
}

void ProductEditor::build() {
    const services::Catalog& catalog = *_shop.catalog;
    const data::Product& p = _product;
    // The width is fixed; the height is worked out at the end of build, once the body's size is
    // known.
    setFixedWidth(640);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* title = new QLabel(windowTitle(), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    outer->addWidget(title);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(0, 0, 8, 0);
    col->setSpacing(10);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    // 1. Name
    _name = lineField(QStringLiteral("nameField"), p.name, body);
    col->addWidget(labelled(i18n::tr(QStringLiteral("اسم الصنف")), _name, body));
    // 2. Barcode with the internal-barcode button
    _barcode = lineField(QStringLiteral("barcodeField"), p.barcode, body, true);
    takesCodes(_barcode);
    auto* generate = new QPushButton(body);
    generate->setObjectName(QStringLiteral("generateBarcode"));
    generate->setIcon(sparkleIcon(TovraTheme::current().colors.primary, 20));
    generate->setToolTip(i18n::tr(QStringLiteral("توليد باركود داخلي")));
    setButtonKind(generate, QStringLiteral("text"));
    generate->setAutoDefault(false);
    auto* barcodeBox = new QWidget(body);
    auto* bh = new QHBoxLayout(barcodeBox);
    bh->setContentsMargins(0, 0, 0, 0);
    bh->setSpacing(6);
    bh->addWidget(_barcode, 1);
    bh->addWidget(generate);
    col->addWidget(labelled(i18n::tr(QStringLiteral("الباركود")), barcodeBox, body));
    connect(generate, &QPushButton::clicked, this, [this] {
        try {
            _barcode->setText(_shop.catalog->nextInternalBarcode());
        } catch (const std::exception& e) {
            setError(saveFailureText(e));
        }
    });
    // 3. Category and unit
    _category = new QComboBox(body);
    _category->setObjectName(QStringLiteral("categoryChoice"));
    _category->addItem(i18n::tr(QStringLiteral("بدون تصنيف")), QString());
    for (const data::Category& c : catalog.categoryList()) _category->addItem(c.name, c.id);
    // findData gives -1 for a category missing from the list; std::max turns that into 0, the "no
    // category" entry, and an empty categoryId goes there directly.
    _category->setCurrentIndex(std::max(0, p.categoryId.isEmpty() ? 0 : _category->findData(p.categoryId)));
    _unit = new QComboBox(body);
    _unit->setObjectName(QStringLiteral("unitChoice"));
    for (const QString& key : core::kUnits().keys()) _unit->addItem(core::unitName(key), key);
    // A unit outside kUnits is added as its own entry, so setCurrentIndex finds it and save writes
    // the same key back.
    if (_unit->findData(p.unit) < 0) _unit->addItem(core::unitName(p.unit, p.unit), p.unit);  // an unknown unit stays as it is
    _unit->setCurrentIndex(_unit->findData(p.unit));
    col->addWidget(row({labelled(i18n::tr(QStringLiteral("التصنيف")), _category, body),
                        labelled(i18n::tr(QStringLiteral("الوحدة")), _unit, body)},
                       body));
    // activated fires only on a user's choice, never on setCurrentIndex, so setWeighed's own
    // switch to kg does not come back here; choosing kg turns weighing on, while choosing another
    // unit leaves it as it is.
    connect(_unit, &QComboBox::activated, this, [this] {
        if (_unit->currentData().toString() == QStringLiteral("kg")) setWeighed(true);
    });
    // 4. Weighed
    _weighed =
        switchRow(QStringLiteral("weighedSwitch"), i18n::tr(QStringLiteral("بيتباع بالوزن (ميزان)")),
                  i18n::tr(QStringLiteral("السعر هنا = سعر الكيلو، والكمية بتتكتب بالكيلو")), body, col);
    // Checked before the toggled connection exists, so setWeighed does not run here; the rows'
    // initial visibility is set at the end of build instead.
    _weighed->setChecked(p.weighted);
    // setWeighed itself calls setChecked, which fires toggled again; its _settingWeighed flag ends
    // that second call at once.
    connect(_weighed, &QCheckBox::toggled, this, [this](bool on) { setWeighed(on); });
    // 5. PLU and shelf life, while weighed
    _plu = lineField(QStringLiteral("pluField"), p.plu, body, true, Qt::ImhDigitsOnly);
    _shelfLife = lineField(QStringLiteral("shelfLifeField"),
                           p.shelfLifeDays ? QString::number(p.shelfLifeDays) : QString(), body, false,
                           Qt::ImhDigitsOnly);
    _scaleRow = row({labelled(i18n::tr(QStringLiteral("كود الميزان PLU (5 أرقام)")), _plu, body),
                     labelled(i18n::tr(QStringLiteral("مدة الصلاحية بالأيام (للليبل)")), _shelfLife, body)},
                    body);
    col->addWidget(_scaleRow);
    // 6. Prices, 7. margin
    _price = new MoneyField(QString(), body);
    _price->setObjectName(QStringLiteral("priceField"));
    _price->setText(moneyFieldText(p.price));
    _cost = new MoneyField(QString(), body);
    _cost->setObjectName(QStringLiteral("costField"));
    _cost->setText(moneyFieldText(p.cost));
    QWidget* priceBox = labelled(QString(), _price, body, &_priceLabel);
    // Without the cost permission, the price takes the whole row.
    if (_viewCost)
        col->addWidget(
            row({priceBox, labelled(i18n::tr(QStringLiteral("سعر الشراء (التكلفة)")), _cost, body)}, body));
    else
        col->addWidget(priceBox);
    // The hidden cost field still holds the product's cost, so save reads the same cost back and
    // stores it unchanged.
    _cost->setVisible(_viewCost);
    _margin = new QLabel(body);
    _margin->setObjectName(QStringLiteral("marginPill"));
    _margin->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 10px; padding: 3px 9px;"
                                          " font: bold 12px '%3';")
                               .arg(rgba(colors::kGreen, 0.12), colors::kGreen.name(), kFontFamily));
    // Where the cost is shown, the pill keeps its room while it has no figure: typing a price
    // must not push the fields below it down under the pointer.
    if (_viewCost) {
        QSizePolicy keepRoom = _margin->sizePolicy();
        keepRoom.setRetainSizeWhenHidden(true);
        _margin->setSizePolicy(keepRoom);
    }
    col->addWidget(_margin, 0, Qt::AlignLeading);
    // Either price changing recomputes the margin pill.
    connect(_price, &MoneyField::changedAmount, this, [this] { updatePrice(); });
    connect(_cost, &MoneyField::changedAmount, this, [this] { updatePrice(); });
    // 8. Opening stock, for a new product
    if (_isNew) {
        // The opening quantity exists for a new product only; for an existing one _opening stays
        // null, and save checks for that.
        _opening =
            lineField(QStringLiteral("openingField"), QString(), body, false, Qt::ImhFormattedNumbersOnly);
        col->addWidget(labelled(i18n::tr(QStringLiteral("الكمية الموجودة دلوقتي في المحل")), _opening, body));
    }
    // 9. Trend, 10. active
    _trend = switchRow(QStringLiteral("trendSwitch"), i18n::tr(QStringLiteral("ثبّته في صف الأكثر مبيعاً")),
                       i18n::tr(QStringLiteral("بيظهر فوق في شاشة البيع، وبيفضل في تصنيفه عادي")), body, col,
                       flameIcon(colors::kHot));
    _trend->setChecked(p.trend);
    _active =
        switchRow(QStringLiteral("activeSwitch"), i18n::tr(QStringLiteral("الصنف شغال (بيظهر في البيع)")),
                  i18n::tr(QStringLiteral("اقفله لو عايز توقف بيعه من غير ما تمسحه")), body, col);
    _active->setChecked(p.active);
    // 11. Extra options
    _extraToggle = new QPushButton(body);
    _extraToggle->setObjectName(QStringLiteral("extraToggle"));
    setButtonKind(_extraToggle, QStringLiteral("text"));
    _extraToggle->setAutoDefault(false);
    col->addWidget(_extraToggle, 0, Qt::AlignLeading);
    _extra = new QWidget(body);
    auto* ex = new QVBoxLayout(_extra);
    ex->setContentsMargins(0, 0, 0, 0);
    ex->setSpacing(10);
    _altBarcodes =
        lineField(QStringLiteral("altBarcodesField"), p.altBarcodes.join(QStringLiteral(", ")), _extra, true);
    takesCodes(_altBarcodes);
    auto* altBox = labelled(i18n::tr(QStringLiteral("باركودات تانية لنفس الصنف")), _altBarcodes, _extra);
    auto* altHelp =
        new QLabel(i18n::tr(QStringLiteral("لو نفس الصنف جاي بأكتر من باركود (من موردين مختلفين مثلاً) اكتبهم "
                                           "وبين كل واحد والتاني فاصلة ,")),
                   altBox);
    altHelp->setWordWrap(true);
    altHelp->setTextFormat(Qt::PlainText);
    setTone(altHelp, QStringLiteral("muted"));
    altHelp->setStyleSheet(QStringLiteral("font-size: 11.5px;"));
    altBox->layout()->addWidget(altHelp);
    // The stored rate is in basis points and is shown as percent text; a zero rate shows empty,
    // and the placeholder 14 is only a hint, never a value.
    _tax = lineField(QStringLiteral("taxField"), p.taxRateBps ? core::percentText(p.taxRateBps) : QString(),
                     _extra, false, Qt::ImhFormattedNumbersOnly);
    _tax->setPlaceholderText(QStringLiteral("14"));
    ex->addWidget(row({altBox, labelled(i18n::tr(QStringLiteral("ضريبة %")), _tax, _extra)}, _extra));
    _minStock = lineField(QStringLiteral("minStockField"), qtyFieldText(p.minStock), _extra, false,
                          Qt::ImhFormattedNumbersOnly);
    auto* minBox = labelled(i18n::tr(QStringLiteral("حد إعادة الطلب")), _minStock, _extra);
    auto* minHelp = new QLabel(i18n::tr(QStringLiteral("لما الكمية توصل له يظهر في النواقص")), minBox);
    minHelp->setWordWrap(true);
    setTone(minHelp, QStringLiteral("muted"));
    minHelp->setStyleSheet(QStringLiteral("font-size: 11.5px;"));
    minBox->layout()->addWidget(minHelp);
    _packSize = lineField(QStringLiteral("packSizeField"), qtyFieldText(p.packSize), _extra, false,
                          Qt::ImhFormattedNumbersOnly);
    _carton = lineField(QStringLiteral("cartonField"), p.cartonBarcode, _extra, true);
    takesCodes(_carton);
    auto* packBox = labelled(i18n::tr(QStringLiteral("عدد القطع في الكرتونة")), _packSize, _extra);
    auto* cartonBox = labelled(i18n::tr(QStringLiteral("باركود الكرتونة")), _carton, _extra);
    auto* stockRow = new QWidget(_extra);
    auto* sh = new QHBoxLayout(stockRow);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(10);
    sh->addWidget(minBox, 1, Qt::AlignTop);
    // Stretch 1 against 2: the reorder level takes a third of the row, pack size and carton
    // barcode share the other two thirds.
    _cartonRow = row({packBox, cartonBox}, stockRow);
    sh->addWidget(_cartonRow, 2, Qt::AlignTop);
    ex->addWidget(stockRow);
    // The expiry switch exists only while expiry is enabled in the settings; otherwise
    // _trackExpiry stays null and save leaves trackExpiry as the product had it.
    if (_shop.settings.expiryEnabled()) {
        _trackExpiry =
            switchRow(QStringLiteral("expirySwitch"), i18n::tr(QStringLiteral("تتبع تاريخ الصلاحية (FIFO)")),
                      i18n::tr(QStringLiteral("هيطلب تاريخ الانتهاء وقت استلام المشتريات")), _extra, ex);
        _trackExpiry->setChecked(p.trackExpiry);
    }
    _note = lineField(QStringLiteral("noteField"), p.note, _extra);
    ex->addWidget(labelled(i18n::tr(QStringLiteral("ملاحظات")), _note, _extra));
    col->addWidget(_extra);
    _extra->hide();
    auto showExtra = [this](bool on) {
        _extra->setVisible(on);
        _extraToggle->setText((on ? QStringLiteral("▴  ") : QStringLiteral("▾  ")) +
                              i18n::tr(on ? QStringLiteral("إخفاء الخيارات الإضافية")
                                          : QStringLiteral("خيارات إضافية (مش لازمة)")));
    };
    showExtra(false);
    // showExtra is captured by copy; it reads the current visibility on each click, so the toggle
    // flips both the section and its arrow text.
    connect(_extraToggle, &QPushButton::clicked, this,
            [this, showExtra] { showExtra(!_extra->isVisible()); });
    // 13. The error
    // The error closes the content, under the scrolling fields, so it shows however far the
    // form is scrolled.
    _error = new QLabel(this);
    _error->setObjectName(QStringLiteral("editorError"));
    _error->setTextFormat(Qt::PlainText);
    _error->setWordWrap(true);
    _error->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colors::kRed.name()));
    _error->hide();
    outer->addWidget(_error);
    // The stretch keeps the fields at the top when the body is shorter than the scroll area.
    col->addStretch();

    // Actions
    auto* actions = new QHBoxLayout();
    actions->setSpacing(8);
    // Only an existing product can be stopped; a new one has nothing stored to stop.
    if (!_isNew) {
        auto* disable = new QPushButton(i18n::tr(QStringLiteral("تعطيل")), this);
        disable->setObjectName(QStringLiteral("disableButton"));
        setButtonKind(disable, QStringLiteral("text"));
        disable->setStyleSheet(QStringLiteral("color: %1;").arg(colors::kRed.name()));
        disable->setAutoDefault(false);
        actions->addWidget(disable);
        connect(disable, &QPushButton::clicked, this, [this] { runGuarded(stopSelling()); });
    }
    actions->addStretch();
    auto* cancel = new QPushButton(i18n::tr(QStringLiteral("إلغاء")), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    setButtonKind(cancel, QStringLiteral("text"));
    cancel->setAutoDefault(false);
    auto* saveButton = new QPushButton(i18n::tr(QStringLiteral("حفظ")), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    setButtonKind(saveButton, QStringLiteral("filled"));
    // No button is auto-default, so Enter in a field presses no button and saving takes a click.
    saveButton->setAutoDefault(false);
    actions->addWidget(cancel);
    actions->addWidget(saveButton);
    outer->addLayout(actions);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // save's result is not needed here: a refusal stays on screen in the error label.
    connect(saveButton, &QPushButton::clicked, this, [this] { save(); });

    // The weighed-dependent rows are set directly, since setWeighed did not run while the switch
    // was first checked; updatePrice sets the price label and the margin for the loaded prices.
    _scaleRow->setVisible(p.weighted);
    _cartonRow->setVisible(!p.weighted);
    updatePrice();
    body->adjustSize();
    // Never taller than the window it opens over (else the screen), less room for the window
    // system's title bar: the fields scroll, and Cancel and Save stay in sight on a 720-pixel
    // counter screen.
    const QWidget* over = parentWidget() ? parentWidget()->window() : nullptr;
    // The room is the parent window's height, or the screen's available height, less 40. For a
    // 720-pixel window and a body hint of 900: min(1040, 760, 680) = 680. Room under 360 is
    // floored at 360.
    const int room = (over ? over->height() : screen()->availableGeometry().height()) - 40;
    const int h = std::min({body->sizeHint().height() + 140, 760, std::max(room, 360)});
    resize(640, h);
    _name->setFocus();
}

// A hidden label counts as no error, even if it still holds old text.
QString ProductEditor::error() const {
    return _error->isVisible() ? _error->text() : QString();
}

void ProductEditor::setError(const QString& text) {
    _error->setText(text);
    // Setting empty text hides the label, which clears the error.
    _error->setVisible(!text.isEmpty());
}

void ProductEditor::setWeighed(bool on) {
    // Re-entry arrives through the toggled signal of the setChecked below; the flag makes that
    // nested call return at once.
    if (_settingWeighed) return;
    _settingWeighed = true;
    _weighed->setChecked(on);
    if (on) {
        _unit->setCurrentIndex(_unit->findData(QStringLiteral("kg")));
        // A PLU is generated only when the field is empty, so a code already typed or stored is
        // kept; if generating fails, the error shows and weighing stays on.
        if (_plu->text().trimmed().isEmpty()) {
            try {
                _plu->setText(_shop.catalog->nextPlu());
            } catch (const std::exception& e) {
                setError(saveFailureText(e));
            }
        }
    }
    _scaleRow->setVisible(on);
    _cartonRow->setVisible(!on);
    updatePrice();
    _settingWeighed = false;
}

void ProductEditor::updatePrice() {
    _priceLabel->setText(
        i18n::tr(_weighed->isChecked() ? QStringLiteral("سعر الكيلو") : QStringLiteral("سعر البيع")));
    const std::optional<qint64> price = _price->amount();
    const std::optional<qint64> cost = _cost->amount();
    // The margin shows only when costs may be seen and both prices read as at least 1; a zero
    // price would otherwise divide by zero.
    const bool show = _viewCost && price && cost && *price >= 1 && *cost >= 1;
    _margin->setVisible(show);
    // One decimal, halves away from zero, without floating point. A hidden pill holds a figure
    // too, so the room it keeps is its own height.
    const qint64 tenths = show ? core::roundHalfUp((*price - *cost) * 1000, *price) : 0;
    const QString pct = (tenths < 0 ? QStringLiteral("-") : QString()) +
                        QString::number(core::magnitude(tenths) / 10) + u'.' +
                        QString::number(core::magnitude(tenths) % 10);
    _margin->setText(i18n::trf(QStringLiteral("هامش الربح {0}%"), {pct}));
}

// A field inside the hidden extra section opens the section first, so the focused and selected
// field is in sight. The result is always false, so callers can return it directly.
bool ProductEditor::refuse(QLineEdit* field, const QString& words) {
    setError(words);
    if (_extra->isAncestorOf(field) && !_extra->isVisible()) _extraToggle->click();
    field->setFocus();
    field->selectAll();
    return false;
}

bool ProductEditor::save() {
    // The copy takes what was typed and chosen; the catalogue's rule decides.
    data::Product p = _product;
    p.name = _name->text().trimmed();
    p.barcode = westernTrimmed(_barcode->text());
    p.altBarcodes.clear();
    // Codes split on commas, Arabic commas and whitespace, runs counting as one: "111، 222 333"
    // gives three codes, and empty pieces are dropped.
    for (const QString& piece :
         _altBarcodes->text().split(QRegularExpression(QStringLiteral("[,،\\s]+")), Qt::SkipEmptyParts))
        p.altBarcodes.append(core::toWesternDigits(piece));
    p.plu = westernTrimmed(_plu->text());
    // A figure left empty is none; one that does not read is refused in words naming its field,
    // so that no figure typed is stored as another. Their ranges are the product rule's.
    const auto read = [this](QLineEdit* field, core::Reader reader, const QString& label, qint64& into) {
        const core::FieldFigure typed = core::readField(reader, field->text(), i18n::tr(label));
        if (!typed.refusal.isEmpty()) return refuse(field, typed.refusal);
        into = typed.value;
        return true;
    };
    const QString priceLabel =
        _weighed->isChecked() ? QStringLiteral("سعر الكيلو") : QStringLiteral("سعر البيع");
    // The || chain stops at the first unreadable figure, in this order, so only that field gets
    // the error and the focus, and the later fields are not read.
    if (!read(_price, core::Reader::Money, priceLabel, p.price) ||
        !read(_cost, core::Reader::Money, QStringLiteral("سعر الشراء (التكلفة)"), p.cost) ||
        !read(_tax, core::Reader::Percent, QStringLiteral("ضريبة %"), p.taxRateBps) ||
        !read(_minStock, core::Reader::Qty, QStringLiteral("حد إعادة الطلب"), p.minStock) ||
        !read(_packSize, core::Reader::Qty, QStringLiteral("عدد القطع في الكرتونة"), p.packSize))
        return false;
    p.cartonBarcode = westernTrimmed(_carton->text());
    // The shelf life is shown, and read, for a weighed product only: labels print it.
    if (_weighed->isChecked()) {
        const QString shelfLabel = QStringLiteral("مدة الصلاحية بالأيام (للليبل)");
        qint64 shelf = 0;
        if (!read(_shelfLife, core::Reader::Whole, shelfLabel, shelf)) return false;
        // Beyond reading as a whole number, the day count is checked against the range 0 to
        // qint64's maximum.
        if (const QString r =
                core::wholeRefusal(shelf, 0, std::numeric_limits<qint64>::max(), i18n::tr(shelfLabel));
            !r.isEmpty())
            return refuse(_shelfLife, r);
        p.shelfLifeDays = shelf;
    }
    p.note = _note->text().trimmed();
    p.categoryId = _category->currentData().toString();
    p.unit = _unit->currentData().toString();
    p.weighted = _weighed->isChecked();
    p.trend = _trend->isChecked();
    p.active = _active->isChecked();
    if (_trackExpiry) p.trackExpiry = _trackExpiry->isChecked();
    // An existing product is saved with an opening quantity of 0.
    qint64 opening = 0;
    if (_isNew && _opening &&
        !read(_opening, core::Reader::Qty, QStringLiteral("الكمية الموجودة دلوقتي في المحل"), opening))
        return false;

    services::CatalogProducts products(*_shop.catalog, _shop.engine);
    const services::ProductSave answer =
        products.save(sessionActor(_shop.session), p, services::ProductDoor::Editor, opening);
    // Refused and Failed keep the dialog open with the message shown; StockFailed and Saved both
    // close it with the stored product.
    switch (answer.kind) {
        case services::ProductSave::Kind::Refused:
            setError(answer.refusal->text);
            return false;
        case services::ProductSave::Kind::Failed:
            // What was typed stays in the open dialog.
            setError(answer.message);
            return false;
        case services::ProductSave::Kind::StockFailed:
            // Saving again would make the product twice: the dialog closes and says what is missing.
            toast(parentWidget(), answer.message, true);
            break;
        case services::ProductSave::Kind::Saved:
            break;
    }
    // _product takes the product the save returned, not the typed copy.
    _product = answer.product;
    accept();
    return true;
}

QCoro::Task<> ProductEditor::stopSelling() {
    // The confirmation is awaited, and the editor may be destroyed meanwhile; self turns null
    // then, and the coroutine stops before touching members.
    QPointer<ProductEditor> self(this);
    // Arguments are locals: a temporary built inside a co_await expression is destroyed twice
    // by this compiler.
    ConfirmOptions options;
    options.danger = true;
    const QString title = i18n::tr(QStringLiteral("إيقاف بيع الصنف"));
    const QString body = i18n::tr(QStringLiteral(
        "الصنف هيتشال من شاشة البيع، وفواتيره القديمة هتفضل. تقدر ترجّعه من «عرض الأصناف الموقوفة». متأكد؟"));
    const bool yes = co_await confirmDialog(this, title, body, QStringLiteral("وقّف البيع"), options);
    if (!yes || !self) co_return;  // a dialog destroyed with its window answers no
    try {
        // On failure the dialog stays open with the error shown and is not accepted.
        _shop.catalog->deleteProduct(_product.id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Product editor, stop selling:" << e.what();
        setError(saveFailureText(e));
        co_return;
    }
    accept();
}

QCoro::Task<> editProduct(QWidget* context, ShopContext& shop, std::optional<data::Product> product) {
    // Parenting to the context's window centres the editor over it; WA_DeleteOnClose frees it once
    // closed, and waitForDialog keeps the task pending until then.
    auto* editor = new ProductEditor(shop, std::move(product), context ? context->window() : nullptr);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    editor->open();
    co_await waitForDialog(editor, context);
}

}  // namespace ui
