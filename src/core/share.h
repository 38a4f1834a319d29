#pragma once
// A part of a whole kept exact: a discount's share of the sum it comes off. A limit in basis
// points is compared with the share itself, never with its rounded words, so it holds to the
// piaster: 100.04 off 1,000.00 is past 10 %, though it reads 10 %.
#include <QtGlobal>

namespace core {

struct Share {
    qint64 part = 0;   // 0..whole
    qint64 whole = 1;  // above 0

    // off of sum, never above the whole; nothing when either is 0 or less.
    static Share of(qint64 off, qint64 sum);
    // In basis points rounded half up: its words, never its comparisons.
    qint64 bps() const;
    // Whether it is no more than limitBps, exactly (worked out wide).
    bool within(qint64 limitBps) const;
    // Whether it is no more than other, exactly (worked out wide).
    bool atMost(const Share& other) const;
};

}  // namespace core
