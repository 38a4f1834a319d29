#include "core/quantity.h"

#include "core/digits.h"
#include "core/fixed_point.h"

namespace core {

QString fmtQty(qint64 qty, bool weighted) {
    const quint64 q = magnitude(qty);
    QString text = QString::number(q / 1000);
    const quint64 fraction = q % 1000;
    if (weighted) {
        text += u'.' + zeroPadded(fraction, 3);
    } else if (fraction != 0) {
        QString decimals = zeroPadded(fraction, 3);
        while (decimals.endsWith(u'0')) decimals.chop(1);
        text += u'.' + decimals;
    }
    return qty < 0 ? u'-' + text : text;
}

std::optional<qint64> parseQty(QStringView text) {
    QString t = toWesternDigits(text).trimmed();
    t.replace(u',', u'.');
    t.replace(QChar(0x066B), u'.');  // Arabic decimal separator
    if (t.isEmpty()) return std::nullopt;
    return parseFixedPoint(t, 3);
}

}  // namespace core
