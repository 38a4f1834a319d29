/*
 * Exact comparisons between a part and its whole, done by cross-multiplying in 128 bits. Only
 * bps() rounds.
 */
#include "core/share.h"

#include "core/rounding.h"

namespace core {

Share Share::of(qint64 off, qint64 sum) {
    if (sum <= 0 || off <= 0) return {};
    return {qMin(off, sum), sum};
}

qint64 Share::bps() const {
    return heldTo64(roundHalfUpWide(Wide(part) * 10000, whole));
}

bool Share::within(qint64 limitBps) const {
    // 100.04 off 1,000.00: 10004 × 10000 = 100,040,000 exceeds 1000 × 100000, so this is not
    // within 10 %.
    return Wide(part) * 10000 <= Wide(limitBps) * whole;
}

bool Share::atMost(const Share& other) const {
    return Wide(part) * other.whole <= Wide(other.part) * whole;
}

}  // namespace core
