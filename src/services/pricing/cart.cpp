#include "services/pricing/cart.h"

#include "core/money_limit.h"
#include "core/rounding.h"
#include "services/settings/app_settings.h"

#include <limits>

namespace services {
namespace {

using core::roundHalfUp;
using core::Wide;

bool inWindow(const data::Promo& p, qint64 now) {
    return p.active && (p.from == 0 || now >= p.from) && (p.to == 0 || now <= p.to);
}

bool appliesTo(const data::Promo& p, const data::Product& product) {
    if (!p.productId.isEmpty()) return p.productId == product.id;
    return !p.categoryId.isEmpty() && p.categoryId == product.categoryId;
}

// What the promotion takes off the line, before it is capped at the gross. Worked out wide: a
// stored promotion may hold any figure (one saved before its limits held), and no product of
// its figures may wrap or throw. A figure held to 64 bits on the way is already far past any
// line's gross, so the cap gives what exact arithmetic would.
Wide promoAmount(const data::Promo& p, const CartLine& line, qint64 gross) {
    if (p.type == u"percent_off") return core::roundHalfUpWide(Wide(gross) * p.value, 10000);
    if (p.type == u"amount_off") return core::wideLineAmount(p.value, line.qty);
    if (p.type == u"fixed_price") return gross - core::wideLineAmount(p.value, line.qty);
    if (p.type == u"buy_x_get_y") {
        const Wide bundle = Wide(p.buyQty) + p.getQty;
        if (bundle < 1) return 0;
        const qint64 freeQty = core::heldTo64(p.getQty * (line.qty / bundle));
        const qint64 free = core::heldTo64(core::wideLineAmount(line.unitPrice, freeQty));
        return core::roundHalfUpWide(Wide(free) * p.getPct, 10000);
    }
    return 0;
}

// Pieces rounded up: 2500 thousandths are 3 pieces.
qint64 ceilThousandths(qint64 qty) {
    const qint64 q = qty / 1000;
    return qty % 1000 > 0 ? q + 1 : q;
}

// Whether every figure the customer pays from lies within the money limit, and so does each sum
// of them: each line's amount (the sum of their sizes, so no partial sum can pass it either),
// each manual discount and the typed invoice discount. A cost is not paid: see lineCost.
bool figuresWithinMoneyLimit(const QList<CartLine>& lines, qint64 invoiceDiscountAmount) {
    if (!core::withinMoneyLimit(invoiceDiscountAmount)) return false;
    qint64 gross = 0;
    for (const CartLine& line : lines) {
        const std::optional<qint64> g = core::lineAmount(line.unitPrice, line.qty);
        if (!g || !core::withinMoneyLimit(line.discount)) return false;
        // Each amount is a thousandth of a 64-bit product, so adding it to a sum still within
        // the limit cannot wrap.
        gross += qAbs(*g);
        if (gross > core::kMaxAmount) return false;
    }
    return true;
}

// A line's cost of goods, held to the money limit: a cost stored out of range (by an older
// build) spoils this figure alone, never what the cart comes to, and no sum of them wraps.
qint64 lineCost(qint64 cost, qint64 qty) {
    const Wide c = core::roundHalfUpWide(Wide(cost) * qty, 1000);
    return c > core::kMaxAmount ? core::kMaxAmount : c < -core::kMaxAmount ? -core::kMaxAmount : qint64(c);
}

// A line's tax at a rate as stored, worked out wide: a rate past any real one (stored by an older
// build) gives the tax it means, never a wrapped one or a division by nothing. A rate of -100 %
// or less would divide by zero or flip the sign when prices include tax; no real tax is
// negative, so such a rate counts as none.
Wide lineTax(qint64 net, qint64 storedRate, bool includeTax) {
    const qint64 rate = qBound<qint64>(0, storedRate, std::numeric_limits<qint64>::max() - 10000);
    if (rate == 0) return 0;
    return core::roundHalfUpWide(Wide(net) * rate, includeTax ? 10000 + rate : 10000);
}

}  // namespace

std::optional<PromoHit> bestLinePromo(const CartLine& line, qint64 gross, const QList<data::Promo>& promos,
                                      qint64 now) {
    const data::Promo* best = nullptr;
    qint64 bestAmount = 0;
    for (const data::Promo& p : promos) {
        if (!inWindow(p, now) || p.type == u"invoice_threshold") continue;
        if (!appliesTo(p, line.product)) continue;
        const Wide wide = promoAmount(p, line, gross);
        const qint64 amount = wide < gross ? qint64(wide) : gross;
        if (amount <= 0) continue;
        if (best == nullptr || amount > bestAmount) {
            best = &p;
            bestAmount = amount;
        }
    }
    if (best == nullptr) return std::nullopt;
    return PromoHit{bestAmount, *best};
}

CartTotals calcCart(const QList<CartLine>& lines, const AppSettings& settings, const PromosAt& promosAt,
                    qint64 invoiceDiscountAmount) {
    CartTotals t;
    if (lines.isEmpty()) return t;
    if (!figuresWithinMoneyLimit(lines, invoiceDiscountAmount)) {
        t.aboveMoneyLimit = true;
        return t;
    }
    const QList<data::Promo>& promos = promosAt.promos;
    const qint64 now = promosAt.now;
    const bool includeTax = settings.pricesIncludeTax();
    t.pricesIncludeTax = includeTax;

    const qsizetype n = lines.size();
    QList<qint64> gross(n), lineDiscount(n), after(n);
    QList<std::optional<PromoHit>> hitValues(n);
    qint64 sumAfter = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const CartLine& line = lines[i];
        gross[i] = core::lineGross(line.unitPrice, line.qty);
        hitValues[i] = bestLinePromo(line, gross[i], promos, now);
        const qint64 fromPromo = hitValues[i] ? hitValues[i]->discount : 0;
        lineDiscount[i] = qMax<qint64>(0, qMin(fromPromo + line.discount, gross[i]));
        after[i] = gross[i] - lineDiscount[i];
        sumAfter += after[i];
    }

    // Wide, as a line promotion's: a stored rate may be any figure.
    Wide wideInvoice = invoiceDiscountAmount;
    for (const data::Promo& p : promos) {
        if (p.type != u"invoice_threshold" || !inWindow(p, now)) continue;
        if (p.threshold <= 0 || sumAfter < p.threshold) continue;
        const Wide x = core::roundHalfUpWide(Wide(sumAfter) * p.value, 10000);
        if (x > 0) wideInvoice += core::heldTo64(x);
    }
    const qint64 invoice = wideInvoice <= 0 ? 0 : wideInvoice < sumAfter ? qint64(wideInvoice) : sumAfter;
    const QList<qint64> shares = invoice > 0 ? core::allocate(invoice, after) : QList<qint64>(n, 0);

    qint64 sumNet = 0;
    t.lines.reserve(n);
    for (qsizetype i = 0; i < n; ++i) {
        const CartLine& line = lines[i];
        const data::Product& product = line.product;
        const qint64 net = after[i] - shares[i];
        const qint64 rate = qMax<qint64>(0, product.taxRateBps);
        const Wide wideTax = lineTax(net, product.taxRateBps, includeTax);
        // Tax on top past the limit would be paid: the cart cannot be, as for any such figure.
        if (!core::withinMoneyLimit(core::heldTo64(wideTax))) return CartTotals{.aboveMoneyLimit = true};
        const qint64 tax = qint64(wideTax);
        data::SaleLine s;
        s.productId = product.id;
        s.name = product.name;
        s.barcode = product.barcode;
        s.unit = product.unit;
        s.weighted = product.weighted;
        s.qty = line.qty;
        s.unitPrice = line.unitPrice;
        s.gross = gross[i];
        s.discount = lineDiscount[i] + shares[i];
        s.net = net;
        s.taxRateBps = rate;
        s.tax = tax;
        s.unitCost = product.cost;
        if (hitValues[i]) {
            s.promoId = hitValues[i]->promo.id;
            s.promoName = hitValues[i]->promo.name;
        }
        t.subtotal += s.gross;
        t.discount += s.discount;
        t.tax += tax;
        sumNet += net;
        t.items += product.weighted ? 1 : ceilThousandths(line.qty);
        t.cost += lineCost(product.cost, line.qty);
        t.lines.append(std::move(s));
    }
    t.invoiceDiscount = invoice;
    if (!includeTax) sumNet += t.tax;
    t.total = settings.roundingEnabled() ? core::roundToStep(sumNet, settings.roundingStep()) : sumNet;
    t.rounding = t.total - sumNet;
    return t;
}

}  // namespace services
