/*
 * Derives the period figures from the sums a PeriodReport already holds: net profit, the mean
 * ticket and three product rankings, all built by one sort-and-cut helper.
 */
#include "services/period_report.h"

#include "core/rounding.h"

#include <algorithm>

namespace services {

namespace {

// The products sorted by less (ties keep their first-seen order), the first n of them.
template <typename Keep, typename Less>
QList<ProductStat> sortedStats(const FirstSeenMap<QString, ProductStat>& products, qsizetype n, Keep keep,
                               Less less) {
    QList<ProductStat> out;
    for (const auto& [id, stat] : products)
        if (keep(stat)) out.append(stat);
    // A stable sort keeps products with equal keys in the order they were first met.
    std::stable_sort(out.begin(), out.end(), less);
    // A negative n keeps every product, but topByQty clamps n to 0 first, so there a negative n
    // returns an empty list.
    if (n >= 0 && out.size() > n) out.resize(n);
    return out;
}

}  // namespace

qint64 PeriodReport::netProfit() const {
    // Only a shortage counts: a variance of -500 lowers profit by 500, while +300 adds nothing.
    const qint64 variance = shiftVariance < 0 ? shiftVariance : 0;
    return salesTotal - returnsTotal - tax - cost - expenses - losses + variance;
}

qint64 PeriodReport::avgTicket() const {
    // With no sales it returns 0 instead of dividing by zero.
    return salesCount == 0 ? 0 : core::roundHalfUp(salesTotal, salesCount);
}

QList<ProductStat> PeriodReport::topByQty(qsizetype n) const {
    return sortedStats(
        products, std::max<qsizetype>(n, 0), [](const ProductStat&) { return true; },
        [](const ProductStat& a, const ProductStat& b) { return a.qty > b.qty; });
}

QList<ProductStat> PeriodReport::topByProfit() const {
    return sortedStats(
        products, 10, [](const ProductStat&) { return true; },
        [](const ProductStat& a, const ProductStat& b) { return a.profit() > b.profit(); });
}

QList<ProductStat> PeriodReport::worstByProfit() const {
    return sortedStats(
        products, 10, [](const ProductStat& s) { return s.revenue != 0; },
        [](const ProductStat& a, const ProductStat& b) { return a.profit() < b.profit(); });
}

}  // namespace services
