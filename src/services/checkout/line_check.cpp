#include "services/checkout/line_check.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/rounding.h"

namespace services {

QString priceIsZero() {
    return i18n::tr(QStringLiteral("الصنف ده سعره صفر — عدّل السعر من الأصناف"));
}

std::optional<LineRefusal> checkLine(qint64 unitPrice, qint64 qtyAlready, qint64 qtyAdded) {
    if (qtyAdded <= 0)
        return LineRefusal{LineRefusal::NotAboveZero, core::qtyRefusal(qtyAdded, core::Least::AboveZero)};
    qint64 qty = 0;
    const QString past =
        __builtin_add_overflow(qtyAlready, qtyAdded, &qty) ? core::aboveLineQtyLimit() : core::qtyRefusal(qty);
    if (!past.isEmpty()) return LineRefusal{LineRefusal::PastMost, past};
    if (unitPrice <= 0) return LineRefusal{LineRefusal::ZeroPrice, priceIsZero()};
    // Within one line's most any price within the money limit fits; only one stored past it
    // can carry the amount beyond 64 bits, where no sum of the cart could be trusted.
    if (!core::lineAmount(unitPrice, qty))
        return LineRefusal{LineRefusal::AmountPastBits, core::aboveMoneyLimit()};
    return std::nullopt;
}

}  // namespace services
