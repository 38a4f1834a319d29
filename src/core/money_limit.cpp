/*
 * Checks a balance posting against kMaxAmount and words the refusal in the interface language,
 * naming the limit through fmtMoney.
 */
#include "core/money_limit.h"

#include "core/i18n.h"
#include "core/money.h"
#include "core/rounding.h"

namespace core {

std::optional<qint64> balanceAfter(qint64 balance, qint64 change) {
    const std::optional<qint64> after = addAmounts(balance, change);
    // Each bound is tested only on the side the change moves toward, so a reduction always passes
    // whatever the balance was.
    if (!after || (change > 0 && *after > kMaxAmount) || (change < 0 && *after < -kMaxAmount)) return std::nullopt;
    return after;
}

QString aboveMoneyLimit() {
    return i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"), {fmtMoney(kMaxAmount)});
}

}  // namespace core
