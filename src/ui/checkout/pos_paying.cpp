// Paying at the checkout: the road from the pay key to the posted sale, and what follows the
// sale (receipt preview, printing, the drawer and the closing toast).
#include "core/i18n.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/errors/error_words.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/cart_panel.h"
#include "ui/checkout/cashier.h"
#include "ui/checkout/payment_dialog.h"
#include "ui/checkout/pos_screen.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"

#include <QDebug>
#include <QStringList>

namespace ui {

using i18n::tr;
using i18n::trf;

namespace {

// The cashier is told the drawer stayed shut, so the change is not handed out of a closed drawer.
QString drawerFailed(const QString& reason) {
    return trf(QStringLiteral("الدرج مافتحش: {0}"), {reason});
}

}  // namespace

// Holds the pay guard for the life of one payment, whatever way it ends.
struct PosScreen::PayGuard {
    QPointer<PosScreen> screen;
    explicit PayGuard(PosScreen* s) : screen(s) {
        s->_paying = true;
        s->_cartPanel->setPaying(true);
    }
    ~PayGuard() {
        if (!screen) return;
        screen->_paying = false;
        screen->_cartPanel->setPaying(false);
    }
};

QCoro::Task<> PosScreen::_pay() {
    if (_paying || _checkout.cart().isEmpty()) co_return;
    QPointer<PosScreen> self = this;
    std::optional<PayGuard> guard(std::in_place, this);

    // A payment that failed half way is settled first: the ledger says whether it was stored.
    const services::SettleResult settled = _checkout.settle();
    if (settled.kind == services::SettleResult::Posted) {
        _lastSale = settled.sale;
        _cartPanel->setLastSale(_lastSale);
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
        if (self) toast(this, services::errorSentence(e), true);
    }
    if (!shift || !self) co_return;

    if (_checkout.totals().aboveMoneyLimit) {
        toast(this, core::aboveMoneyLimit(), true);
        focusCode();
        co_return;
    }
    // Every discount of the cart as it is paid: one lifted past what was approved (a cart held
    // by another cashier, a promotion begun since) is approved now, or the sale waits.
    services::Cashier cashier = cashierOf(_session);
    const std::function<services::EditResult(const services::Cashier&)> approve =
        [this](const services::Cashier& c) { return _checkout.approveDiscounts(c); };
    const auto approved = co_await _coveringDiscounts(cashier, approve);
    if (!self) co_return;
    if (!approved || !showEdit(*approved)) {
        focusCode();
        co_return;
    }

    const services::CartTotals totals = _checkout.totals();
    const std::optional<data::Customer> customer = _checkout.cart().customer();
    const auto payments = co_await showPaymentDialog(this, _shop, customer, totals.total);
    if (!payments || !self) co_return;
    if (_checkout.cart().isEmpty()) co_return;

    const services::PayResult paid = _checkout.pay(cashier, actor(), totals, *payments, *shift, customer);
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
    _cartPanel->setLastSale(_lastSale);
    // Posted: the next customer's payment may start while this receipt prints.
    guard.reset();
    co_await _afterSale(sale);
    if (!self) co_return;
    // Said last, so the receipt's own messages do not hide it: stored, its completion waits.
    if (!paid.trouble.isEmpty()) toast(this, services::storedPostingWords(paid.trouble, sale.no), true);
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
                const std::optional<QString> drawer = printing.drawerAfterSale(sale);
                if (drawer)
                    toast(this, drawerFailed(*drawer), true);
                else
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
                               trf(QStringLiteral("فشلت الطباعة: {0}"), {services::errorWords(e)})};
    }
    if (!self || !shown()) co_return;
    // One toast replaces another: a failed print and a drawer that stayed shut are said together.
    QStringList failures;
    if (outcome.kind == PrintOutcome::Failed) failures << outcome.message;
    if (outcome.drawerFailure) failures << drawerFailed(*outcome.drawerFailure);
    if (!failures.isEmpty())
        toast(this, failures.join(u'\n'), true);
    else if (outcome.kind == PrintOutcome::Printed)
        toast(this, i18n::tr(QStringLiteral("تم البيع وطباعة الفاتورة")));
}

}  // namespace ui
