/*
 * Combines and ranks the figures of period reports. addSalesFigures merges an older report's sales
 * figures into a newer one, key by key, so first-seen orders hold. netProfit and avgTicket derive
 * single figures. The three product lists each call sortedStats, which filters the products and
 * puts only the first n in order, breaking ties by first-seen position.
 */
#include "services/history/period_report.h"

#include "core/rounding.h"

#include <algorithm>
#include <vector>

namespace services {

namespace {

// The first n products in the order of less, ties in their first-seen order. A year holds tens
// of thousands of products and a list shows ten: only those are put in order.
template <typename Keep, typename Less>
QList<ProductStat> sortedStats(const FirstSeenMap<QString, ProductStat>& products, qsizetype n, Keep keep,
                               Less less) {
    // The pointers point into products, which stays unchanged while they are in use.
    std::vector<std::pair<const ProductStat*, qsizetype>> kept;  // with its first-seen position
    qsizetype seen = 0;
    for (const auto& [id, stat] : products) {
        if (keep(stat)) kept.emplace_back(&stat, seen);
        ++seen;
    }
    // n is clamped to 0..kept.size(); for example, n = 10 with 4 kept products orders all 4.
    const auto first = kept.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(kept.size()), std::max<qsizetype>(n, 0));
    // partial_sort is not stable, so ties fall back to first-seen position; this gives the same
    // list on every run.
    std::partial_sort(kept.begin(), first, kept.end(), [&less](const auto& a, const auto& b) {
        if (less(*a.first, *b.first)) return true;
        if (less(*b.first, *a.first)) return false;
        return a.second < b.second;
    });
    QList<ProductStat> out;
    out.reserve(first - kept.begin());
    for (auto it = kept.begin(); it != first; ++it) out.append(*it->first);
    return out;
}

// into[key] adds a key it lacks at the end, so keys met only in from come after into's own keys.
template <typename K, typename V>
void addEach(FirstSeenMap<K, V>& into, const FirstSeenMap<K, V>& from) {
    for (const auto& [key, value] : from) into[key] += value;
}

}  // namespace

void addSalesFigures(PeriodReport& into, const PeriodReport& older) {
    into.salesCount += older.salesCount;
    into.salesTotal += older.salesTotal;
    into.returnsCount += older.returnsCount;
    into.returnsTotal += older.returnsTotal;
    into.voidsCount += older.voidsCount;
    into.voidsTotal += older.voidsTotal;
    into.discount += older.discount;
    into.tax += older.tax;
    into.cost += older.cost;
    into.items += older.items;
    addEach(into.byMethod, older.byMethod);
    addEach(into.byCashier, older.byCashier);
    addEach(into.byDay, older.byDay);
    addEach(into.byHour, older.byHour);
}

qint64 PeriodReport::netProfit() const {
    // Only a shortage counts: a variance of -500 takes 500 off the profit, while +300 adds
    // nothing.
    const qint64 variance = shiftVariance < 0 ? shiftVariance : 0;
    // Wide: a loss held at the most 64 bits hold still leaves a profit that does not wrap.
    return core::heldTo64(core::Wide(salesTotal) - returnsTotal - tax - cost - expenses - losses + variance);
}

qint64 PeriodReport::avgTicket() const {
    // For example, a salesTotal of 1001 over 2 sales gives 501.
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
    // Products with revenue 0, such as one whose returns cancel its sales, are dropped before
    // ranking.
    return sortedStats(
        products, 10, [](const ProductStat& s) { return s.revenue != 0; },
        [](const ProductStat& a, const ProductStat& b) { return a.profit() < b.profit(); });
}

}  // namespace services
