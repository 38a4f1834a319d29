#include "core/rounding.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>

namespace core {

qint64 roundHalfUp(qint64 a, qint64 b) {
    if (b <= 0) throw std::invalid_argument("roundHalfUp: divisor must be positive");
    const qint64 q = a / b;
    const qint64 r = a - b * q;
    const qint64 absR = r < 0 ? -r : r;
    // 2|r| < b, written so that it cannot overflow (|r| < b).
    if (absR < b - absR) return q;
    return a >= 0 ? q + 1 : q - 1;
}

qint64 roundToStep(qint64 amount, qint64 step) {
    if (step <= 1) return amount;
    return step * roundHalfUp(amount, step);
}

qint64 lineGross(qint64 unitPrice, qint64 qty) {
    return roundHalfUp(unitPrice * qty, 1000);
}

QList<qint64> allocate(qint64 total, const QList<qint64>& weights) {
    const qsizetype n = weights.size();
    QList<qint64> shares(n, 0);
    const qint64 sum = std::accumulate(weights.begin(), weights.end(), qint64{0});
    if (n == 0 || sum == 0) return shares;

    const qint64 absSum = sum < 0 ? -sum : sum;
    QList<qint64> remainders(n, 0);
    qint64 missing = total;
    for (qsizetype i = 0; i < n; ++i) {
        const qint64 p = weights[i] * total;
        shares[i] = p / sum;
        qint64 r = p % sum;
        if (r < 0) r += absSum;
        remainders[i] = r;
        missing -= shares[i];
    }
    if (missing <= 0) return shares;

    QList<qsizetype> order(n);
    std::iota(order.begin(), order.end(), qsizetype{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype x, qsizetype y) { return remainders[x] > remainders[y]; });
    const qsizetype extra = missing < n ? qsizetype(missing) : n;
    for (qsizetype k = 0; k < extra; ++k) ++shares[order[k]];
    return shares;
}

}  // namespace core
