#include "core/digits.h"

#include <limits>

namespace core {

QString toWesternDigits(QStringView text) {
    QString out(text.size(), Qt::Uninitialized);
    QChar* dst = out.data();
    // All digits sit in the Basic Multilingual Plane, so surrogate halves pass unchanged.
    for (QChar c : text) {
        const int d = easternDigitValue(c.unicode());
        *dst++ = d >= 0 ? QChar(u'0' + d) : c;
    }
    return out;
}

std::optional<qint64> parseWhole(QStringView text) {
    const QString t = toWesternDigits(text.trimmed());
    const bool negative = t.startsWith(u'-');
    const QStringView digits = QStringView(t).mid(negative ? 1 : 0);
    if (digits.isEmpty()) return std::nullopt;
    // Built negative, so that the most negative number reads too.
    qint64 value = 0;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9') return std::nullopt;
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_sub_overflow(value, c.unicode() - u'0', &value))
            return std::nullopt;
    }
    if (negative) return value;
    if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
    return -value;
}

}  // namespace core
