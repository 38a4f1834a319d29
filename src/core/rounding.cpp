/*
 * Integer rounding and splitting for money, quantities and rates. One template, halfUp, does every
 * rounded division, in 64 or 128 bits. Overflow is handled in three ways. lineAmount, addAmounts
 * and balance checks return nothing. lineGross and allocate throw. The Wide helpers compute in 128
 * bits and leave bounding to heldTo64.
 */
#include "core/rounding.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace core {

namespace {

// Computes the truncated quotient and its remainder, then moves one step away from zero when the
// remainder is at least half the divisor.
template <typename T, typename D = qint64>
T halfUp(T a, D b) {
    if (b <= 0) throw std::invalid_argument("roundHalfUp: divisor must be positive");
    const T q = a / b;
    // The remainder takes the sign of a, since integer division truncates toward zero.
    const T r = a - b * q;
    const T absR = r < 0 ? -r : r;
    // 2|r| < b, written so that it cannot overflow (|r| < b).
    if (absR < b - absR) return q;
    // -7 / 2: q is -3 and r is -1; 1 < 1 fails, so the result is -4, away from zero.
    return a >= 0 ? q + 1 : q - 1;
}

}  // namespace

qint64 roundHalfUp(qint64 a, qint64 b) {
    return halfUp(a, b);
}

Wide roundHalfUpWide(Wide a, qint64 b) {
    return halfUp(a, b);
}

qint64 weightedAverage(qint64 a, qint64 weightA, qint64 b, qint64 weightB) {
    if (weightA < 0 || weightB < 0) throw std::invalid_argument("weightedAverage: a weight is negative");
    // Between a and b, so within 64 bits however large the weights are.
    return qint64(halfUp<Wide, Wide>(Wide(a) * weightA + Wide(b) * weightB, Wide(weightA) + weightB));
}

Wide wideLineAmount(qint64 perUnit, qint64 qty) {
    return halfUp(Wide(perUnit) * qty, 1000);
}

qint64 heldTo64(Wide a) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    // The lower bound is -INT64_MAX rather than INT64_MIN, so negating the result never overflows.
    return a > most ? most : a < -most ? -most : qint64(a);
}

qint64 pointsWorth(qint64 points, qint64 pointValue) {
    return heldTo64(Wide(points) * pointValue);
}

qint64 roundToStep(qint64 amount, qint64 step) {
    if (step <= 1) return amount;
    // 1234 at step 50: roundHalfUp gives 25 (remainder 34 of 50 is past half), so the result is
    // 1250.
    return step * roundHalfUp(amount, step);
}

std::optional<qint64> lineAmount(qint64 perUnit, qint64 qty) {
    qint64 product = 0;
    // The product is checked before dividing, because a wrapped product would round to a plausible
    // but wrong amount.
    if (__builtin_mul_overflow(perUnit, qty, &product)) return std::nullopt;
    return roundHalfUp(product, 1000);
}

qint64 lineGross(qint64 unitPrice, qint64 qty) {
    const std::optional<qint64> amount = lineAmount(unitPrice, qty);
    if (!amount) throw std::overflow_error("lineGross: the amount does not fit in 64 bits");
    return *amount;
}

std::optional<qint64> addAmounts(qint64 a, qint64 b) {
    qint64 sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
    return sum;
}

QList<qint64> allocate(qint64 total, const QList<qint64>& weights) {
    const qsizetype n = weights.size();
    QList<qint64> shares(n, 0);
    qint64 sum = 0;
    for (qint64 w : weights)
        if (__builtin_add_overflow(sum, w, &sum))
            throw std::overflow_error("allocate: the weights' sum does not fit in 64 bits");
    // When n is 0 this returns an empty list. When the weights cancel to 0, every share is 0.
    if (n == 0 || sum == 0) return shares;

    const qint64 absSum = sum < 0 ? -sum : sum;
    QList<qint64> remainders(n, 0);
    qint64 missing = total;
    for (qsizetype i = 0; i < n; ++i) {
        qint64 p = 0;
        if (__builtin_mul_overflow(weights[i], total, &p))
            throw std::overflow_error("allocate: a weight times the total does not fit in 64 bits");
        // Each share starts as its truncated quotient. The remainders kept below decide who gets
        // the units still missing.
        shares[i] = p / sum;
        qint64 r = p % sum;
        // A negative remainder is moved into 0..|sum|, so remainders compare on one scale.
        if (r < 0) r += absSum;
        remainders[i] = r;
        missing -= shares[i];
    }
    if (missing <= 0) return shares;

    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), qsizetype{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype x, qsizetype y) { return remainders[x] > remainders[y]; });
    // Total 100 over weights 1, 1, 1 gives shares of 33 with remainder 1 each and 1 missing. The
    // stable sort keeps ties in order, so the result is 34, 33, 33.
    const qsizetype extra = missing < n ? qsizetype(missing) : n;
    for (qsizetype k = 0; k < extra; ++k) ++shares[order[k]];
    return shares;
}

}  // namespace core
