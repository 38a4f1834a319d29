#include "core/fixed_point.h"

#include <limits>

namespace core {

std::optional<qint64> parseFixedPoint(QStringView text, int decimals) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    qint64 whole = 0;
    qint64 fraction = 0;
    int fractionDigits = 0;
    bool seenPoint = false;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'.') {
            if (seenPoint) return std::nullopt;
            seenPoint = true;
            continue;
        }
        if (u < u'0' || u > u'9') return std::nullopt;
        const int d = u - u'0';
        if (seenPoint) {
            if (fractionDigits < decimals) {
                fraction = fraction * 10 + d;
                ++fractionDigits;
            }
        } else {
            if (whole > (kMax - d) / 10) return std::nullopt;
            whole = whole * 10 + d;
        }
    }
    if (seenPoint && text.size() == 1) return std::nullopt;
    for (; fractionDigits < decimals; ++fractionDigits) fraction *= 10;

    qint64 scale = 1;
    for (int i = 0; i < decimals; ++i) scale *= 10;
    if (whole > (kMax - fraction) / scale) return std::nullopt;
    return whole * scale + fraction;
}

}  // namespace core
