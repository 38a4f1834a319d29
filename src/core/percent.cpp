#include "core/percent.h"

#include "core/fixed_point.h"

#include <limits>

namespace core {

std::optional<qint64> parsePercent(QStringView text) {
    const std::optional<QString> plain = plainDecimal(text, Comma::Point);
    if (!plain) return std::nullopt;
    const QString& ascii = *plain;
    const qsizetype point = ascii.indexOf(u'.');
    // parseFixedPoint refuses a sign, a second point and anything but digits. Hundredths of a
    // percent are basis points; the digit after them decides the rounding, since what follows
    // it can only move the value within the same half.
    const std::optional<qint64> cut = parseFixedPoint(ascii, 2);
    if (!cut) return std::nullopt;
    const qsizetype third = point + 3;
    const bool up = point >= 0 && third < ascii.size() && ascii.at(third).unicode() >= u'5';
    if (!up) return cut;
    if (*cut == std::numeric_limits<qint64>::max()) return std::nullopt;
    return *cut + 1;
}

QString percentText(qint64 bps) {
    const quint64 m = magnitude(bps);
    QString text = QString::number(m / 100) + u'.';
    const int cents = int(m % 100);
    if (cents % 10 == 0)
        text += QString::number(cents / 10);
    else
        text += QStringLiteral("%1").arg(cents, 2, 10, QLatin1Char('0'));
    return bps < 0 ? u'-' + text : text;
}

}  // namespace core
