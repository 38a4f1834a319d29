/*
 * Formats and parses quantities kept in thousandths, and words the refusal for a line above
 * kMaxLineQty. Like money, the text is written from its right end, with any sign added last.
 */
#include "core/quantity.h"

#include "core/digits.h"
#include "core/fixed_point.h"
#include "core/i18n.h"

namespace core {

QString fmtQty(qint64 qty, bool weighted) {
    const quint64 q = magnitude(qty);
    quint64 fraction = q % 1000;
    ReverseText text;
    if (weighted) {
        text.number(fraction, 3);
        text.put(u'.');
    } else if (fraction != 0) {
        int width = 3;  // trailing zeros of the three decimals go
        // Trailing zeros are dropped one at a time: 1250 has fraction 250, which becomes 25 at
        // width 2 and gives "1.25"; 5 stays at width 3 and gives "0.005".
        for (; fraction % 10 == 0; fraction /= 10) --width;
        text.number(fraction, width);
        text.put(u'.');
    }
    text.number(q / 1000);
    if (qty < 0) text.put(u'-');
    return text.text();
}

std::optional<qint64> parseQty(QStringView text) {
    const std::optional<QString> t = plainDecimal(text, Comma::Point);
    return t ? parseFixedPoint(*t, 3) : std::nullopt;
}

QString aboveLineQtyLimit() {
    return i18n::trf(QStringLiteral("الكمية أكبر من المسموح ({0})"), {fmtQty(kMaxLineQty)});
}

}  // namespace core
