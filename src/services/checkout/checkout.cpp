#include "services/checkout/checkout.h"

#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/checkout/beep.h"
#include "services/checkout/code_grammar.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"

#include <QDebug>

namespace services {

namespace {

const QString& rightFor(CartAction action) {
    switch (action) {
        case CartAction::OverridePrice:
            return perm::kPriceChange;
        case CartAction::DiscountLine:
        case CartAction::DiscountInvoice:
            return perm::kDiscount;
        case CartAction::VoidLine:
        case CartAction::ClearCart:
        case CartAction::DropHeld:
            break;
    }
    return perm::kVoidLine;
}

EditResult noRight(const QString& right) {
    return {EditResult::Refused, perm::refusalText(right)};
}

EditResult needsSupervisor() {
    return {EditResult::Refused, i18n::tr(QStringLiteral("محتاج موافقة مدير"))};
}

}  // namespace

Checkout::Checkout(const AppSettings& settings, Catalog& catalog, Engine& engine, const platform::Clock& clock,
                   QObject* parent)
    : QObject(parent), _settings(settings), _catalog(catalog), _engine(engine), _clock(clock) {}

CartTotals Checkout::totals() const {
    return _cart.totals(_settings, {_catalog.livePromos(), _clock.nowMs()});
}

AddResult Checkout::canSell(const data::Product& product) const {
    if (product.price <= 0)
        return {AddResult::ZeroPrice, false, i18n::tr(QStringLiteral("الصنف ده سعره صفر — عدّل السعر من الأصناف"))};
    return {AddResult::Added};
}

AddResult Checkout::add(const data::Product& product, qint64 qty) {
    if (const AddResult sold = canSell(product); sold.kind != AddResult::Added) return sold;
    qint64 already = 0;
    for (const CartLine& l : _cart.lines())
        if (l.product.id == product.id) already += l.qty;
    if (qty <= 0 || !lineFits(already, qty, product.price))
        return {AddResult::BadQty, false, i18n::tr(QStringLiteral("الكمية مش صحيحة — اكتب كمية أكبر من صفر"))};
    _cart.add(product, qty);
    // The shortfall counts everything of this product the cart now holds, not just this scan.
    const bool short_ =
        !_settings.allowNegativeStock() && _catalog.levelOf(product.id) - (already + qty) < 0;
    if (short_) return {AddResult::Added, true, i18n::trf(QStringLiteral("المخزون مش كفاية: {0}"), {product.name})};
    return {AddResult::Added};
}

void Checkout::beep(bool accepted) const {
    if (!_settings.get(setting::kScanBeep)) return;
    if (accepted)
        Beep::ok();
    else
        Beep::error();
}

const CartLine* Checkout::lineOf(const QString& uid) const {
    for (const CartLine& l : _cart.lines())
        if (l.uid == uid) return &l;
    return nullptr;
}

Need Checkout::needs(CartAction action, const Cashier& cashier) const {
    const QString& right = rightFor(action);
    return {cashier.holds(right) ? Need::None : Need::Supervisor, right};
}

QuickEdit Checkout::quickEdit(const Cashier& cashier) const {
    if (cashier.holds(perm::kProducts)) return QuickEdit::Full;
    return cashier.holds(perm::kPriceChange) ? QuickEdit::PriceOnly : QuickEdit::None;
}

std::optional<EditResult> Checkout::refusal(CartAction action, const Cashier& cashier) const {
    const QString& right = rightFor(action);
    if (cashier.holds(right) || cashier.approvedFor(right)) return std::nullopt;
    return noRight(right);
}

EditResult Checkout::traced(const Cashier& cashier, const QString& action, const QString& detail,
                            const std::function<void()>& change) {
    try {
        if (cashier.audit) cashier.audit(action, detail);
    } catch (const std::exception& e) {
        return {EditResult::Failed, errorSentence(e)};
    }
    change();
    return {EditResult::Done};
}

EditResult Checkout::setLineQty(const QString& uid, qint64 qty) {
    const CartLine* line = lineOf(uid);
    if (!line) return {EditResult::Gone};
    if (qty <= 0) return {EditResult::NeedsVoid};
    if (!lineFits(0, qty, line->unitPrice)) return {EditResult::TooLarge};
    _cart.setQty(uid, qty);
    return {EditResult::Done};
}

EditResult Checkout::voidLine(const Cashier& cashier, const QString& uid) {
    if (auto refused = refusal(CartAction::VoidLine, cashier)) return *refused;
    const CartLine* line = lineOf(uid);
    if (!line) return {EditResult::Gone};
    return traced(cashier, QStringLiteral("line_void"),
                  line->product.name + u' ' + core::fmtQty(line->qty, line->product.weighted),
                  [&] { _cart.remove(uid); });
}

EditResult Checkout::takeBackOne(const QString& productId) {
    const QList<CartLine>& lines = _cart.lines();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->product.id != productId) continue;
        // A weighed line holds no pieces: taking from it is taking it out.
        if (it->product.weighted || it->qty <= 1000) return {EditResult::NeedsVoid, {}, it->uid};
        return setLineQty(it->uid, it->qty - 1000);
    }
    return {EditResult::Gone};
}

EditResult Checkout::overridePrice(const Cashier& cashier, const QString& uid, qint64 price) {
    if (auto refused = refusal(CartAction::OverridePrice, cashier)) return *refused;
    const CartLine* line = lineOf(uid);
    if (!line) return {EditResult::Gone};
    if (price <= 0) return {EditResult::Unchanged};
    if (!lineFits(0, line->qty, price)) return {EditResult::TooLarge};
    const data::Product* now = _catalog.products().find(line->product.id);
    const qint64 catalogPrice = now ? now->price : line->product.price;
    return traced(cashier, QStringLiteral("price_override"),
                  line->product.name + QStringLiteral(": ") + core::fmtMoney(catalogPrice) + QStringLiteral(" → ") +
                      core::fmtMoney(price),
                  [&] { _cart.setPrice(uid, price); });
}

EditResult Checkout::discountLine(const Cashier& cashier, const QString& uid, qint64 amount) {
    const CartLine* line = lineOf(uid);
    if (!line) return {EditResult::Gone};
    if (auto refused = refusal(CartAction::DiscountLine, cashier)) return *refused;
    if (lineDiscountApproval(cashier, uid, amount)) return needsSupervisor();
    const qint64 off = qMax<qint64>(0, amount);
    return traced(cashier, QStringLiteral("line_discount"),
                  line->product.name + QStringLiteral(": ") + core::fmtMoney(off),
                  [&] { _cart.setLineDiscount(uid, off); });
}

EditResult Checkout::clearCart(const Cashier& cashier) {
    if (auto refused = refusal(CartAction::ClearCart, cashier)) return *refused;
    return traced(cashier, QStringLiteral("cart_clear"), i18n::trf(QStringLiteral("{0} صنف"), {_cart.lines().size()}),
                  [&] { _cart.clear(); });
}

EditResult Checkout::discountInvoice(const Cashier& cashier, bool percent, qint64 value) {
    const qint64 v = qMax<qint64>(0, value);
    if (v > 0 && invoiceDiscountApproval(cashier, percent, v)) {
        if (auto refused = refusal(CartAction::DiscountInvoice, cashier)) return *refused;
        return needsSupervisor();
    }
    if (percent)
        _cart.setInvoiceDiscountPercent(v);
    else
        _cart.setInvoiceDiscountAmount(v);
    return {EditResult::Done};
}

qint64 Checkout::discountLimitBps(const Cashier& cashier) const {
    return perm::discountLimitBps(cashier.maxDiscountBps, _settings.get(setting::kApprovalDiscountBps));
}

std::optional<perm::DiscountAsk> Checkout::discountApproval(const Cashier& cashier, qint64 shareBps) const {
    if (cashier.holds(perm::kDiscount) && shareBps <= discountLimitBps(cashier)) return std::nullopt;
    const perm::DiscountAsk ask{shareBps, _settings.get(setting::kApprovalDiscountBps)};
    if (cashier.approver && perm::approvesDiscount(&*cashier.approver, ask)) return std::nullopt;
    return ask;
}

std::optional<perm::DiscountAsk> Checkout::lineDiscountApproval(const Cashier& cashier, const QString& uid,
                                                                qint64 amount) const {
    const CartLine* line = lineOf(uid);
    if (!line) return std::nullopt;
    // The shop's limit holds for a line as for the invoice, whoever holds the discount right.
    const qint64 off = qMax<qint64>(0, amount);
    const qint64 gross = core::lineGross(line->unitPrice, line->qty);
    const qint64 share = gross > 0 ? core::roundHalfUp(off * 10000, gross) : (off > 0 ? 10001 : 0);
    return discountApproval(cashier, share);
}

std::optional<perm::DiscountAsk> Checkout::invoiceDiscountApproval(const Cashier& cashier, bool percent,
                                                                   qint64 value) const {
    const qint64 v = qMax<qint64>(0, value);
    qint64 share = v;  // a percentage is its own share
    if (!percent) {
        const qint64 subtotal = totals().subtotal;
        share = subtotal > 0 ? core::roundHalfUp(v * 10000, subtotal) : 0;
    }
    return discountApproval(cashier, share);
}

PaymentTerms Checkout::paymentTerms(std::optional<data::Customer> customer, qint64 total, bool canCredit) const {
    PaymentTerms t;
    t.total = total;
    if (customer && customer->id.isEmpty()) customer.reset();
    t.customer = customer;
    t.canCredit = canCredit;
    t.pointsEnabled = _settings.pointsEnabled();
    t.pointValue = _settings.pointValue();
    t.currency = _settings.currency();
    if (customer) {
        t.balance = _catalog.balanceOf(customer->id);
        t.points = _catalog.pointsOf(customer->id);
    }
    return t;
}

bool Checkout::hold() {
    if (_cart.isEmpty()) return false;
    _held.append(HeldCart{++_heldSeq, _clock.nowMs(), _cart.lines(), _cart.customer(),
                          _cart.invoiceDiscountAmount(), _cart.invoiceDiscountPercent()});
    _cart.clear();
    emit heldChanged();
    return true;
}

bool Checkout::resume(qint64 seq) {
    const auto it = std::find_if(_held.cbegin(), _held.cend(), [&](const HeldCart& c) { return c.seq == seq; });
    if (it == _held.cend()) return false;
    const HeldCart pick = *it;
    _held.erase(it);
    hold();
    _cart.restore(pick.lines, pick.customer, pick.discountAmount, pick.discountPercent);
    emit heldChanged();
    return true;
}

EditResult Checkout::dropHeld(const Cashier& cashier, qint64 seq) {
    if (auto refused = refusal(CartAction::DropHeld, cashier)) return *refused;
    if (_held.removeIf([seq](const HeldCart& c) { return c.seq == seq; }) == 0) return {EditResult::Gone};
    emit heldChanged();
    return {EditResult::Done};
}

std::optional<data::Sale> Checkout::findPosted(const data::Shift& shift, const CartTotals& totals,
                                               qint64 since) const {
    const qint64 now = _clock.nowMs();
    // Only this till posts sales into its shift, one at a time: a sale of the shift stamped
    // since the payment began, for this total, is the one that payment wrote.
    for (const data::Sale& sale : _engine.salesBetween(since, qMax(since, now), false))
        if (sale.shiftId == shift.id && sale.kind == u"sale" && sale.deviceId == _settings.deviceId() &&
            sale.total == totals.total && sale.lines.size() == totals.lines.size())
            return sale;
    return std::nullopt;
}

SettleResult Checkout::settle() {
    if (!_unsettled) return {SettleResult::Nothing};
    try {
        const auto stored = findPosted(_unsettled->shift, _unsettled->totals, _unsettled->since);
        _unsettled.reset();
        if (!stored) return {SettleResult::Clear};
        _cart.clear();
        return {SettleResult::Posted, stored};
    } catch (const std::exception& e) {
        return {SettleResult::Unknown, std::nullopt, errorSentence(e)};
    }
}

PayResult Checkout::pay(const Actor& actor, const CartTotals& asked, const QList<data::Payment>& payments,
                        const data::Shift& shift, const std::optional<data::Customer>& customer) {
    if (_cart.isEmpty()) return {PayResult::Changed};
    // The cart may have changed while the payment was asked (a scan, a function key): what is
    // posted is what the payment was asked to take, or nothing.
    const CartTotals now = totals();
    if (now.total != asked.total || now.lines != asked.lines) return {PayResult::Changed};

    const qint64 since = _clock.nowMs();
    PayResult out;
    try {
        out.sale = _engine.commitSale(actor, asked, payments, shift, QString(), customer);
    } catch (const EngineError& e) {
        return {PayResult::Refused, std::nullopt, e.message()};
    } catch (const std::exception& e) {
        // A storage failure: the posting journal knows what was written.
        qWarning().noquote() << QStringLiteral("Sale not posted cleanly: ") + QString::fromUtf8(e.what());
        const QString why = errorSentence(e);
        try {
            out.sale = findPosted(shift, asked, since);
        } catch (const std::exception& unknown) {
            // Not even the ledger can be read: the cart stays, and the next payment asks first.
            _unsettled = Unsettled{shift, asked, since};
            qWarning().noquote() << QStringLiteral("Ledger not readable: ") + QString::fromUtf8(unknown.what());
            return {PayResult::Unknown, std::nullopt, why};
        }
        if (!out.sale) return {PayResult::NotPosted, std::nullopt, why};
        try {
            _engine.recoverPending();
        } catch (const std::exception& again) {
            qWarning().noquote() << QStringLiteral("Pending sale left for the next start: ") +
                                        QString::fromUtf8(again.what());
            out.trouble = why;
        }
    }
    _cart.clear();
    out.kind = PayResult::Posted;
    return out;
}

}  // namespace services
