/*
 * Builds a supplier's account page as a stack: the first page holds the balance tile, the pay
 * button and the ledger list, and the second says the supplier is missing. refresh picks the stack
 * page from the catalogue and sets the balance and title bar. It runs at construction, when the
 * bar is attached, and through the stale page after catalogue changes. load reads the ledger from
 * the posting engine and shows it reversed. pay and edit run their dialogs as coroutines and check
 * that the page still exists after each wait before touching it.
 */
#include "ui/purchases/supplier_detail.h"

#include "core/bidi_text.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/posting/purchase_rules.h"
#include "services/print/print_service.h"
#include "ui/dialogs/posting_failure.h"
#include "ui/guarded.h"
#include "ui/purchases/supplier_dialogs.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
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
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {


// The kind word is translated, then joined to the ref by one blank through isolatedLine; any kind
// other than "purchase" counts as a payment.
QString ledgerTitle(const data::LedgerEntry& entry) {
    return core::isolatedLine(
        {i18n::tr(entry.kind == u"purchase" ? QStringLiteral("مشتريات") : QStringLiteral("دفعة")), entry.ref},
        QStringLiteral(" "));
}

SupplierDetail::SupplierDetail(ShopContext& shop, ShiftState& shift, QString supplierId, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift), _id(std::move(supplierId)) {
    setObjectName(QStringLiteral("supplierDetail"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // Index 0 is the account page added below and index 1 the missing notice; refresh switches
    // between them by these indices, so the order of the two addWidget calls matters.
    _stack = new QStackedWidget(this);
    outer->addWidget(_stack);

    auto* page = new QWidget(_stack);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(12, 8, 12, 0);
    column->setSpacing(10);
    auto* top = new QHBoxLayout();
    _balance = new KpiTile(QStringLiteral("المستحق للمورد"), {}, truckIcon(colors::kRed, 24), colors::kRed);
    top->addWidget(_balance, 1);
    auto* payButton = new QPushButton(page);
    payButton->setObjectName(QStringLiteral("payButton"));
    setButtonKind(payButton, QStringLiteral("filled"));
    trButton(payButton, QStringLiteral("دفع"));
    connect(payButton, &QPushButton::clicked, this, [this] { runGuarded(pay()); });
    top->addWidget(payButton, 0, Qt::AlignVCenter);
    column->addLayout(top);

    _rows = new CardRows<data::LedgerEntry>([](const data::LedgerEntry& e) { return e.id; }, this);
    _list = new CardList(
        _rows,
        [this](const CardPaint& c) {
            const data::LedgerEntry& e = _rows->at(c.row);
            const bool rtl = c.rightToLeft;
            // A positive amount raised what the shop owes and is drawn red with an up arrow; zero
            // or negative is green with a down arrow, e.g. 500 red and up, -200 green and down.
            const QColor tone = e.amount > 0 ? colors::kRed : colors::kGreen;
            // The arrow at the reading start: up for what the shop owes more, down for less.
            const QRect arrow = cardColumn(c.content, 0, 1, 12, rtl);
            c.painter.save();
            c.painter.setPen(tone);
            c.painter.setFont(cardpaint::font(c.font, 18, QFont::Bold));
            c.painter.drawText(arrow, Qt::AlignCenter, e.amount > 0 ? QStringLiteral("↑") : QStringLiteral("↓"));
            c.painter.restore();
            // On a 12-column grid the arrow takes column 0, the title and time columns 1 to 8, and
            // the amount columns 9 to 11; rtl mirrors them.
            const QRect text = cardColumn(c.content, 1, 8, 12, rtl);
            const auto [titleRect, subRect] = cardLines(text);
            cardpaint::text(c.painter, titleRect, ledgerTitle(e), cardpaint::font(c.font, 14, QFont::DemiBold),
                            TovraTheme::current().text, rtl);
            cardpaint::text(c.painter, subRect, core::fmtDateTimeMs(e.ts), cardpaint::font(c.font, 12), colors::kGrey, rtl);
            drawNumberAtEnd(c.painter, cardColumn(c.content, 9, 3, 12, rtl), core::fmtMoney(e.amount, true),
                            cardpaint::font(c.font, 14, QFont::Bold), tone, rtl);
        },
        54, page);
    _list->setEmptyState(new EmptyState(QStringLiteral("مفيش حركات")));
    column->addWidget(_list, 1);
    _stack->addWidget(page);
    auto* missing = new EmptyState(QStringLiteral("المورد مش موجود"), {}, _stack);
    missing->setObjectName(QStringLiteral("supplierMissing"));
    _stack->addWidget(missing);

    // A catalogue change pokes the stale page, which runs refresh, so the name and balance follow
    // edits and payments made elsewhere.
    _stale = new StalePage(this, [this] { refresh(); });
    if (_shop.catalog) connect(_shop.catalog, &services::Catalog::changed, _stale, &StalePage::poke);
    // refresh runs here before any bar is attached, so it sets only the stack and the balance;
    // attachBar repeats it for the title.
    refresh();
    load();
}

void SupplierDetail::attachBar(PageBar* bar) {
    _bar = bar;
    auto* editButton = new QToolButton(bar);
    editButton->setObjectName(QStringLiteral("editSupplier"));
    editButton->setText(QStringLiteral("✎"));
    editButton->setAutoRaise(true);
    trToolTip(editButton, QStringLiteral("تعديل مورد"));
    connect(editButton, &QToolButton::clicked, this, [this] { runGuarded(edit()); });
    bar->addAction(editButton);
    // Refreshing now puts the name on the new bar, or hides the bar when the supplier is not in
    // the catalogue.
    refresh();
}

const QList<data::LedgerEntry>& SupplierDetail::shown() const {
    return _rows->rows();
}

QString SupplierDetail::balanceText() const {
    return _balance->valueLabel()->text();
}

void SupplierDetail::refresh() {
    const data::Supplier* s = _shop.catalog ? _shop.catalog->suppliers().find(_id) : nullptr;
    _stack->setCurrentIndex(s ? 0 : 1);
    // An unknown supplier shows only that: no title bar, no actions.
    if (_bar) {
        _bar->setVisible(s != nullptr);
        if (s) _bar->setTitle(s->name);
    }
    // The balance is read from the catalogue, not summed from the ledger shown.
    if (s) _balance->valueLabel()->setText(core::fmtMoney(_shop.catalog->supplierBalance(_id)));
}

void SupplierDetail::load() {
    try {
        _ledger = _shop.engine.supplierLedger(_id);
    } catch (const std::exception& e) {
        qWarning().noquote() << "supplier: cannot read the ledger -" << e.what();
        // On failure the earlier ledger and rows stay as they were.
        return;
    }
    // Newest first: the ledger read from its end, so entries of one time keep their stored order.
    QList<data::LedgerEntry> rows(_ledger.crbegin(), _ledger.crend());
    _rows->setRows(std::move(rows));
}

QCoro::Task<> SupplierDetail::edit() {
    const data::Supplier* s = _shop.catalog ? _shop.catalog->suppliers().find(_id) : nullptr;
    if (!s) co_return;
    // The dialog may outlive the page; self becomes null if the page is deleted meanwhile, and
    // refresh is then skipped.
    QPointer<SupplierDetail> self(this);
    co_await editSupplier(this, _shop, *s);
    if (self) refresh();
}

QCoro::Task<> SupplierDetail::pay() {
    const data::Supplier* found = _shop.catalog ? _shop.catalog->suppliers().find(_id) : nullptr;
    if (!found) co_return;
    // A copy is kept for the posting and the voucher, so the later steps do not read through the
    // catalogue's pointer after the waits.
    const data::Supplier supplier = *found;
    QPointer<SupplierDetail> self(this);
    const auto input = co_await askSupplierPayment(this, _shop.catalog->supplierBalance(_id));
    if (!input || !self) co_return;
    // Text that does not parse becomes 0, which is left to the amount check below.
    const qint64 amount = core::parseMoney(input->amountText.trimmed()).value_or(0);
    try {
        // The amount is checked before a shift is asked for: an empty payment must not open one.
        services::checkPaymentAmount(amount);
        std::optional<data::Shift> shift;
        if (input->fromDrawer) {
            shift = co_await _shift.ensureOpen(this);
            // Refusing to open a shift ends the payment with nothing posted.
            if (!self || !shift) co_return;
        }
        const data::LedgerEntry entry = _shop.engine.supplierPayment(_shop.auth.actor(), supplier, amount,
                                                                     input->fromDrawer, shift);
        if (_shop.print) {
            // The balance is read after the posting, so the voucher shows what is owed after this
            // payment.
            const qint64 after = _shop.catalog->supplierBalance(_id);
            const QString kind = QStringLiteral("supPayment");
            co_await _shop.print->printDoc(kind, _shop.print->docs().supPayment(entry, supplier, after));
        }
        // The ledger is reloaded after the voucher is printed, and only while the page still
        // exists.
        if (self) load();
    } catch (const std::exception& e) {
        // A refusal, a disk's failure, or a payment stored whose balance completes by itself.
        if (self) toast(self, postingFailure(e).message, true);
    }
}

}  // namespace ui
