#include "services/checkout/checkout.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "core/share.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/checkout/beep.h"
#include "services/checkout/line_check.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"

#include <QDebug>
#include <algorithm>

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

QString needsSupervisorText() {
    return i18n::tr(QStringLiteral("محتاج موافقة مدير"));
}

EditResult needsSupervisor(const std::optional<perm::DiscountAsk>& ask) {
    return {EditResult::Refused, needsSupervisorText(), {}, ask};
}

// The cashier as the giver of a discount: the approver of that action was asked for that very
// discount, so approved it as a discount's approver does.
Cashier givingDiscount(const Cashier& cashier) {
    Cashier giving = cashier;
    if (!giving.discountApprover) giving.discountApprover = giving.approver;
    return giving;
}

}  // namespace

// The cart as a change would leave it, as the discount rules read it.
struct Checkout::Draft {
    QList<CartLine> lines;
    qint64 invoiceAmount = 0;
    qint64 invoicePercent = 0;
    std::optional<DiscountApproval> invoiceApproval;
    CartLine* line(const QString& uid);
};

// One discount of a cart: a line's manual discount (its uid) or the invoice's (uid empty), the
// share it takes of the sum it comes off (exact, and in basis points for its words and its
// approval), its approval beyond its giver's limit, and its words for an approval's reason.
struct Checkout::Given {
    QString uid;
    core::Share share;
    qint64 shareBps = 0;
    std::optional<DiscountApproval> approval;
    QString reason;
};

// What the discount rules say of a change: the largest share nobody covers (the change must not
// be made), and the approvals of the supervisor the cashier carries, to record.
struct Checkout::Judgement {
    std::optional<Given> beyond;
    QList<std::pair<QString, DiscountApproval>> approvals;
};

Checkout::Checkout(const AppSettings& settings, Catalog& catalog, Engine& engine, const platform::Clock& clock,
                   QObject* parent)
    : QObject(parent), _settings(settings), _catalog(catalog), _engine(engine), _clock(clock) {}

CartTotals Checkout::totals() const {
    return _cart.totals(_settings, {_catalog.livePromos(), _clock.nowMs()});
}

AddResult Checkout::canSell(const data::Product& product) const {
    if (product.price <= 0) return {AddResult::ZeroPrice, false, priceIsZero()};
    return {AddResult::Added};
}

AddResult Checkout::add(const data::Product& product, qint64 qty) {
    if (const AddResult sold = canSell(product); sold.kind != AddResult::Added) return sold;
    qint64 already = 0;
    for (const CartLine& l : _cart.lines())
        if (l.product.id == product.id) already += l.qty;
    if (const std::optional<LineRefusal> refused = checkLine(product.price, already, qty))
        return {AddResult::BadQty, false, refused->message};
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

EditResult Checkout::setLineQty(const Cashier& cashier, const QString& uid, qint64 qty) {
    const CartLine* line = lineOf(uid);
    if (!line) return {EditResult::Gone};
    if (qty <= 0) return {EditResult::NeedsVoid};
    if (const std::optional<LineRefusal> refused = checkLine(line->unitPrice, 0, qty))
        return {EditResult::TooLarge, refused->message};
    Draft after = draft();
    after.line(uid)->qty = qty;
    const Judgement judged = lifts(cashier, after);
    if (judged.beyond) return needsApproval(judged);
    record(judged);
    _cart.setQty(uid, qty);
    return {EditResult::Done};
}

EditResult Checkout::voidLine(const Cashier& cashier, const QString& uid) {
    if (auto refused = refusal(CartAction::VoidLine, cashier)) return *refused;
    const CartLine* line = lineOf(uid);
    if (!line) return {EditResult::Gone};
    // A line taken out leaves less for the invoice amount to come off.
    Draft after = draft();
    after.lines.removeIf([&uid](const CartLine& l) { return l.uid == uid; });
    const Judgement judged = lifts(cashier, after);
    if (judged.beyond) return needsApproval(judged);
    return traced(cashier, QStringLiteral("line_void"),
                  line->product.name + u' ' + core::fmtQty(line->qty, line->product.weighted), [&] {
                      record(judged);
                      _cart.remove(uid);
                  });
}

EditResult Checkout::takeBackOne(const Cashier& cashier, const QString& productId) {
    const QList<CartLine>& lines = _cart.lines();
    for (auto it = lines.crbegin(); it != lines.crend(); ++it) {
        if (it->product.id != productId) continue;
        // A weighed line holds no pieces: taking from it is taking it out.
        if (it->product.weighted || it->qty <= 1000) return {EditResult::NeedsVoid, {}, it->uid};
        return setLineQty(cashier, it->uid, it->qty - 1000);
    }
    return {EditResult::Gone};
}

EditResult Checkout::overridePrice(const Cashier& cashier, const QString& uid, qint64 price) {
    if (auto refused = refusal(CartAction::OverridePrice, cashier)) return *refused;
    const CartLine* line = lineOf(uid);
    if (!line) return {EditResult::Gone};
    if (price <= 0) return {EditResult::Unchanged};
    // Typed, a price keeps the money limit as any typed amount does.
    if (const QString past = core::moneyRefusal(price); !past.isEmpty()) return {EditResult::TooLarge, past};
    if (const std::optional<LineRefusal> refused = checkLine(price, 0, line->qty))
        return {EditResult::TooLarge, refused->message};
    Draft after = draft();
    after.line(uid)->unitPrice = price;
    const Judgement judged = lifts(cashier, after);
    if (judged.beyond) return needsApproval(judged);
    const data::Product* now = _catalog.products().find(line->product.id);
    const qint64 catalogPrice = now ? now->price : line->product.price;
    return traced(cashier, QStringLiteral("price_override"),
                  line->product.name + QStringLiteral(": ") + core::fmtMoney(catalogPrice) +
                      QStringLiteral(" → ") + core::fmtMoney(price),
                  [&] {
                      record(judged);
                      _cart.setPrice(uid, price);
                  });
}

EditResult Checkout::discountLine(const Cashier& cashier, const QString& uid, qint64 amount) {
    const CartLine* line = lineOf(uid);
    if (!line) return {EditResult::Gone};
    if (auto refused = refusal(CartAction::DiscountLine, cashier)) return *refused;
    const qint64 off = qMax<qint64>(0, amount);
    const Judgement judged = judgeLineDiscount(cashier, uid, off);
    if (judged.beyond) return needsSupervisor(askOf(judged));
    return traced(cashier, QStringLiteral("line_discount"),
                  line->product.name + QStringLiteral(": ") + core::fmtMoney(off), [&] {
                      _cart.setLineDiscount(uid, off);
                      record(judged);
                  });
}

EditResult Checkout::clearCart(const Cashier& cashier) {
    if (auto refused = refusal(CartAction::ClearCart, cashier)) return *refused;
    return traced(cashier, QStringLiteral("cart_clear"), i18n::trf(QStringLiteral("{0} صنف"), {_cart.lines().size()}),
                  [&] { _cart.clear(); });
}

EditResult Checkout::discountInvoice(const Cashier& cashier, bool percent, qint64 value) {
    const qint64 v = qMax<qint64>(0, value);
    Judgement judged;
    if (v > 0) {
        judged = judgeInvoice(cashier, percent, v);
        if (judged.beyond) {
            if (auto refused = refusal(CartAction::DiscountInvoice, cashier)) return *refused;
            return needsSupervisor(askOf(judged));
        }
    }
    if (percent)
        _cart.setInvoiceDiscountPercent(v);
    else
        _cart.setInvoiceDiscountAmount(v);
    record(judged);
    return {EditResult::Done};
}

EditResult Checkout::approveDiscounts(const Cashier& cashier) {
    const Judgement judged = judge(cashier, {}, given(draft()));
    if (judged.beyond) return needsApproval(judged);
    record(judged);
    return {EditResult::Done};
}

qint64 Checkout::discountLimitBps(const Cashier& cashier) const {
    return perm::discountLimitBps(cashier.maxDiscountBps, shopCapBps());
}

qint64 Checkout::shopCapBps() const {
    return _settings.get(setting::kApprovalDiscountBps);
}

CartLine* Checkout::Draft::line(const QString& uid) {
    for (CartLine& l : lines)
        if (l.uid == uid) return &l;
    return nullptr;
}

Checkout::Draft Checkout::draft() const {
    return {_cart.lines(), _cart.invoiceDiscountAmount(), _cart.invoiceDiscountPercent(),
            _cart.invoiceApproval()};
}

QList<Checkout::Given> Checkout::given(const Draft& draft) const {
    QList<Given> out;
    // A cart past the money limit cannot be paid: there is no share of it to judge.
    const PromosAt promos{_catalog.livePromos(), _clock.nowMs()};
    const CartTotals t = calcCart(draft.lines, _settings, promos);
    if (t.aboveMoneyLimit) return out;
    for (const CartLine& l : draft.lines) {
        if (l.discount <= 0) continue;
        // A line's discount comes off what its promotion leaves of it: its share is of that, and
        // the shop's limit holds for a line as for the invoice.
        const qint64 gross = core::lineGross(l.unitPrice, l.qty);
        const std::optional<PromoHit> promo = bestLinePromo(l, gross, promos.promos, promos.now);
        const core::Share share = core::Share::of(l.discount, gross - (promo ? promo->discount : 0));
        out.append(
            {l.uid, share, share.bps(), l.discountApproval,
             i18n::trf(QStringLiteral("خصم {0} على {1}"), {core::fmtBps(share.bps()), l.product.name})});
    }
    // The invoice's own promotions come off the lines' sum before a typed invoice discount: its
    // share is of what they leave, as a line's is of what its promotion leaves. A percent is taken
    // of the lines' whole sum, so it takes that much more of what is left.
    const qint64 left = t.subtotal - t.discount;
    const qint64 percent = qMin<qint64>(draft.invoicePercent, 10000);
    const core::Share share =
        percent <= 0 ? core::Share::of(draft.invoiceAmount, left)
                     : core::Share::of(percent * t.afterLineDiscounts(), left <= 0 ? 0 : left * 10000);
    // However small, a share taken is judged: 0.49 off 10,000.00 is still a discount given.
    if (share.part > 0)
        out.append({QString(), share, share.bps(), draft.invoiceApproval,
                    i18n::trf(QStringLiteral("خصم {0} على الفاتورة"), {core::fmtBps(share.bps())})});
    return out;
}

Checkout::Judgement Checkout::judge(const Cashier& cashier, const QList<Given>& before,
                                    const QList<Given>& after) const {
    Judgement out;
    const qint64 cap = shopCapBps();
    for (const Given& g : after) {
        const auto was =
            std::find_if(before.cbegin(), before.cend(), [&](const Given& b) { return b.uid == g.uid; });
        if (was != before.cend() && g.share.atMost(was->share)) continue;
        // Compared exactly: a limit holds to the piaster, not to its rounded words.
        if (cashier.holds(perm::kDiscount) && g.share.within(discountLimitBps(cashier))) continue;
        const perm::DiscountAsk ask{g.shareBps, cap, g.share};
        const auto covers = [&ask](const std::optional<data::AppUser>& u) {
            return u && perm::approvesDiscount(&*u, ask);
        };
        // An approval covers the share its approver was shown, however much more they may give.
        if (g.approval && g.shareBps <= g.approval->shareBps && covers(g.approval->by)) continue;
        // Only a PIN typed for a discount covers one: the approver of a void or a price change
        // was shown that action, not the share it lifts, which is asked of them again.
        if (covers(cashier.discountApprover))
            out.approvals.append({g.uid, {*cashier.discountApprover, g.shareBps}});
        else if (!out.beyond || !g.share.atMost(out.beyond->share))
            out.beyond = g;
    }
    return out;
}

void Checkout::record(const Judgement& judgement) {
    for (const auto& [uid, approval] : judgement.approvals) _cart.recordDiscountApproval(uid, approval);
}

Checkout::Judgement Checkout::lifts(const Cashier& cashier, const Draft& after) const {
    return judge(cashier, given(draft()), given(after));
}

EditResult Checkout::needsApproval(const Judgement& judgement) const {
    return {EditResult::NeedsApproval, judgement.beyond->reason, {}, askOf(judgement)};
}

std::optional<perm::DiscountAsk> Checkout::askOf(const Judgement& judgement) const {
    if (!judgement.beyond) return std::nullopt;
    return perm::DiscountAsk{judgement.beyond->shareBps, shopCapBps(), judgement.beyond->share};
}

Checkout::Judgement Checkout::judgeLineDiscount(const Cashier& cashier, const QString& uid,
                                                qint64 off) const {
    Draft after = draft();
    after.line(uid)->discount = off;
    after.line(uid)->discountApproval.reset();
    // Given anew, the line's discount is judged whole, whatever it was before.
    QList<Given> before = given(draft());
    before.removeIf([&uid](const Given& g) { return g.uid == uid; });
    return judge(givingDiscount(cashier), before, given(after));
}

Checkout::Judgement Checkout::judgeInvoice(const Cashier& cashier, bool percent, qint64 value) const {
    Draft after = draft();
    after.invoiceAmount = percent ? 0 : value;
    after.invoicePercent = percent ? value : 0;
    after.invoiceApproval.reset();
    QList<Given> before = given(draft());
    before.removeIf([](const Given& g) { return g.uid.isEmpty(); });
    return judge(givingDiscount(cashier), before, given(after));
}

std::optional<perm::DiscountAsk> Checkout::lineDiscountApproval(const Cashier& cashier, const QString& uid,
                                                                qint64 amount) const {
    if (!lineOf(uid)) return std::nullopt;
    return askOf(judgeLineDiscount(cashier, uid, qMax<qint64>(0, amount)));
}

std::optional<perm::DiscountAsk> Checkout::invoiceDiscountApproval(const Cashier& cashier, bool percent,
                                                                   qint64 value) const {
    return askOf(judgeInvoice(cashier, percent, qMax<qint64>(0, value)));
}

PaymentTerms Checkout::paymentTerms(std::optional<data::Customer> customer, qint64 total, bool canCredit) const {
    PaymentTerms t;
    t.total = total;
    if (customer && customer->id.isEmpty()) customer.reset();
    // The customer as stored now, not the copy the cart took when it was picked (a held cart
    // keeps it for hours): a limit lowered or an account stopped since is what the posting
    // judges, so it is what the payment shows and offers. One no longer stored has no credit.
    if (customer) {
        if (const data::Customer* stored = _catalog.customers().find(customer->id))
            customer = *stored;
        else
            customer->creditLimit = 0;
    }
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
                          _cart.invoiceDiscountAmount(), _cart.invoiceDiscountPercent(),
                          _cart.invoiceApproval()});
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
    _cart.restore(pick.lines, pick.customer, pick.discountAmount, pick.discountPercent,
                  pick.discountApproval);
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

PayResult Checkout::pay(const Cashier& cashier, const Actor& actor, const CartTotals& asked,
                        const QList<data::Payment>& payments, const data::Shift& shift,
                        const std::optional<data::Customer>& customer) {
    if (_cart.isEmpty()) return {PayResult::Changed};
    // The cart may have changed while the payment was asked (a scan, a function key): what is
    // posted is what the payment was asked to take, or nothing.
    const CartTotals now = totals();
    if (now.total != asked.total || now.lines != asked.lines) return {PayResult::Changed};
    if (now.aboveMoneyLimit) return {PayResult::Refused, std::nullopt, core::aboveMoneyLimit()};
    // The last word on the discounts, on the cart as it is posted: what the cashier gives alone
    // and what each discount's recorded approver covered, nobody carried along.
    Cashier alone = cashier;
    alone.approver.reset();
    alone.discountApprover.reset();
    if (const Judgement judged = judge(alone, {}, given(draft())); judged.beyond)
        return {PayResult::Refused, std::nullopt,
                judged.beyond->reason + QStringLiteral(" — ") + needsSupervisorText()};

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
