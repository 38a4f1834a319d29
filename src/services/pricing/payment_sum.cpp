#include "services/pricing/payment_sum.h"

#include "core/money_limit.h"
#include "core/rounding.h"

namespace services {

std::optional<qint64> paymentSum(const QList<data::Payment>& payments) {
    qint64 sum = 0;
    for (const data::Payment& p : payments) {
        if (p.amount > core::kMaxAmount || p.amount < -core::kMaxAmount) return std::nullopt;
        const std::optional<qint64> next = core::addAmounts(sum, p.amount);
        if (!next || *next > core::kMaxAmount) return std::nullopt;
        sum = *next;
    }
    return sum;
}

}  // namespace services
