#pragma once
// Shared pieces of the decimal text forms of money, quantities and rates.
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace core {

// |v| without overflow, also for the most negative value.
inline quint64 magnitude(qint64 v) {
    return v < 0 ? 0 - quint64(v) : quint64(v);
}

// value in decimal, left-padded with "0" to width characters.
QString zeroPadded(quint64 value, int width);

// Reads ASCII "digits[.digits]" (either side may be empty, a lone "." is not a number) as
// an integer count of 10^-decimals units; fraction digits beyond decimals are cut, not
// rounded. Nothing for any other text, and nothing when the result does not fit in 64 bits.
std::optional<qint64> parseFixedPoint(QStringView text, int decimals);

}  // namespace core
