#include "services/history/reports.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "core/rounding.h"
#include "core/text_table.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/expense.h"
#include "data/shift.h"
#include "data/stock_move.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/store_names.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace services {

namespace {

using mireld::ValueMap;

// The stock-adjustment reasons that are losses, as their Arabic source texts.
const std::array<QString, 3>& lossReasons() {
    static const std::array<QString, 3> reasons{QStringLiteral("تالف"), QStringLiteral("منتهي الصلاحية"),
                                                QStringLiteral("سرقة/عجز")};
    return reasons;
}

// The loss a stored reason names, in the language of the moment, or an empty text when the
// reason is no loss. A reason is stored as shown when it was recorded: Arabic or English.
QString lossKey(const QString& stored) {
    for (const QString& arabic : lossReasons()) {
        const QString* english = i18n::TextTable::instance().english(arabic);
        if (stored == arabic || (english && stored == *english)) return i18n::tr(arabic);
    }
    return {};
}

// The name of the product's category as the catalogue stands now; uncategorised for a product
// without one or since removed.
const QString& categoryOf(const Catalog& catalog, const QString& productId, const QString& uncategorised) {
    const data::Product* product = catalog.products().find(productId);
    const data::Category* category = product ? catalog.categories().find(product->categoryId) : nullptr;
    return category ? category->name : uncategorised;
}

// The products of a report added up under a number each, in the order they were first met: a
// year of summaries then merges by numbers, and each product is filed under its category once
// instead of once a month.
class ProductSums {
  public:
    // The number of the product, made when it is first met.
    qsizetype numberOf(const QString& id) {
        const auto known = _numbers.constFind(id);
        if (known != _numbers.constEnd()) return *known;
        _sums.push_back(Sum{.id = id});
        return *_numbers.insert(id, qsizetype(_sums.size()) - 1);
    }

    void add(qsizetype number, const QString& id, const QString& name, qint64 qty, qint64 revenue, qint64 cost,
             qint64 net, bool weighted) {
        Sum& into = _sums[std::size_t(number)];
        // The name of the newest line that has one, as a line at a time would keep it.
        if (into.stat.productId.isEmpty() && into.stat.name.isEmpty()) {
            into.stat.productId = id;
            into.stat.name = name;
        }
        into.stat.weighted = into.stat.weighted || weighted;
        into.stat.qty += qty;
        into.stat.revenue += revenue;
        into.stat.cost += cost;
        into.net += net;
    }

    // Into the report, in the order first met: the order of the categories is then the order
    // in which their first product was met, as a line at a time would give it.
    void addTo(PeriodReport& r, const Catalog& catalog) const {
        const QString uncategorised = i18n::tr(QStringLiteral("بدون تصنيف"));
        for (const Sum& sum : _sums) {
            r.products[sum.id] = sum.stat;
            r.byCategory[categoryOf(catalog, sum.id, uncategorised)] += sum.net;
        }
    }

  private:
    struct Sum {
        QString id;
        ProductStat stat{};
        qint64 net = 0;
    };
    QHash<QString, qsizetype> _numbers;
    std::vector<Sum> _sums;
};

// Adds a month of sales after the newer months already added.
void addMonth(PeriodReport& r, const SalesTally& month, ProductSums& products) {
    addSalesFigures(r, month.figures);
    // The products and their nets have the same keys in the same order.
    for (const auto& [id, stat] : month.figures.products)
        products.add(products.numberOf(id), stat.productId, stat.name, stat.qty, stat.revenue, stat.cost,
                     month.netByProduct.value(id), stat.weighted);
}

// Adds a summary's day (or its whole month) after the newer sales already added; numberOf holds
// the report's number of each of the summary's names, found once a month.
void addSummaryDay(PeriodReport& r, const MonthSummary& summary, const DaySales& day,
                   std::vector<qsizetype>& numberOf, ProductSums& products) {
    addSalesFigures(r, day.figures);
    for (const DayProduct& p : day.products) {
        const auto& [id, name] = summary.names[p.name];
        qsizetype& number = numberOf[std::size_t(p.name)];
        if (number < 0) number = products.numberOf(id);
        products.add(number, id, name, p.qty, p.revenue, p.cost, p.net, p.weighted != 0);
    }
}

// Adds the summary's days that lie within from..to after the newer sales already added: all of
// them at once when the range takes every one, which adds each product of the month once.
void addDays(PeriodReport& r, const MonthSummary& summary, qint64 from, qint64 to, ProductSums& products) {
    std::vector<qsizetype> numberOf(std::size_t(summary.names.size()), -1);
    const auto inside = [&](const DaySales& day) { return day.firstTs >= from && day.lastTs <= to; };
    if (!summary.days.isEmpty() && std::all_of(summary.days.begin(), summary.days.end(), inside)) {
        addSummaryDay(r, summary, summary.whole, numberOf, products);
        return;
    }
    for (const DaySales& day : summary.days)
        if (inside(day)) addSummaryDay(r, summary, day, numberOf, products);
}

// Whether each of the summary's days lies wholly inside from..to or wholly outside it: a day cut
// by the range is read from its sales.
bool takesWholeDays(const MonthSummary& summary, qint64 from, qint64 to) {
    return std::all_of(summary.days.begin(), summary.days.end(), [&](const DaySales& day) {
        const bool outside = day.lastTs < from || day.firstTs > to;
        return outside || (day.firstTs >= from && day.lastTs <= to);
    });
}

}  // namespace

qint64 Reports::dayStart(const QDateTime& dateTime) {
    return dateTime.toLocalTime().date().startOfDay().toMSecsSinceEpoch();
}

Reports::Reports(data::Db& db, const Catalog& catalog)
    : _db(db), _catalog(catalog), _summaries(db, catalog.clock()) {}

PeriodReport Reports::period(qint64 fromMs, qint64 toMs) {
    PeriodReport r;
    r.from = fromMs;
    r.to = toMs;
    ProductSums products;

    // Sales newest month first, so every map filled from them follows the sales newest first.
    // Expenses and losses are kept aside and added afterwards in ascending time, as stored.
    // A month's sales are tallied on a worker while the next month is read; one at a time, so
    // no more than two months of records are held. A month whose range takes whole days, as
    // every period the screen offers does, is added up from its summary's days instead.
    const QStringList months = _db.monthsBetween(fromMs, toMs);
    QList<QList<data::Expense>> expenses(months.size());
    QList<QList<data::StockMove>> losses(months.size());
    std::future<SalesTally> tallying;
    for (qsizetype i = months.size() - 1; i >= 0; --i) {
        const auto [monthStart, nextMonth] = monthBounds(months[i]);
        const qint64 from = std::max(fromMs, monthStart);
        const qint64 to = std::min(toMs, nextMonth - 1);
        const std::optional<MonthSummary> summary = _summaries.of(months[i]);
        if (summary && takesWholeDays(*summary, from, to)) {
            if (tallying.valid()) addMonth(r, tallying.get(), products);
            addDays(r, *summary, from, to, products);
            for (const data::Expense& e : summary->expenses)
                if (e.ts >= from && e.ts <= to) expenses[i].append(e);
            for (const data::StockMove& move : summary->adjustments)
                if (move.ts >= from && move.ts <= to) losses[i].append(move);
            _db.releaseLedger(months[i]);
            continue;
        }
        QList<ValueMap> sales = _db.queryRange(stores::kSales, from, to);
        if (tallying.valid()) addMonth(r, tallying.get(), products);
        tallying = std::async(std::launch::async, tallySales, std::move(sales));
        for (const ValueMap& m : _db.queryRange(stores::kExpenses, from, to))
            expenses[i].append(data::Expense::fromMap(m));
        for (const ValueMap& m :
             _db.queryRange(stores::kStockMoves, from, to, isNegativeAdjustment, "\"adjust\""))
            losses[i].append(data::StockMove::fromMap(m));
        _db.releaseLedger(months[i]);
    }
    if (tallying.valid()) addMonth(r, tallying.get(), products);
    products.addTo(r, _catalog);

    for (const QList<data::Expense>& month : std::as_const(expenses))
        for (const data::Expense& e : month) {
            r.expenses += e.amount;
            // A category is stored as it was shown: one recorded in either language is one row.
            r.expensesByCategory[core::expenseCategoryName(e.category)] += e.amount;
        }

    for (const QList<data::StockMove>& month : std::as_const(losses))
        for (const data::StockMove& move : month) {
            const QString reason = lossKey(move.reason);
            if (reason.isEmpty()) continue;
            // Worked out wide: a count an older build let past a line's most, times its cost,
            // passes 64 bits, and wrapped it could turn a theft into a gain.
            const core::Wide loss = -core::wideLineAmount(move.unitCost, move.qty);
            r.losses = core::heldTo64(r.losses + loss);
            qint64& byReason = r.lossesByReason[reason];
            byReason = core::heldTo64(byReason + loss);
        }

    for (const ValueMap& m : data::dbAll(_db.main(), data::st(stores::kShifts))) {
        const data::Shift shift = data::Shift::fromMap(m);
        if (shift.closedAt != 0 && shift.closedAt >= fromMs && shift.closedAt <= toMs)
            r.shiftVariance += shift.variance;
    }
    return r;
}

}  // namespace services
