#pragma once
// The figures every summary of sales adds up the same way (the shift summary, the period
// report): counts and totals of sales, returns and voids, signed discount, tax, cost and pieces,
// and the money by payment method with the change taken off cash. Kept in one place so a shift
// and a day of the same sales can never disagree.
#include "core/rounding.h"
#include "data/sale.h"

namespace services {

// Adds the sale to totals, any record with the fields named below. Answers the sign the sale
// carries (+1 a sale, -1 a return), or 0 for a void, which counts only among the voids.
template <typename Totals>
qint64 tallySale(Totals& totals, const data::Sale& sale) {
    if (sale.status == u"void") {
        ++totals.voidsCount;
        totals.voidsTotal += sale.total;
        return 0;
    }
    const bool isReturn = sale.kind == u"return";
    const qint64 sign = isReturn ? -1 : 1;
    if (isReturn) {
        ++totals.returnsCount;
        totals.returnsTotal += sale.total;
    } else {
        ++totals.salesCount;
        totals.salesTotal += sale.total;
    }
    totals.discount += sign * sale.invoiceDiscount;
    totals.tax += sign * sale.tax;
    totals.cost += sign * sale.cost;
    for (const data::Payment& p : sale.payments) totals.byMethod[p.method] += sign * p.amount;
    if (sale.change > 0) totals.byMethod[QStringLiteral("cash")] -= sign * sale.change;
    // A weighed line is one piece whatever it weighs.
    for (const data::SaleLine& line : sale.lines)
        totals.items += sign * (line.weighted ? 1 : core::roundHalfUp(line.qty, 1000));
    return sign;
}

}  // namespace services
