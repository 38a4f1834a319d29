#include "core/weighed_line.h"

#include "core/i18n.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "core/rounding.h"

namespace core {

QString weighedLineRefusal(qint64 perKilo, qint64 weight) {
    if (weight <= 0) return i18n::tr(QStringLiteral("الوزن لازم يكون أكبر من صفر"));
    if (!withinLineQty(weight)) return aboveLineQtyLimit();
    const std::optional<qint64> amount = lineAmount(perKilo, weight);
    if (!amount || !withinMoneyLimit(*amount)) return aboveMoneyLimit();
    return {};
}

}  // namespace core
