#include "services/pricing/return_plan.h"

#include "core/figure_refusal.h"
#include "core/rounding.h"

#include <limits>

namespace services {

ReturnPlan::ReturnPlan(data::Sale sale, SaleReturns returned)
    : _sale(std::move(sale)), _returned(std::move(returned)) {
    QHash<QString, qint64> left = _returned.quantities();
    _avail.reserve(_sale.lines.size());
    for (const data::SaleLine& l : std::as_const(_sale.lines)) {
        const qint64 sold = qMax<qint64>(0, l.qty);
        const qint64 taken = qBound<qint64>(0, left.value(l.productId), sold);
        left[l.productId] -= taken;
        _avail.append(sold - taken);
    }
}

qint64 ReturnPlan::avail(int i) const {
    return i >= 0 && i < _avail.size() ? _avail[i] : 0;
}

qint64 ReturnPlan::qty(int i) const {
    return _chosen.value(i, 0);
}

void ReturnPlan::setQty(int i, qint64 q) {
    if (i < 0 || i >= _avail.size()) return;
    const qint64 held = qBound<qint64>(0, q, _avail[i]);
    if (held > 0 && !_order.contains(i)) _order.append(i);
    _chosen[i] = held;
}

qint64 ReturnPlan::fillAll(int i) {
    setQty(i, avail(i));
    return qty(i);
}

std::optional<int> ReturnPlan::preselect(const QString& productId) {
    for (int i = 0; i < _sale.lines.size(); ++i) {
        const data::SaleLine& l = _sale.lines[i];
        if (l.productId != productId || _avail[i] <= 0) continue;
        setQty(i, l.weighted ? _avail[i] : qMin<qint64>(_avail[i], 1000));
        return i;
    }
    return std::nullopt;
}

data::SaleLine ReturnPlan::part(const data::SaleLine& line, qint64 q) {
    data::SaleLine r;
    r.productId = line.productId;
    r.name = line.name;
    r.barcode = line.barcode;
    r.unit = line.unit;
    r.weighted = line.weighted;
    r.unitPrice = line.unitPrice;
    r.taxRateBps = line.taxRateBps;
    r.unitCost = line.unitCost;
    r.qty = q;
    if (line.qty > 0) {
        r.gross = core::roundHalfUp(line.gross * q, line.qty);
        r.net = core::roundHalfUp(q * line.net, line.qty);
        r.tax = core::roundHalfUp(q * line.tax, line.qty);
    }
    r.discount = r.gross - r.net;
    return r;
}

namespace {

// Holds one amount of a product's return lines to what is left of it, in line order; with
// takesAll the last line takes all that the others left.
void settle(QList<data::SaleLine>& lines, const QList<qsizetype>& of, qint64 data::SaleLine::*amount,
            qint64 left, bool takesAll) {
    qint64 rest = qMax<qint64>(0, left);
    for (qsizetype k = 0; k < of.size(); ++k) {
        qint64& a = lines[of[k]].*amount;
        a = takesAll && k == of.size() - 1 ? rest : qMin(a, rest);
        rest -= a;
    }
}

}  // namespace

qint64 ReturnPlan::leftAfter(const QString& productId) const {
    qint64 left = 0;
    for (int i = 0; i < _sale.lines.size(); ++i)
        if (_sale.lines[i].productId == productId) left += _avail[i] - qty(i);
    return left;
}

QList<data::SaleLine> ReturnPlan::lines() const {
    QList<data::SaleLine> out;
    QHash<QString, QList<qsizetype>> byProduct;
    QStringList products;
    for (int i : _order) {
        const qint64 q = qty(i);
        if (q <= 0) continue;
        const QString& p = _sale.lines[i].productId;
        if (!byProduct.contains(p)) products.append(p);
        byProduct[p].append(out.size());
        out.append(part(_sale.lines[i], q));
    }
    // Each part is prorated by itself; held against what earlier returns left of the product,
    // the parts of a line returned piece by piece add up to the line.
    const QHash<QString, LineSums> sold = sumsByProduct(_sale.lines);
    for (const QString& p : std::as_const(products)) {
        const LineSums s = sold.value(p), t = _returned.taken.value(p);
        const QList<qsizetype>& of = byProduct[p];
        const bool takesAll = leftAfter(p) == 0;
        settle(out, of, &data::SaleLine::gross, s.gross - t.gross, takesAll);
        settle(out, of, &data::SaleLine::net, s.net - t.net, takesAll);
        settle(out, of, &data::SaleLine::tax, s.tax - t.tax, takesAll);
        for (qsizetype k : of) out[k].discount = out[k].gross - out[k].net;
    }
    return out;
}

qint64 ReturnPlan::total() const {
    return refundDue(_sale, _returned, lines());
}

qint64 ReturnPlan::refundDue(const data::Sale& sale, const SaleReturns& returned,
                             const QList<data::SaleLine>& lines) {
    const qint64 left = qMax<qint64>(0, sale.total - returned.refunded);
    // Nothing of the sale is left once the lines are taken back: its rounding was paid (or not)
    // on the whole, and a return that gave back too little (priced under a setting turned since,
    // by an older build) must not keep the rest from coming back with the goods.
    bool last = !lines.isEmpty();
    const QHash<QString, LineSums> asked = sumsByProduct(lines);
    const QHash<QString, LineSums> sold = sumsByProduct(sale.lines);
    for (auto it = sold.cbegin(); last && it != sold.cend(); ++it)
        last = it->qty - returned.taken.value(it.key()).qty - asked.value(it.key()).qty <= 0;
    return last ? left : qMin(left, refundOf(lines, sale.pricesIncludeTax));
}

data::SaleLine ReturnPlan::lineWithoutInvoice(const data::Product& product, qint64 qty,
                                              bool pricesIncludeTax) {
    data::SaleLine l;
    l.productId = product.id;
    l.name = product.name;
    l.barcode = product.barcode;
    l.unit = product.unit;
    l.weighted = product.weighted;
    l.qty = qty;
    l.unitPrice = product.price;
    l.gross = core::heldTo64(core::roundHalfUpWide(core::Wide(product.price) * qty, 1000));
    l.discount = 0;
    l.net = l.gross;
    l.taxRateBps = product.taxRateBps;
    // A stored rate may be any figure: worked out wide, and one past 64 bits is held, not wrapped.
    const qint64 rate = qBound<qint64>(0, product.taxRateBps, std::numeric_limits<qint64>::max() - 10000);
    l.tax = core::heldTo64(
        core::roundHalfUpWide(core::Wide(l.gross) * rate, pricesIncludeTax ? rate + 10000 : 10000));
    l.unitCost = product.cost;
    return l;
}

QString ReturnPlan::refusalWithoutInvoice(const QList<data::SaleLine>& lines, bool pricesIncludeTax) {
    core::Wide refund = 0;
    for (const data::SaleLine& l : lines) {
        if (const QString qty = core::qtyRefusal(l.qty, core::Least::AboveZero); !qty.isEmpty()) return qty;
        for (const qint64 amount : {l.gross, l.net, l.tax})
            if (const QString money = core::moneyRefusal(amount); !money.isEmpty()) return money;
        refund += core::Wide(l.net) + (pricesIncludeTax ? 0 : l.tax);
    }
    return core::moneyRefusal(core::heldTo64(refund));
}

qint64 ReturnPlan::refundOf(const QList<data::SaleLine>& lines, bool pricesIncludeTax) {
    qint64 sum = 0;
    for (const data::SaleLine& l : lines) sum += l.net + (pricesIncludeTax ? 0 : l.tax);
    return sum;
}

}  // namespace services
