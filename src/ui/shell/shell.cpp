/*
 * Runs the main working screen after sign-in. It holds a rail of destinations (a drawer on narrow
 * windows), a header, a banner for the manager message, a stack of pages and an F-key bar. kDests
 * lists every destination, and the session's rights filter it into _visible. _selectedDest, _pages
 * and the "dest" property index kDests, while rail and drawer buttons carry indexes into _visible.
 * A page is built on its first visit and kept. The width picks the layout mode, an app-wide event
 * filter and a single-shot timer drive the idle lock, and F-keys reach the checkout through pos.
 */
#include "ui/shell/shell.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "platform/clock.h"
#include "services/checkout/cash_drawer.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/sync_service.h"
#include "ui/calculator/calc_layer.h"
#include "ui/key_handler.h"
#include "ui/login/session.h"
#include "ui/retranslate.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/settings_tabs.h"
#include "ui/shell/no_printer_question.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/glow_button.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/tr_label.h"
#include "ui/widgets/views.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {
namespace {

using i18n::tr;
using i18n::trf;

const QString kSalesLabel = QStringLiteral("البيع");
const QString kInvoicesLabel = QStringLiteral("الفواتير");
const QString kShiftLabel = QStringLiteral("الوردية والدرج");

// The header's, rail's and drawer's colours over the palette's deep background.
const QColor kOnDeep = Qt::white;                       // header glyphs, drawer entries
const QColor kRailInk{0xE2, 0xE8, 0xF0};                // a rail entry not selected
// An alpha of 242 out of 255 leaves the selected face nearly opaque.
const QColor kRailSelectedFill{0xF5, 0x9E, 0x0B, 242};  // the selected rail entry's face
const QColor kRailIdleFill{0, 0, 0, 0};                 // the other entries show the rail
const QColor kHeaderKeyHover{255, 255, 255, 38};        // a header key under the pointer
const QColor kDrawerSelected{255, 255, 255, 30};        // the drawer's selected entry

// A colour with its own alpha, for a style sheet.
QString sheetColor(const QColor& c) {
    // alphaF runs 0..1, so kHeaderKeyHover's 38 becomes about 0.15 in the sheet.
    return rgba(c, c.alphaF());
}

// A round header key's sheet: its glyph in ink, a light wash under the pointer.
QString headerKeySheet(const QColor& ink) {
    return QStringLiteral("QToolButton { color: %1; font-size: 18px; border: none; border-radius: 19px; }"
                          "QToolButton:hover { background: %2; }")
        .arg(ink.name(), sheetColor(kHeaderKeyHover));
}

QToolButton* headerButton(QWidget* parent, const QString& objectName, const QString& glyph) {
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(glyph);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    // NoFocus, so a click on a header key leaves the keyboard where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedSize(38, 38);
    b->setStyleSheet(headerKeySheet(kOnDeep));
    return b;
}

}  // namespace

// The position in this list is the destination's id, used by _selectedDest, _pages and the rail.
// An empty permission lets every user see the entry. goTo and posKeys match on the untranslated
// label, so labels must stay unique.
const QList<Dest>& kDests() {
    static const QList<Dest> dests{
        {kSalesLabel, QStringLiteral("⊞"), services::perm::kSell, &salesPage},
        {kInvoicesLabel, QStringLiteral("≣"), services::perm::kSell, &invoicesPage},
        {QStringLiteral("الأصناف"), QStringLiteral("▦"), services::perm::kProducts, &productsPage},
        {QStringLiteral("المخزون"), QStringLiteral("⌂"), services::perm::kStock, &stockPage},
        {QStringLiteral("العملاء"), QStringLiteral("☺"), services::perm::kCustomers, &customersPage},
        {QStringLiteral("المشتريات"), QStringLiteral("⇩"), services::perm::kPurchases, &purchasesPage},
        {kShiftLabel, QStringLiteral("◫"), services::perm::kSell, &shiftPage},
        {QStringLiteral("المصروفات"), QStringLiteral("¤"), services::perm::kExpenses, &expensesPage},
        {QStringLiteral("ليبل الميزان"), QStringLiteral("⚖"), QString(), &labelsPage},
        {QStringLiteral("العروض"), QStringLiteral("★"), services::perm::kPromos, &promosPage},
        {QStringLiteral("التقارير"), QStringLiteral("▮"), services::perm::kViewReports, &reportsPage},
        {QStringLiteral("الإعدادات"), QStringLiteral("⚙"), services::perm::kSettings, &settingsPage},
        {QStringLiteral("شرح البرنامج"), QStringLiteral("?"), QString(), &guidePage},
    };
    return dests;
}

Shell::Shell(ShopContext& shop, ShiftState& shift, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift), _pageContext{shop, shift} {
    setObjectName(QStringLiteral("shellScreen"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // The rail, at the start side.
    _rail = new QWidget(this);
    _rail->setObjectName(QStringLiteral("shellRail"));
    _rail->setAttribute(Qt::WA_StyledBackground);
    auto* railColumn = new QVBoxLayout(_rail);
    railColumn->setContentsMargins(8, 10, 8, 10);
    railColumn->setSpacing(6);
    _railLogoBox = new QWidget(_rail);
    auto* logoRow = new QHBoxLayout(_railLogoBox);
    logoRow->setContentsMargins(0, 0, 0, 0);
    railColumn->addWidget(_railLogoBox);
    auto* railScroll = new QScrollArea(_rail);
    railScroll->setWidgetResizable(true);
    railScroll->setFrameShape(QFrame::NoFrame);
    railScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The wheel scrolls the buttons when they do not fit; no bar takes the rail's width.
    railScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    railScroll->setStyleSheet(QStringLiteral("background: transparent;"));
    // The rail is for the mouse (its entries take no keyboard): a click on it leaves the keyboard
    // where it was, in the counter's code field.
    railScroll->setFocusPolicy(Qt::NoFocus);
    auto* railList = new QWidget(railScroll);
    _railButtons = new QVBoxLayout(railList);
    _railButtons->setContentsMargins(0, 0, 0, 0);
    _railButtons->setSpacing(4);
    railScroll->setWidget(railList);
    railColumn->addWidget(railScroll, 1);
    row->addWidget(_rail);

    // The content column.
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row->addWidget(content, 1);

    _header = new QWidget(content);
    _header->setObjectName(QStringLiteral("shellHeader"));
    _header->setAttribute(Qt::WA_StyledBackground);
    _header->setFixedHeight(56);
    auto* h = new QHBoxLayout(_header);
    h->setContentsMargins(8, 0, 12, 0);
    h->setSpacing(8);
    _menu = headerButton(_header, QStringLiteral("shellMenu"), QStringLiteral("☰"));
    connect(_menu, &QToolButton::clicked, this, [this] {
        // raise keeps the drawer above widgets added to the shell after it.
        _drawer->setVisible(!_drawer->isVisible());
        _drawer->raise();
    });
    h->addWidget(_menu);
    _title = new QLabel(_header);
    _title->setObjectName(QStringLiteral("shellTitle"));
    setTone(_title, QStringLiteral("onDark"));
    _title->setStyleSheet(QStringLiteral("font: 800 19px '%1';").arg(kFontFamily));
    // Long names give way to the buttons on a narrow window.
    _title->setMinimumWidth(1);
    h->addWidget(_title);
    _store = new QLabel(_header);
    _store->setObjectName(QStringLiteral("shellStore"));
    setTone(_store, QStringLiteral("onDarkMuted"));
    _store->setStyleSheet(QStringLiteral("font-size: 13px;"));
    // An Ignored width lets the store name shrink to nothing instead of widening the header.
    _store->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    _store->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    h->addWidget(_store, 1);
    _shiftPillBox = new QWidget(_header);
    _shiftPillBox->setObjectName(QStringLiteral("shellShiftPill"));
    auto* pillRow = new QHBoxLayout(_shiftPillBox);
    pillRow->setContentsMargins(0, 0, 0, 0);
    h->addWidget(_shiftPillBox);
    _calc = headerButton(_header, QStringLiteral("shellCalc"), QStringLiteral("▦"));
    trToolTip(_calc, QStringLiteral("آلة حاسبة (Ctrl+K)"));
    connect(_calc, &QToolButton::clicked, this, [this] {
        // The calculator is an optional action; without it the key does nothing.
        if (_shop.actions.toggleCalculator) _shop.actions.toggleCalculator(window());
    });
    h->addWidget(_calc);
    _cloud = headerButton(_header, QStringLiteral("shellCloud"), QStringLiteral("☁"));
    connect(_cloud, &QToolButton::clicked, this, [this] {
        if (_shop.actions.showLinkDialog)
            _shop.actions.showLinkDialog(this);
        else
            toast(this, i18n::tr(QStringLiteral("الشاشة دي لسه مش في النسخة دي")), true);
    });
    h->addWidget(_cloud);
    _user = new QLabel(_header);
    _user->setObjectName(QStringLiteral("shellUser"));
    _user->setTextFormat(Qt::PlainText);
    setTone(_user, QStringLiteral("onDark"));
    _user->setStyleSheet(QStringLiteral("font-weight: 700;"));
    h->addWidget(_user);
    _lock = headerButton(_header, QStringLiteral("shellLock"), QString());
    _lock->setIcon(padlockIcon(Qt::white, false, 20));
    _lock->setIconSize(QSize(20, 20));
    trToolTip(_lock, QStringLiteral("قفل الشاشة / تبديل المستخدم"));
    // The lock key signs the user out.
    connect(_lock, &QToolButton::clicked, this, [this] { _shop.auth.logout(); });
    h->addWidget(_lock);
    column->addWidget(_header);

    _banner = new QWidget(content);
    _banner->setObjectName(QStringLiteral("shellBanner"));
    _banner->setAttribute(Qt::WA_StyledBackground);
    _banner->setStyleSheet(themed(QStringLiteral("background: {warning};")));
    auto* b = new QHBoxLayout(_banner);
    b->setContentsMargins(14, 6, 8, 6);
    b->addWidget(new QLabel(QStringLiteral("✉"), _banner));
    _bannerText = new QLabel(_banner);
    _bannerText->setObjectName(QStringLiteral("shellBannerText"));
    _bannerText->setTextFormat(Qt::PlainText);
    _bannerText->setWordWrap(true);
    setTone(_bannerText, QStringLiteral("ink"));
    _bannerText->setStyleSheet(QStringLiteral("font-weight: 700;"));
    b->addWidget(_bannerText, 1);
    auto* closeBanner = new QToolButton(_banner);
    closeBanner->setObjectName(QStringLiteral("shellBannerClose"));
    closeBanner->setText(QStringLiteral("✕"));
    closeBanner->setAutoRaise(true);
    connect(closeBanner, &QToolButton::clicked, this, [this] {
        // Dismissed here only: no listener of the sync hears of it, so no dialog comes back.
        _shop.sync.dismissManagerMessage();
        refreshBanner();
    });
    b->addWidget(closeBanner);
    column->addWidget(_banner);

    _stack = new QStackedWidget(content);
    _stack->setObjectName(QStringLiteral("shellPages"));
    column->addWidget(_stack, 1);

    // The bar's clicks take the same path as the F-keys.
    _bar = new FKeyBar([this](int n) { runHotkey(n); }, content);
    column->addWidget(_bar);

    // The drawer lies over the content on narrow windows.
    _drawer = new QWidget(this);
    _drawer->setObjectName(QStringLiteral("shellDrawer"));
    _drawer->setAttribute(Qt::WA_StyledBackground);
    _drawer->hide();
    auto* drawerColumn = new QVBoxLayout(_drawer);
    drawerColumn->setContentsMargins(10, 16, 10, 16);
    drawerColumn->addWidget(new TovraLogo(70, _drawer), 0, Qt::AlignHCenter);
    _drawerEntries = new QVBoxLayout();
    _drawerEntries->setSpacing(2);
    drawerColumn->addLayout(_drawerEntries);
    drawerColumn->addStretch();

    // Start: who may see what, the shift, the idle lock, the sync and the keys.
    computeVisible();
    _shift.refreshQuietly();
    // Single shot; checkIdle starts it again for whatever time is left.
    _idleTimer.setSingleShot(true);
    connect(&_idleTimer, &QTimer::timeout, this, &Shell::checkIdle);
    resetIdle();
    connect(&_shop.sync, &services::SyncService::changed, this, &Shell::onSync);
    connect(&_shop.session, &Session::changed, this, [this] {
        // The gate ends the shell on a sign-out; a change of rights shows at once.
        if (_shop.session.current()) computeVisible();
    });
    connect(&_shop.settings, &services::AppSettings::changed, this, [this] {
        refreshBar();
        refreshHeader();
        layoutMode();
    });
    connect(&_shift, &ShiftState::changed, this, &Shell::refreshHeader);
    // Key events reach onKey through the handler.
    new KeyHandler(this, [this](QKeyEvent* e, QWidget* t) { return onKey(e, t); });
    // App-wide, so key presses and clicks in dialogs over the shell also reach eventFilter; the
    // destructor removes it.
    qApp->installEventFilter(this);
    onLanguageChange(this, [this] {
        rebuildRail();
        rebuildDrawer();
        refreshHeader();
        refreshBanner();
    });
    refreshBar();
    // On the first call the logo box is empty, which counts as a mode change, so the logo and rail
    // are built here.
    layoutMode();
    // Shows a message already waiting in the banner.
    onSync();
    // Over the whole body, rail included.
    new CalcLayer(this);
    // While a user works, a kind's first print without a printer asks here; the settings open
    // over this shell.
    if (_shop.print) {
        // A guarded pointer, so a question asked after the shell is gone takes the no-shell path.
        QPointer<Shell> self(this);
        _shop.print->setNoPrinterQuestion([self](QString kind) { return askNoPrinterOver(self, std::move(kind)); });
    }
}

Shell::~Shell() {
    // Cleared, so the print service never calls back into a destroyed shell.
    if (_shop.print) _shop.print->setNoPrinterQuestion({});
    if (qApp) qApp->removeEventFilter(this);
}

QCoro::Task<print::NoPrinterChoice> Shell::askNoPrinterOver(QPointer<Shell> shell, QString kind) {
    // The answer stands for the whole shop: only a user who may change the settings gives it.
    if (!shell || !shell->_shop.session.can(services::perm::kSettings))
        co_return print::NoPrinterChoice::printWithDialogOnce;
    const print::NoPrinterChoice choice = co_await askNoPrinter(shell, kind);
    // The shell is checked again because it may have been destroyed while the dialog was open.
    if (choice == print::NoPrinterChoice::openSettings && shell) shell->openPrintingSettings();
    co_return choice;
}

void Shell::openPrintingSettings() {
    // goTo already shows a toast when the user may not open the settings.
    if (!goTo(QStringLiteral("الإعدادات"))) return;
    // Nothing happens if the settings page is some other kind of widget.
    if (auto* settings = qobject_cast<SettingsScreen*>(_pages.value(_selectedDest))) settings->selectTab(kPrintingTab);
}

int Shell::current() const {
    return _selectedDest;
}

bool Shell::railShown() const {
    return _wide;
}

bool Shell::railExtended() const {
    return _wide && _extended;
}

bool Shell::headerCompact() const {
    return width() < kCompactHeaderBelow;
}

void Shell::computeVisible() {
    QList<int> visible;
    for (int i = 0; i < kDests().size(); ++i) {
        const Dest& d = kDests()[i];
        if (d.perm.isEmpty() || _shop.session.can(d.perm)) visible.append(i);
    }
    // Compared before it is replaced, so the rail and drawer are rebuilt only when the list really
    // changed.
    const bool changedList = visible != _visible;
    _visible = visible;
    // The destination shown stays when the user may still see it; else the first visible one.
    if (_selectedDest < 0 || !_visible.contains(_selectedDest)) {
        // For example, a user who loses the products right while on products is moved to the first
        // visible entry, sales when selling is allowed.
        _selectedDest = _visible.first();
        showCurrent();
    }
    if (changedList) {
        rebuildRail();
        rebuildDrawer();
    }
}

void Shell::select(int visibleIndex) {
    // An index past the end lands on the last entry: 20 with 10 visible gives 9.
    visibleIndex = std::clamp(visibleIndex, 0, int(_visible.size()) - 1);
    const int dest = _visible[visibleIndex];
    // Checking _pages lets a call for the current entry still build its page when it was never
    // built.
    if (dest == _selectedDest && _pages.contains(dest)) return;
    _selectedDest = dest;
    showCurrent();
    rebuildRail();
    rebuildDrawer();
}

void Shell::showCurrent() {
    if (_selectedDest < 0) return;
    QWidget* page = _pages.value(_selectedDest);
    if (!page) {
        // Built on the first visit with _stack as parent and kept in _pages; losing a right later
        // does not remove a built page.
        page = kDests()[_selectedDest].page(_pageContext, _stack);
        _pages.insert(_selectedDest, page);
        _stack->addWidget(page);
    }
    _stack->setCurrentWidget(page);
    refreshHeader();
}

void Shell::rebuildRail() {
    const QString theme = _shop.settings.theme();
    _rail->setStyleSheet(themed(QStringLiteral("QWidget#shellRail { background: {deep}; }"), theme));
    // Empties the layout, stretch included; a stretch item has no widget, so delete gets a null
    // pointer.
    while (QLayoutItem* item = _railButtons->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    _railEntries.clear();
    for (int i = 0; i < _visible.size(); ++i) {
        const Dest& d = kDests()[_visible[i]];
        const bool selected = _visible[i] == _selectedDest;
        const QColor ink = selected ? colors::kSlate : kRailInk;
        auto* content = new QWidget;
        // Extended puts the icon beside the label, compact puts it over the label.
        QBoxLayout* box = _extended ? static_cast<QBoxLayout*>(new QHBoxLayout(content))
                                    : static_cast<QBoxLayout*>(new QVBoxLayout(content));
        box->setContentsMargins(0, 0, 0, 0);
        box->setSpacing(_extended ? 10 : 2);
        auto* icon = new QLabel(d.icon, content);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(
            QStringLiteral("color: %1; font-size: %2px;").arg(ink.name()).arg(selected ? 22 : 20));
        auto* label = new QLabel(i18n::tr(d.label), content);
        label->setObjectName(QStringLiteral("railLabel"));
        label->setAlignment(_extended ? Qt::AlignVCenter | Qt::AlignLeading : Qt::AlignCenter);
        label->setStyleSheet(QStringLiteral("color: %1; font: %2 %3px '%4';")
                                 .arg(ink.name())
                                 .arg(selected ? 800 : 600)
                                 .arg(_extended ? 14 : 11)
                                 .arg(kFontFamily));
        label->setMinimumWidth(1);
        box->addWidget(icon, 0, _extended ? Qt::AlignVCenter : Qt::AlignHCenter);
        box->addWidget(label, 1);
        auto* button = new GlowButton(content, selected ? kRailSelectedFill : kRailIdleFill,
                                      selected ? colors::kAmberLight : QColor(), 14, _extended ? 8 : 5);
        button->setObjectName(QStringLiteral("railButton"));
        // "dest" holds the kDests index; the click below uses the visible index i.
        button->setProperty("dest", _visible[i]);
        button->setSelected(selected);
        // Read out by a screen reader, compact or not; the rail is rebuilt at a language switch.
        button->setAccessibleName(i18n::tr(d.label));
        if (!_extended) button->setToolTip(i18n::tr(d.label));
        // Capturing i is sound while the rail is rebuilt at each change of _visible.
        connect(button, &QAbstractButton::clicked, this, [this, i] { select(i); });
        _railButtons->addWidget(button);
        _railEntries.append(button);
    }
    // The stretch keeps the entries packed at the top.
    _railButtons->addStretch();
    // The tallest natural height becomes the cap that fitRail uses.
    _railEntryHeight = 0;
    for (GlowButton* entry : std::as_const(_railEntries))
        _railEntryHeight = std::max(_railEntryHeight, static_cast<QWidget*>(entry)->sizeHint().height());
    fitRail();
}

void Shell::fitRail() {
    if (_railEntries.isEmpty()) return;
    // The rail runs the shell's whole height: its margins, the logo and the gap under it take
    // their part, the entries share the rest. A 720-pixel counter screen shows every entry
    // whole; only far smaller windows leave the last ones to the wheel.
    const QMargins margins = _rail->layout()->contentsMargins();
    const int room = height() - margins.top() - margins.bottom() - _railLogoBox->sizeHint().height() -
                     _rail->layout()->spacing();
    const int entries = int(_railEntries.size());
    // Example: height 720 with margins 10 and 10, a 50-pixel logo and spacing 6 gives a room of
    // 644. With 13 entries and spacing 4 that is (644 - 48) / 13 = 45. At height 400, (324 - 48) /
    // 13 = 21, so the entries are raised to 34.
    const int each = (room - _railButtons->spacing() * (entries - 1)) / entries;
    constexpr int kLeast = 34;
    // min(kLeast, tallest) keeps the lower bound at or under the upper one, as std::clamp
    // requires.
    const int height = std::clamp(each, std::min(kLeast, _railEntryHeight), _railEntryHeight);
    for (GlowButton* entry : std::as_const(_railEntries)) entry->setFixedHeight(height);
}

void Shell::rebuildDrawer() {
    const QString theme = _shop.settings.theme();
    _drawer->setStyleSheet(themed(QStringLiteral("QWidget#shellDrawer { background: {deep}; }"), theme));
    while (QLayoutItem* item = _drawerEntries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (int i = 0; i < _visible.size(); ++i) {
        const Dest& d = kDests()[_visible[i]];
        const bool selected = _visible[i] == _selectedDest;
        auto* entry = new QPushButton(d.icon + QStringLiteral("   ") + i18n::tr(d.label), _drawer);
        entry->setObjectName(QStringLiteral("drawerEntry"));
        entry->setCursor(Qt::PointingHandCursor);
        entry->setFlat(true);
        entry->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; text-align: left; padding: 10px 14px;"
                           " border: none; border-radius: 10px; background: %2; font-size: 15px; }")
                .arg(kOnDeep.name(),
                     selected ? sheetColor(kDrawerSelected) : QStringLiteral("transparent")));
        // A pick closes the drawer before the page changes.
        connect(entry, &QPushButton::clicked, this, [this, i] {
            _drawer->hide();
            select(i);
        });
        _drawerEntries->addWidget(entry);
    }
}

void Shell::refreshHeader() {
    const QString theme = _shop.settings.theme();
    _header->setStyleSheet(themed(QStringLiteral("QWidget#shellHeader { background: {primary}; }"), theme));
    const bool compact = headerCompact();
    // The menu key is shown only when the rail is hidden.
    _menu->setVisible(!_wide);
    _title->setText(_selectedDest >= 0 ? i18n::tr(kDests()[_selectedDest].label) : QString());
    _store->setText(_shop.settings.storeName());
    _store->setVisible(!compact);
    const data::AppUser* user = _shop.session.current();
    _user->setText(user ? user->name : QString());
    _user->setVisible(!compact);

    // The shift pill.
    auto* pillRow = static_cast<QHBoxLayout*>(_shiftPillBox->layout());
    // The pill is rebuilt at each refresh, because its text, colour and icon all depend on the
    // shift.
    while (QLayoutItem* item = pillRow->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget* shiftPill;
    if (const auto& shift = _shift.shift()) {
        const QString time = core::fmtTime(QDateTime::fromMSecsSinceEpoch(shift->openedAt));
        // The compact header shows only the shift's opening time.
        const QString text =
            compact ? time : i18n::trf(QStringLiteral("وردية {0} · {1}"),
                                          {core::isolated(shift->cashierName), core::isolated(time)});
        shiftPill = pill(text, Qt::white, padlockIcon(Qt::white, true));
        shiftPill->setProperty("open", true);
    } else {
        shiftPill = pill(i18n::tr(compact ? QStringLiteral("لا وردية") : QStringLiteral("لا توجد وردية")),
                         colors::kAmberLight, clockLockIcon(colors::kAmberLight));
        shiftPill->setProperty("open", false);
    }
    shiftPill->setObjectName(QStringLiteral("shiftPill"));
    pillRow->addWidget(shiftPill);

    // The cloud link.
    const bool linked = _shop.settings.cloudLinked();
    // Linked but disconnected shows the cloud in amber; bright needs both.
    const bool bright = linked && _shop.sync.connected();
    if (linked) {
        _cloud->setText(QStringLiteral("☁"));
        QString tip = _shop.sync.status();
        // The count of waiting items is added to the sync status, e.g. "… — 3" followed by the
        // waiting text.
        if (_shop.sync.pending() >= 1)
            tip += QStringLiteral(" — ") + QString::number(_shop.sync.pending()) +
                   i18n::tr(QStringLiteral(" في الانتظار"));
        _cloud->setToolTip(tip);
    } else {
        _cloud->setText(QStringLiteral("✆"));
        _cloud->setToolTip(i18n::tr(QStringLiteral("اربط الجهاز بموبايل المدير")));
    }
    _cloud->setStyleSheet(headerKeySheet(bright ? kOnDeep : colors::kAmberLight));
}

void Shell::refreshBanner() {
    const auto& message = _shop.sync.managerMessage();
    // The banner shows exactly while the sync holds a manager message.
    _banner->setVisible(message.has_value());
    if (message) _bannerText->setText(i18n::trf(QStringLiteral("رسالة من الإدارة: {0}"), {*message}));
}

void Shell::refreshBar() {
    _bar->setVisible(!_shop.settings.get(services::setting::kHideFKeys));
}

void Shell::layoutMode() {
    const bool wide = width() >= kWideFrom;
    const bool extended = width() >= kExtendedFrom;
    // An empty logo box forces the first call to count as a change.
    const bool modeChanged = wide != _wide || extended != _extended || _railLogoBox->layout()->count() == 0;
    _wide = wide;
    _extended = extended;
    _rail->setVisible(_wide);
    // The rail is 200 pixels wide extended and 84 compact.
    _rail->setFixedWidth(_extended ? 200 : 84);
    if (_wide) _drawer->hide();
    if (modeChanged) {
        // A new logo for the new mode.
        auto* logoRow = _railLogoBox->layout();
        while (QLayoutItem* item = logoRow->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        static_cast<QHBoxLayout*>(logoRow)->addWidget(new LiveLogo(_extended ? 64 : 44, _railLogoBox), 0,
                                                      Qt::AlignHCenter);
        rebuildRail();
    }
    // At most 300 pixels wide, with 40 left uncovered, e.g. 280 on a 320-pixel window.
    const int drawerWidth = std::min(300, width() - 40);
    // In right-to-left layouts the drawer hugs the right edge, so it opens from the start side.
    _drawer->setGeometry(layoutDirection() == Qt::RightToLeft ? width() - drawerWidth : 0, 0, drawerWidth,
                         height());
    refreshHeader();
}

void Shell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutMode();
    // Called after layoutMode, because a rebuilt rail and the new height both change the entries'
    // share.
    fitRail();
}

bool Shell::eventFilter(QObject* watched, QEvent* event) {
    // A click on the shell restarts the idle lock (its typing and scanning do not), and so does
    // any key or click in a dialog over it: a cashier answering a dialog is at the counter, and
    // a lock falling meanwhile would lose the answer.
    const bool press = event->type() == QEvent::MouseButtonPress;
    if ((press || event->type() == QEvent::KeyPress) && isVisible()) {
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w) return false;
        // A press inside the shell's own widget tree, in its own window.
        if (press && w->window() == window() && isAncestorOf(w)) {
            resetIdle();
        } else if (qobject_cast<QDialog*>(w->window())) {
            for (QWidget* up = w->window()->parentWidget(); up; up = up->parentWidget()) {
                if (up->window() == window()) {
                    resetIdle();
                    break;
                }
            }
        }
    }
    // Never consumes the event; it only watches.
    return false;
}

void Shell::resetIdle() {
    _idleTimer.stop();
    _idleDeadline = 0;
    const qint64 minutes = _shop.settings.autoLockMinutes();
    // Zero or fewer minutes turns the idle lock off.
    if (minutes <= 0) return;
    _idleDeadline = platform::Clock::instance().nowMs() + minutes * 60000;
    // The int timer is capped at 24 hours, well under int's 24.8 days, e.g. 30 minutes is
    // 1,800,000 ms. The deadline on the platform clock stays exact beyond the cap.
    _idleTimer.start(int(std::min<qint64>(minutes * 60000, 24LL * 3600 * 1000)));
}

void Shell::checkIdle() {
    if (_idleDeadline == 0) return;
    // The timer can fire before the deadline after a cap or a clock change; it is then restarted
    // for the rest.
    const qint64 left = _idleDeadline - platform::Clock::instance().nowMs();
    if (left > 0) {
        _idleTimer.start(int(std::min<qint64>(left, 24LL * 3600 * 1000)));
        return;
    }
    _idleDeadline = 0;
    // The checkout's cart is not touched: the next user finds it as it was.
    _shop.auth.logout();
}

bool Shell::goTo(const QString& label) {
    for (int i = 0; i < _visible.size(); ++i) {
        // Compared against the untranslated label, so the language does not matter.
        if (kDests()[_visible[i]].label != label) continue;
        // Already shown still counts as success, with nothing rebuilt.
        if (_visible[i] != _selectedDest) select(i);
        return true;
    }
    toast(this, i18n::trf(QStringLiteral("مفيش صلاحية لـ «{0}»"), {i18n::tr(label)}), true);
    return false;
}

PosKeys* Shell::posKeys() const {
    // A set _posKeys wins; otherwise the sales page is cast, which gives null while that page is
    // unbuilt or is not a PosKeys.
    if (_posKeys) return _posKeys;
    for (int i = 0; i < kDests().size(); ++i)
        if (kDests()[i].label == kSalesLabel) return dynamic_cast<PosKeys*>(_pages.value(i));
    return nullptr;
}

void Shell::runHotkey(int n) {
    // Only F1 to F12 do anything.
    if (n < 1 || n > 12) return;
    // Any hotkey counts as the cashier being present.
    resetIdle();
    switch (n) {
        case 1:
            showHotkeysHelp(this);
            break;
        case 2:
            pos(&PosKeys::posFocusSearch);
            break;
        case 3:
            pos(&PosKeys::posPickCustomer);
            break;
        case 4:
            pos(&PosKeys::posInvoiceDiscount);
            break;
        case 5:
            pos(&PosKeys::posOpenCatalog);
            break;
        case 6:
            goTo(kInvoicesLabel);
            break;
        case 7:
            goTo(kShiftLabel);
            break;
        case 8:
            if (_shop.actions.startSmartReturn)
                _shop.actions.startSmartReturn(this);
            else
                toast(this, i18n::tr(QStringLiteral("الشاشة دي لسه مش في النسخة دي")), true);
            break;
        case 9:
            pos(&PosKeys::posHoldOrResume);
            break;
        case 10:
            openDrawer();
            break;
        case 11:
            pos(&PosKeys::posClear);
            break;
        case 12:
            pos(&PosKeys::posPay);
            break;
    }
}

// Goes to the checkout, then, once a checkout just built has registered, runs its hook.
void Shell::pos(void (PosKeys::*hook)()) {
    if (!goTo(kSalesLabel)) return;
    // Deferred one turn of the event loop, so a checkout just built by goTo has registered before
    // its hook runs.
    QTimer::singleShot(0, this, [this, hook] {
        if (PosKeys* keys = posKeys()) (keys->*hook)();
    });
}

void Shell::openDrawer() {
    const services::DrawerResult opened =
        services::CashDrawer(_shop.auth, _shop.engine).openWithoutSale(_shop.actions.kickDrawer);
    switch (opened.kind) {
        case services::DrawerResult::Kind::Opened:
            toast(this, i18n::tr(QStringLiteral("الدرج اتفتح")));
            break;
        case services::DrawerResult::Kind::Failed:
            toast(this, i18n::trf(QStringLiteral("الدرج مافتحش: {0}"), {opened.message}), true);
            break;
        case services::DrawerResult::Kind::Refused:
            toast(this, opened.message, true);
            break;
    }
}

void Shell::onSync() {
    refreshBanner();
    refreshHeader();
    // While hidden, the close request stays pending until a visible shell handles it.
    if (!isVisible()) return;
    if (!_shop.sync.closeRequested()) return;
    _shop.sync.clearCloseRequest();
    for (int i = 0; i < _visible.size(); ++i)
        if (kDests()[_visible[i]].label == kShiftLabel) select(i);
    toast(this, i18n::tr(QStringLiteral("المدير طلب تقفيل الوردية")));
}

bool Shell::onKey(QKeyEvent* event, QWidget* target) {
    if (!isVisible() || event->type() != QEvent::KeyPress) return false;
    // Ctrl+K or the calculator key is consumed even when no calculator action is set.
    const bool calcKey = (event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_K;
    if (calcKey || event->key() == Qt::Key_Calculator) {
        // Also over a dialog; a held key toggles once.
        if (!event->isAutoRepeat() && _shop.actions.toggleCalculator)
            _shop.actions.toggleCalculator(window());
        return true;
    }
    const int n = fKeyNumber(event);
    // 0 means the key is not an F-key; screenIsCurrent decides whether this shell owns the key's
    // target.
    if (n == 0 || !screenIsCurrent(this, target)) return false;
    // An auto-repeated F-key is consumed but runs nothing, so holding a key acts once.
    if (!event->isAutoRepeat()) runHotkey(n);
    return true;
}

}  // namespace ui
