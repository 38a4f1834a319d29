/*
 * The purchases page shows two figures above two tabs of painted card lists, all inside pushed
 * pages so that a supplier's detail or a new receipt opens over it. The first figure is what is
 * owed to suppliers and the second is the sum of the last 180 days' receipts. The suppliers and
 * the payables figure come from the catalogue, and refresh runs through a StalePage that each
 * catalogue change pokes. The receipts and their sum come from the engine: they are read once when
 * the page is built and again whenever a new-receipt page closes. Tapping a supplier opens its
 * detail, and tapping a receipt reprints its goods received note.
 */
#include "ui/purchases/purchases_screen.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/back_office/stock_records.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/print/print_service.h"
#include "ui/guarded.h"
#include "ui/purchases/new_purchase.h"
#include "ui/purchases/supplier_detail.h"
#include "ui/purchases/supplier_dialogs.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/stock/card_columns.h"
#include "ui/stock/stock_icons.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/pushed_pages.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/tr_label.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace ui {
namespace {

using i18n::trf;

// 180 days of receipts.
constexpr qint64 kReceiptsWindowMs = 15'552'000'000;

// Builds the filled button that heads each tab, with its text kept translated.
QPushButton* actionButton(const QString& source, const QString& objectName, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(objectName);
    setButtonKind(b, QStringLiteral("filled"));
    trButton(b, source);
    return b;
}

}  // namespace

// The sign tells who owes whom: zero shows the settled text, not owed. A negative balance is the
// supplier's debt and shows its absolute value, so -5000 is shown as fmtMoney(5000), green. A
// positive balance is the shop's debt and is flagged owed, which paints it red.
BalancePill supplierPill(qint64 balance) {
    if (balance == 0) return {i18n::tr(QStringLiteral("مسدد")), false};
    if (balance < 0) return {trf(QStringLiteral("عليه {0}"), {core::fmtMoney(-balance)}), false};
    // Not the customers' "له": what the shop owes a supplier reads as a debt of the shop's.
    return {trf(QStringLiteral("مستحق له {0}"), {core::fmtMoney(balance)}), true};
}

// The pill shows what is still unpaid on a receipt. With total 10000 and paid 7500 it reads 2500.
// When paid reaches or passes the total, left is below 1 and no pill is drawn.
std::optional<QString> remainingPill(const data::Purchase& purchase) {
    const qint64 left = purchase.total - purchase.paid;
    if (left < 1) return std::nullopt;
    return trf(QStringLiteral("متبقي {0}"), {core::fmtMoney(left)});
}

// Builds both tabs and then fills them in order: the suppliers through refresh, the receipts
// through loadReceipts.
PurchasesScreen::PurchasesScreen(ShopContext& shop, ShiftState& shift, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift) {
    setObjectName(QStringLiteral("purchasesScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* root = new QWidget;
    // Root is made without a parent and handed to the pushed pages as their first page; the tabs
    // live on it.
    _pages = new PushedPages(root, this);
    outer->addWidget(_pages);

    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(10);
    auto* figures = new QHBoxLayout();
    figures->setSpacing(10);
    _payables = new KpiTile(QStringLiteral("مستحق للموردين"), {}, truckIcon(colors::kRed, 24), colors::kRed);
    _bought = new KpiTile(QStringLiteral("مشتريات آخر 6 شهور"), {}, inboxIcon(kFigureTeal, 24), kFigureTeal);
    figures->addWidget(_payables, 1);
    figures->addWidget(_bought, 1);
    column->addLayout(figures);

    _tabs = new QTabWidget(root);
    _tabs->setObjectName(QStringLiteral("purchasesTabs"));
    _tabs->setDocumentMode(true);
    column->addWidget(_tabs, 1);

    // Suppliers.
    auto* suppliersTab = new QWidget(_tabs);
    auto* sv = new QVBoxLayout(suppliersTab);
    sv->setContentsMargins(0, 10, 0, 0);
    auto* addSupplier = actionButton(QStringLiteral("مورد جديد"), QStringLiteral("newSupplier"), suppliersTab);
    connect(addSupplier, &QPushButton::clicked, this, [this] { runGuarded(newSupplier()); });
    sv->addWidget(addSupplier, 0, Qt::AlignLeading);
    // The supplier rows are keyed by the supplier's id.
    _supplierRows = new CardRows<data::Supplier>([](const data::Supplier& s) { return s.id; }, this);
    _supplierList = new CardList(
        _supplierRows,
        [this](const CardPaint& c) {
            const data::Supplier& s = _supplierRows->at(c.row);
            const bool rtl = c.rightToLeft;
            // The ten columns of a supplier card are split so that 0–6 hold the name over the
            // phone and 7–9 hold the balance pill.
            const QRect text = cardColumn(c.content, 0, 7, 10, rtl);
            const auto [titleRect, subRect] = cardLines(text);
            cardpaint::text(c.painter, titleRect, s.name, cardpaint::font(c.font, 14.5, QFont::Bold),
                            TovraTheme::current().text, rtl);
            cardpaint::text(c.painter, subRect, s.phone, cardpaint::font(c.font, 12.5), colors::kGrey, rtl);
            // Without a catalogue every supplier paints as settled.
            const BalancePill pill = supplierPill(_shop.catalog ? _shop.catalog->supplierBalance(s.id) : 0);
            cardpaint::pill(c.painter, cardColumn(c.content, 7, 3, 10, rtl), pill.text,
                            pill.owed ? colors::kRed : colors::kGreen, rtl, true);
        },
        58, suppliersTab);
    _supplierList->setEmptyState(new EmptyState(QStringLiteral("مفيش موردين")));
    // The tapped row index reads the supplier from the rows currently set, so a refresh between
    // paint and tap changes which id opens.
    connect(_supplierList, &CardList::tapped, this, [this](int row) { openSupplier(_supplierRows->at(row).id); });
    sv->addWidget(_supplierList, 1);
    _tabs->addTab(suppliersTab, i18n::tr(QStringLiteral("الموردين")));

    // Receipts.
    auto* receiptsTab = new QWidget(_tabs);
    auto* rv = new QVBoxLayout(receiptsTab);
    rv->setContentsMargins(0, 10, 0, 0);
    auto* addReceipt = actionButton(QStringLiteral("إذن استلام جديد"), QStringLiteral("newReceipt"), receiptsTab);
    connect(addReceipt, &QPushButton::clicked, this, [this] { newPurchase(); });
    rv->addWidget(addReceipt, 0, Qt::AlignLeading);
    _receiptRows = new CardRows<data::Purchase>([](const data::Purchase& p) { return p.id; }, this);
    _receiptList = new CardList(
        _receiptRows,
        [this](const CardPaint& c) {
            const data::Purchase& p = _receiptRows->at(c.row);
            const bool rtl = c.rightToLeft;
            // The ten columns of a receipt card are split so that 0–5 hold the number and supplier
            // over the date and line count, 6–7 hold the remaining pill and 8–9 hold the total.
            const QRect text = cardColumn(c.content, 0, 6, 10, rtl);
            const auto [titleRect, subRect] = cardLines(text);
            const QString who = p.supplierName.isEmpty() ? i18n::tr(QStringLiteral("بدون مورد")) : p.supplierName;
            cardpaint::text(c.painter, titleRect, core::isolatedLine({p.no, who}),
                            cardpaint::font(c.font, 14.5, QFont::Bold), TovraTheme::current().text, rtl);
            cardpaint::text(c.painter, subRect,
                            trf(QStringLiteral("{0} · {1} صنف"), {core::fmtDateTimeMs(p.ts), qint64(p.lines.size())}),
                            cardpaint::font(c.font, 12.5), colors::kGrey, rtl);
            if (const auto left = remainingPill(p))
                cardpaint::pill(c.painter, cardColumn(c.content, 6, 2, 10, rtl), *left, kWarnAmber, rtl, false);
            drawNumberAtEnd(c.painter, cardColumn(c.content, 8, 2, 10, rtl), core::fmtMoney(p.total),
                            cardpaint::font(c.font, 15, QFont::ExtraBold), TovraTheme::current().text, rtl);
        },
        58, receiptsTab);
    _receiptList->setEmptyState(new EmptyState(QStringLiteral("مفيش مشتريات")));
    // reprint takes the purchase by value, so the coroutine keeps its own copy while the rows are
    // replaced during the print.
    connect(_receiptList, &CardList::tapped, this,
            [this](int row) { runGuarded(reprint(_receiptRows->at(row))); });
    rv->addWidget(_receiptList, 1);
    _tabs->addTab(receiptsTab, i18n::tr(QStringLiteral("إذون الاستلام")));

    onLanguageChange(this, [this] {
        _tabs->setTabText(Suppliers, i18n::tr(QStringLiteral("الموردين")));
        _tabs->setTabText(Receipts, i18n::tr(QStringLiteral("إذون الاستلام")));
    });
    // The StalePage runs refresh when the catalogue's changed signal pokes it. Receipts are not
    // tied to this, because they do not come from the catalogue.
    _stale = new StalePage(this, [this] { refresh(); });
    if (_shop.catalog) connect(_shop.catalog, &services::Catalog::changed, _stale, &StalePage::poke);
    refresh();
    loadReceipts();
}

const QList<data::Supplier>& PurchasesScreen::suppliers() const {
    return _supplierRows->rows();
}

const QList<data::Purchase>& PurchasesScreen::receipts() const {
    return _receiptRows->rows();
}

// Index 0 is the payables figure, and any other index is the receipts sum.
QString PurchasesScreen::figure(int i) const {
    return (i == 0 ? _payables : _bought)->valueLabel()->text();
}

void PurchasesScreen::refresh() {
    // Without a catalogue the rows and the payables figure stay as they were.
    if (!_shop.catalog) return;
    QList<data::Supplier> list;
    for (const auto& slot : _shop.catalog->suppliers())
        if (slot.value.active) list.append(slot.value);
    // The suppliers are sorted by QString comparison, which compares code units rather than using
    // the locale. Suppliers with equal names keep the catalogue's order.
    std::stable_sort(list.begin(), list.end(),
                     [](const data::Supplier& a, const data::Supplier& b) { return a.name < b.name; });
    _supplierRows->setRows(std::move(list));
    _payables->valueLabel()->setText(core::fmtMoney(_shop.catalog->totalPayables()));
    // The balances painted may have changed under the same rows.
    _supplierList->view()->viewport()->update();
}

void PurchasesScreen::loadReceipts() {
    const qint64 now = platform::Clock::instance().nowMs();
    QList<data::Purchase> list;
    // If reading fails, a warning is logged and the previous rows and sum stay shown.
    try {
        // The window runs from 180 days back to one second past now.
        list = services::purchasesBetween(_shop.engine, now - kReceiptsWindowMs, now + 1000);
    } catch (const std::exception& e) {
        qWarning().noquote() << "purchases: cannot read the receipts -" << e.what();
        return;
    }
    // The sum is taken over exactly the rows shown, so the figure and the list always agree.
    qint64 sum = 0;
    for (const data::Purchase& p : list) sum += p.total;
    _receiptRows->setRows(std::move(list));
    _bought->valueLabel()->setText(core::fmtMoney(sum));
}

// The new receipt page is pushed over the tabs, and the page is returned to the caller.
NewPurchase* PurchasesScreen::newPurchase() {
    auto* page = new NewPurchase(_shop, _shift);
    QPointer<PurchasesScreen> self(this);
    // Whatever way the page closes, the receipts are read again.
    _pages->push(page, i18n::tr(QStringLiteral("إذن استلام مشتريات")),
                 {.escapeGoesBack = false, .onClosed = [self] {
                      if (self) self->loadReceipts();
                  }});
    // Focus lands on the search field, which is the new page's focus proxy.
    page->setFocus();
    return page;
}

// The page title is the supplier's name, or empty when the id is unknown or there is no catalogue.
// The bar that push returns is given to the detail page.
SupplierDetail* PurchasesScreen::openSupplier(const QString& id) {
    auto* page = new SupplierDetail(_shop, _shift, id);
    const data::Supplier* s = _shop.catalog ? _shop.catalog->suppliers().find(id) : nullptr;
    page->attachBar(_pages->push(page, s ? s->name : QString()));
    return page;
}

// Nothing here refreshes the list: a new supplier appears through the catalogue's changed signal.
QCoro::Task<> PurchasesScreen::newSupplier() {
    co_await editSupplier(this, _shop);
}

QCoro::Task<> PurchasesScreen::reprint(data::Purchase purchase) {
    // Without a print service the tap does nothing.
    if (!_shop.print) co_return;
    QPointer<PurchasesScreen> self(this);
    const QString kind = QStringLiteral("purchase");
    const print::PrintResult r =
        co_await _shop.print->printDoc(kind, _shop.print->docs().purchaseNote(purchase), std::nullopt, true);
    // The toast is shown only if the screen still exists after the print. Success shows a fixed
    // text, and failure shows the print service's message.
    if (self) toast(self, r.ok() ? i18n::tr(QStringLiteral("اتطبع الإذن")) : r.message);
}

}  // namespace ui
