#include "core/percent.h"

#include "core/digits.h"
#include "core/fixed_point.h"

#include <limits>

namespace core {

std::optional<qint64> parsePercent(QStringView text) {
    const QString plain = toWesternDigits(text.trimmed());
    if (plain.isEmpty()) return std::nullopt;
    QString ascii;
    ascii.reserve(plain.size());
    int point = -1;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        char16_t c = plain.at(i).unicode();
        if (c == u',' || c == u'\u066B') c = u'.';
        if (c == u'.') {
            if (point >= 0) return std::nullopt;
            point = int(i);
        } else if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        ascii.append(QChar(c));
    }
    // Hundredths of a percent are basis points; the digit after them decides the rounding,
    // since what follows it can only move the value within the same half.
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
