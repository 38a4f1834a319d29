#include "services/checkout/line_check.h"

#include "core/i18n.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "core/rounding.h"

namespace services {

QString qtyNotAboveZero() {
    return i18n::tr(QStringLiteral("الكمية مش صحيحة — اكتب كمية أكبر من صفر"));
}

QString priceIsZero() {
    return i18n::tr(QStringLiteral("الصنف ده سعره صفر — عدّل السعر من الأصناف"));
}

std::optional<LineRefusal> checkLine(qint64 unitPrice, qint64 qtyAlready, qint64 qtyAdded) {
    if (qtyAdded <= 0) return LineRefusal{LineRefusal::NotAboveZero, qtyNotAboveZero()};
    qint64 qty = 0;
    if (__builtin_add_overflow(qtyAlready, qtyAdded, &qty) || !core::withinLineQty(qty))
        return LineRefusal{LineRefusal::PastMost, core::aboveLineQtyLimit()};
    if (unitPrice <= 0) return LineRefusal{LineRefusal::ZeroPrice, priceIsZero()};
    // Within one line's most any price within the money limit fits; only one stored past it
    // can carry the amount beyond 64 bits, where no sum of the cart could be trusted.
    if (!core::lineAmount(unitPrice, qty))
        return LineRefusal{LineRefusal::AmountPastBits, core::aboveMoneyLimit()};
    return std::nullopt;
}

}  // namespace services
