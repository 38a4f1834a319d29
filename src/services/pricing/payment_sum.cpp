/*
 * Adds payment amounts one by one, answering none as soon as any single amount or any running sum
 * falls outside the money limit or the addition fails.
 */
#include "services/pricing/payment_sum.h"

#include "core/money_limit.h"
#include "core/rounding.h"

namespace services {

std::optional<qint64> paymentSum(const QList<data::Payment>& payments) {
    qint64 sum = 0;
    for (const data::Payment& p : payments) {
        if (!core::withinMoneyLimit(p.amount)) return std::nullopt;
        const std::optional<qint64> next = core::addAmounts(sum, p.amount);
        if (!next || !core::withinMoneyLimit(*next)) return std::nullopt;
        sum = *next;
    }
    return sum;
}

}  // namespace services
