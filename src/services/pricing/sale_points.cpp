#include "services/pricing/sale_points.h"

#include "core/rounding.h"

namespace services {
namespace {

// whole × part / of, rounded down, worked out wide; part held to 0..of. of above 0.
qint64 shareOf(qint64 whole, qint64 part, qint64 of) {
    const core::Wide p = qBound<qint64>(0, part, of);
    return core::heldTo64(core::Wide(whole) * p / of);
}

// v held to 0..most; 0 when nothing is left (returns an older build stored may have moved more
// than the sale did).
qint64 heldBetween(qint64 v, qint64 most) {
    return qBound<qint64>(0, v, qMax<qint64>(0, most));
}

}  // namespace

qint64 pointsMoved(const data::Sale& record, qint64 pointValue) {
    if (record.pointsSpent >= 0) return record.pointsSpent;
    const qint64 paid = record.amountBy(QStringLiteral("points"));
    if (pointValue < 1 || paid <= 0) return 0;
    return record.kind == u"return" ? paid / pointValue : paid / pointValue + (paid % pointValue != 0);
}

PointsBack pointsBack(const data::Sale& sale, qint64 spent, const SaleReturns& before, qint64 refund,
                      qint64 pointsRefund) {
    PointsBack out;
    const qint64 salePoints = sale.amountBy(QStringLiteral("points"));
    qint64 pointsRefundedBefore = 0;
    for (const data::Payment& p : before.payments)
        if (p.method == u"points") pointsRefundedBefore += p.amount;
    if (pointsRefund > 0 && salePoints > 0 && spent > 0) {
        const qint64 upToNow = shareOf(spent, pointsRefundedBefore + pointsRefund, salePoints);
        out.spent = heldBetween(upToNow - before.pointsGivenBack, spent - before.pointsGivenBack);
    }
    const qint64 earned = sale.pointsEarned;
    if (refund > 0 && earned > 0 && sale.total > 0) {
        // What the goods still kept after this return earn, in whole points, stays the customer's.
        const qint64 kept = shareOf(earned, sale.total - before.refunded - refund, sale.total);
        out.earned = heldBetween(earned - kept - before.pointsTakenBack, earned - before.pointsTakenBack);
    }
    return out;
}

}  // namespace services
