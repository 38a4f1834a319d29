// Paying at the checkout: the totals box, the road from the pay key to the posted sale, and
// what follows the sale (receipt preview, printing, the drawer and the closing toast).
#include "core/bidi_text.h"
#include "core/i18n.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/app_settings.h"
#include "services/cart_state.h"
#include "services/catalog.h"
#include "services/checkout/checkout.h"
#include "services/engine.h"
#include "ui/checkout/payment_dialog.h"
#include "ui/checkout/pos_screen.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/shell/shop_context.h"
#include "ui/theme.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

using i18n::tr;
using i18n::trf;

// Holds the pay guard for the life of one payment, whatever way it ends.
struct PosScreen::PayGuard {
    QPointer<PosScreen> screen;
    explicit PayGuard(PosScreen* s) : screen(s) {
        s->_paying = true;
        s->rebuildCart();
    }
    ~PayGuard() {
        if (!screen) return;
        screen->_paying = false;
        screen->rebuildCart();
    }
};

QWidget* PosScreen::totalsBox(const services::CartTotals& totals) {
    const services::AppSettings& settings = _shop.settings;
    const bool hasLines = !_checkout.cart().isEmpty();
    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("totalsBox"));
    box->setProperty("card", true);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(12, 10, 12, 10);
    col->setSpacing(4);
    if (totals.discount > 0) {
        col->addWidget(new KV(i18n::tr(QStringLiteral("الإجمالي")), core::fmtMoney(totals.subtotal)));
        auto* d = new KV(i18n::tr(QStringLiteral("الخصم")),
                         QStringLiteral("-") + core::fmtMoney(totals.discount), false, colors::kGreen);
        d->setObjectName(QStringLiteral("discountRow"));
        col->addWidget(d);
    }
    if (totals.tax > 0)
        col->addWidget(new KV(settings.pricesIncludeTax() ? i18n::tr(QStringLiteral("منها ضريبة"))
                                                          : i18n::tr(QStringLiteral("الضريبة")),
                              core::fmtMoney(totals.tax)));
    if (totals.rounding != 0)
        col->addWidget(new KV(i18n::tr(QStringLiteral("التقريب")), core::fmtMoney(totals.rounding, true)));

    auto* main = new QHBoxLayout();
    auto* items = new QLabel(trf(QStringLiteral("{0} قطعة"), {totals.items}), box);
    items->setObjectName(QStringLiteral("itemsCount"));
    items->setStyleSheet(themed(QStringLiteral("color: {muted};")));
    main->addWidget(items);
    main->addStretch();
    main->addWidget(new QLabel(i18n::tr(QStringLiteral("الصافي")), box));
    auto* total = new QLabel(core::fmtMoney(totals.total), box);
    total->setObjectName(QStringLiteral("cartTotal"));
    total->setLayoutDirection(Qt::LeftToRight);
    // The total in the palette's own colour, so it follows the shop's chosen palette.
    total->setStyleSheet(themed(QStringLiteral("font: 900 26pt '%1'; color: {primary};").arg(kFontFamily)));
    main->addWidget(total);
    col->addLayout(main);

    auto* actions = new QHBoxLayout();
    auto addAction = [&](const QString& text, const QString& name, const QString& kind, auto run) {
        auto* b = new QPushButton(i18n::tr(text), box);
        b->setObjectName(name);
        b->setEnabled(hasLines);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        setButtonKind(b, kind);
        connect(b, &QPushButton::clicked, this, run);
        actions->addWidget(b, 1);
    };
    addAction(QStringLiteral("خصم"), QStringLiteral("discountButton"), QStringLiteral("outlined"),
              [this] { runGuarded(_invoiceDiscount()); });
    addAction(QStringLiteral("تعليق"), QStringLiteral("holdButton"), QStringLiteral("outlined"),
              [this] { _hold(); });
    addAction(QStringLiteral("مسح"), QStringLiteral("clearButton"), QStringLiteral("danger"),
              [this] { runGuarded(_clear()); });
    col->addLayout(actions);

    auto* pay = new QPushButton(i18n::tr(QStringLiteral("دفع  (F12)")), box);
    pay->setObjectName(QStringLiteral("payButton"));
    pay->setMinimumHeight(56);
    pay->setEnabled(hasLines && !_paying);
    pay->setAutoDefault(false);
    pay->setFocusPolicy(Qt::NoFocus);
    pay->setStyleSheet(QStringLiteral("font: 800 18pt '%1';").arg(kFontFamily));
    setButtonKind(pay, QStringLiteral("filled"));
    connect(pay, &QPushButton::clicked, this, [this] { runGuarded(_pay()); });
    col->addWidget(pay);

    if (_lastSale) {
        auto* last = new QHBoxLayout();
        auto* text = new QLabel(
            trf(QStringLiteral("آخر فاتورة {0} · {1}"),
                {core::isolated(_lastSale->no), core::isolated(core::fmtMoney(_lastSale->total))}),
            box);
        text->setObjectName(QStringLiteral("lastInvoice"));
        text->setStyleSheet(themed(QStringLiteral("color: {muted};")));
        auto* reprint = new QPushButton(i18n::tr(QStringLiteral("طباعة")), box);
        reprint->setObjectName(QStringLiteral("reprintButton"));
        reprint->setAutoDefault(false);
        reprint->setFocusPolicy(Qt::NoFocus);
        setButtonKind(reprint, QStringLiteral("text"));
        connect(reprint, &QPushButton::clicked, this, [this] {
            if (_lastSale) runGuarded(_print(*_lastSale, true, true));
        });
        last->addWidget(text, 1);
        last->addWidget(reprint);
        col->addLayout(last);
    }
    return box;
}

QCoro::Task<> PosScreen::_pay() {
    if (_paying || _checkout.cart().isEmpty()) co_return;
    QPointer<PosScreen> self = this;
    std::optional<PayGuard> guard(std::in_place, this);

    // A payment that failed half way is settled first: the ledger says whether it was stored.
    const services::SettleResult settled = _checkout.settle();
    if (settled.kind == services::SettleResult::Posted) {
        _lastSale = settled.sale;
        rebuildCart();
        toast(this, trf(QStringLiteral("الفاتورة {0} كانت اتسجلت — مش هتتدفع تاني"), {settled.sale->no}), true);
        focusCode();
        co_return;
    }
    if (settled.kind == services::SettleResult::Unknown) {
        toast(this, trf(QStringLiteral("مش قادر أتأكد من آخر فاتورة: {0}"), {settled.message}), true);
        focusCode();
        co_return;
    }

    std::optional<data::Shift> shift;
    try {
        shift = co_await _links.shifts->ensureOpen(this);
    } catch (const std::exception& e) {
        if (self) toast(this, QString::fromUtf8(e.what()), true);
    }
    if (!shift || !self) co_return;

    const services::CartTotals totals = _checkout.totals();
    const std::optional<data::Customer> customer = _checkout.cart().customer();
    const auto payments = co_await showPaymentDialog(this, _shop, customer, totals.total);
    if (!payments || !self) co_return;
    if (_checkout.cart().isEmpty()) co_return;

    const services::PayResult paid = _checkout.pay(actor(), totals, *payments, *shift, customer);
    switch (paid.kind) {
        case services::PayResult::Posted:
            break;
        case services::PayResult::Changed:
            toast(this, i18n::tr(QStringLiteral("الفاتورة اتغيرت — ادفع تاني")), true);
            focusCode();
            co_return;
        case services::PayResult::Refused:
            toast(this, paid.message, true);
            focusCode();
            co_return;
        case services::PayResult::NotPosted:
        case services::PayResult::Unknown:
            toast(this, trf(QStringLiteral("الفاتورة ما اتسجلتش: {0}"), {paid.message}), true);
            focusCode();
            co_return;
    }
    const data::Sale sale = *paid.sale;
    _lastSale = sale;
    rebuildCart();
    // Posted: the next customer's payment may start while this receipt prints.
    guard.reset();
    co_await _afterSale(sale);
    if (!self) co_return;
    // Said last, so the receipt's own messages do not hide it.
    if (!paid.trouble.isEmpty())
        toast(this, trf(QStringLiteral("الفاتورة {0} اتسجلت، بس حصلت مشكلة في الحفظ: {1}"), {sale.no, paid.trouble}),
              true);
    focusCode();
}

QCoro::Task<> PosScreen::_afterSale(data::Sale sale) {
    QPointer<PosScreen> self = this;
    const ShopContext& s = _shop;
    ReceiptPrinting& printing = *_links.printing;
    if (s.settings.receiptPreview()) {
        const std::optional<qint64> balance =
            sale.customerId.isEmpty() ? std::nullopt
                                      : std::optional<qint64>(s.catalog->balanceOf(sale.customerId));
        QByteArray png;
        try {
            png = co_await printing.receiptPreview(sale, balance);
        } catch (const std::exception& e) {
            qWarning().noquote() << QStringLiteral("Receipt preview failed: ") + QString::fromUtf8(e.what());
        }
        if (!self || !shown()) co_return;
        if (!png.isEmpty()) {
            const bool print = co_await printing.showReceiptPreview(this, sale, png);
            // The cashier answered for this sale: a lock that fell meanwhile does not undo it.
            if (!self) co_return;
            if (print) {
                co_await _print(sale, true);
            } else {
                printing.drawerAfterSale(sale);
                toast(this, trf(QStringLiteral("تم البيع من غير طباعة — {0}"), {core::fmtMoney(sale.total)}));
            }
            if (self) focusCode();
            co_return;
        }
    }
    if (s.settings.autoPrintSale() && s.settings.route(u"receipt").enabled) {
        if (s.settings.askBeforePrint()) {
            const QString body =
                trf(QStringLiteral("فاتورة {0} بقيمة {1}"), {sale.no, core::fmtMoney(sale.total)});
            ConfirmOptions options;
            options.no = QStringLiteral("من غير طباعة");
            const bool yes = co_await confirmDialog(this, i18n::tr(QStringLiteral("طباعة الفاتورة؟")), body,
                                                    QStringLiteral("اطبع"), options);
            if (!yes || !self) co_return;
        }
        co_await _print(sale);
        co_return;
    }
    toast(this, trf(QStringLiteral("تم البيع — {0}"), {core::fmtMoney(sale.total)}));
}

QCoro::Task<> PosScreen::_print(data::Sale sale, bool force, bool reprint) {
    QPointer<PosScreen> self = this;
    const ShopContext& s = _shop;
    const std::optional<qint64> balance = sale.customerId.isEmpty()
                                              ? std::nullopt
                                              : std::optional<qint64>(s.catalog->balanceOf(sale.customerId));
    if (reprint) force = true;
    PrintOutcome outcome;
    try {
        outcome = co_await _links.printing->printReceipt(sale, balance, force, reprint);
    } catch (const std::exception& e) {
        outcome = PrintOutcome{PrintOutcome::Failed,
                               trf(QStringLiteral("فشلت الطباعة: {0}"), {QString::fromUtf8(e.what())})};
    }
    if (!self || !shown()) co_return;
    if (outcome.kind == PrintOutcome::Failed)
        toast(this, outcome.message, true);
    else if (outcome.kind == PrintOutcome::Printed)
        toast(this, i18n::tr(QStringLiteral("تم البيع وطباعة الفاتورة")));
}

}  // namespace ui
