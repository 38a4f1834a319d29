/*
 * Gives the first refusal for a weighed line: the weight's own limits first, then the resulting
 * amount's.
 */
#include "core/weighed_line.h"

#include "core/figure_refusal.h"
#include "core/rounding.h"

namespace core {

QString weighedLineRefusal(qint64 perKilo, qint64 weight) {
    if (const QString refused = qtyRefusal(weight, Least::AboveZero); !refused.isEmpty()) return refused;
    const std::optional<qint64> amount = lineAmount(perKilo, weight);
    // A product that does not fit in 64 bits is certainly past the money limit, so it gets the
    // same message.
    return amount ? moneyRefusal(*amount) : aboveMoneyLimit();
}

}  // namespace core
