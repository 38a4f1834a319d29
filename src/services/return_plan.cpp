/*
 * ReturnPlan holds one sale and, for each of its lines, the quantity still returnable after
 * earlier returns. The caller picks quantities by line index through setQty, fillAll or preselect,
 * each held between zero and what is left. lines() turns the picks, in the order first picked,
 * into return lines scaled from the sold ones, and total() sums their refund. lineWithoutInvoice
 * and refundOf build and price returns without a sale.
 */
#include "services/return_plan.h"

#include "core/rounding.h"

namespace services {

ReturnPlan::ReturnPlan(data::Sale sale, const QHash<QString, qint64>& returned, bool pricesIncludeTax)
    : _sale(std::move(sale)), _pricesIncludeTax(pricesIncludeTax) {
    // Earlier returns of a product are used up line by line in sale order: 1500 returned against
    // two lines of 1000 leaves 0 on the first line and 500 on the second.
    QHash<QString, qint64> left = returned;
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
    // An index is recorded once, when first given a positive quantity; setting it back to zero
    // keeps it here, and lines() skips it.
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
        // A weighed line takes everything left, any other line at most 1000.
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
        // Amounts are prorated by q over the sold quantity and rounded half up: net 2500 for qty
        // 3000, returning 1000, gives 833.
        r.gross = core::roundHalfUp(line.gross * q, line.qty);
        r.net = core::roundHalfUp(q * line.net, line.qty);
        r.tax = core::roundHalfUp(q * line.tax, line.qty);
    }
    // Derived so that gross minus discount always equals net after rounding.
    r.discount = r.gross - r.net;
    return r;
}

QList<data::SaleLine> ReturnPlan::lines() const {
    QList<data::SaleLine> out;
    for (int i : _order)
        if (const qint64 q = qty(i); q > 0) out.append(part(_sale.lines[i], q));
    return out;
}

qint64 ReturnPlan::total() const {
    return refundOf(lines(), _pricesIncludeTax);
}

data::SaleLine ReturnPlan::lineWithoutInvoice(const data::Product& product, qint64 qty, bool pricesIncludeTax) {
    data::SaleLine l;
    l.productId = product.id;
    l.name = product.name;
    l.barcode = product.barcode;
    l.unit = product.unit;
    l.weighted = product.weighted;
    l.qty = qty;
    l.unitPrice = product.price;
    l.gross = core::lineGross(product.price, qty);
    l.discount = 0;
    l.net = l.gross;
    l.taxRateBps = product.taxRateBps;
    const qint64 rate = qMax<qint64>(0, product.taxRateBps);
    // Tax included in the price is extracted: gross 11500 at 1500 bps gives 1500; added on top,
    // gross 10000 at 1500 bps gives 1500.
    l.tax = pricesIncludeTax ? core::roundHalfUp(l.gross * rate, rate + 10000)
                             : core::roundHalfUp(l.gross * rate, 10000);
    l.unitCost = product.cost;
    return l;
}

qint64 ReturnPlan::refundOf(const QList<data::SaleLine>& lines, bool pricesIncludeTax) {
    qint64 sum = 0;
    // Tax is added only when prices exclude it, since otherwise net already contains it.
    for (const data::SaleLine& l : lines) sum += l.net + (pricesIncludeTax ? 0 : l.tax);
    return sum;
}

}  // namespace services
