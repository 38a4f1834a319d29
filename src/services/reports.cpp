#include "services/reports.h"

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
#include "services/catalog.h"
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

// Category names of products as the catalogue stands now, looked up once per product.
class CategoryNames {
  public:
    explicit CategoryNames(const Catalog& catalog) : _catalog(catalog) {}

    const QString& of(const QString& productId) {
        const auto it = _byProduct.constFind(productId);
        if (it != _byProduct.constEnd()) return *it;
        return *_byProduct.insert(productId, lookUp(productId));
    }

  private:
    QString lookUp(const QString& productId) const {
        const data::Product* product = _catalog.products().find(productId);
        const data::Category* category = product ? _catalog.categories().find(product->categoryId) : nullptr;
        return category ? category->name : i18n::tr(QStringLiteral("بدون تصنيف"));
    }

    const Catalog& _catalog;
    QHash<QString, QString> _byProduct;
};

template <typename K, typename V>
void addEach(FirstSeenMap<K, V>& into, const FirstSeenMap<K, V>& from) {
    for (const auto& [key, value] : from) into[key] += value;
}

// Adds the figures of sales but their products after the newer sales already added.
void addTotals(PeriodReport& r, const PeriodReport& m) {
    r.salesCount += m.salesCount;
    r.salesTotal += m.salesTotal;
    r.returnsCount += m.returnsCount;
    r.returnsTotal += m.returnsTotal;
    r.voidsCount += m.voidsCount;
    r.voidsTotal += m.voidsTotal;
    r.discount += m.discount;
    r.tax += m.tax;
    r.cost += m.cost;
    r.items += m.items;
    addEach(r.byMethod, m.byMethod);
    addEach(r.byCashier, m.byCashier);
    addEach(r.byDay, m.byDay);
    addEach(r.byHour, m.byHour);
}

void addProduct(PeriodReport& r, const QString& id, const QString& name, qint64 qty, qint64 revenue,
                qint64 cost, bool weighted) {
    ProductStat& into = r.products[id];
    // The name of the newest line that has one, as a line at a time would keep it.
    if (into.productId.isEmpty() && into.name.isEmpty()) {
        into.productId = id;
        into.name = name;
    }
    into.weighted = into.weighted || weighted;
    into.qty += qty;
    into.revenue += revenue;
    into.cost += cost;
}

// Adds a month of sales after the newer months already added.
void addMonth(PeriodReport& r, const SalesTally& month, CategoryNames& categories) {
    addTotals(r, month.figures);
    for (const auto& [id, stat] : month.figures.products)
        addProduct(r, stat.productId, stat.name, stat.qty, stat.revenue, stat.cost, stat.weighted);
    // In the products' first-seen order, which is the order their categories were first met.
    for (const auto& [id, net] : month.netByProduct) r.byCategory[categories.of(id)] += net;
}

// Adds a summary's day (or its whole month) after the newer sales already added.
void addSummaryDay(PeriodReport& r, const MonthSummary& summary, const DaySales& day,
                 std::vector<std::optional<QString>>& categoryOf, CategoryNames& categories) {
    addTotals(r, day.figures);
    for (const DayProduct& p : day.products) {
        const auto& [id, name] = summary.names[p.name];
        addProduct(r, id, name, p.qty, p.revenue, p.cost, p.weighted != 0);
    }
    for (const DayProduct& p : day.products) {
        std::optional<QString>& category = categoryOf[std::size_t(p.name)];
        if (!category) category = categories.of(summary.names[p.name].first);
        r.byCategory[*category] += p.net;
    }
}

// Adds the summary's days that lie within from..to after the newer sales already added: all of
// them at once when the range takes every one, which adds each product of the month once.
void addDays(PeriodReport& r, const MonthSummary& summary, qint64 from, qint64 to,
             CategoryNames& categories) {
    // A product's category is looked up once a month, not once a day.
    std::vector<std::optional<QString>> categoryOf(std::size_t(summary.names.size()));
    const auto inside = [&](const DaySales& day) { return day.firstTs >= from && day.lastTs <= to; };
    if (!summary.days.isEmpty() && std::all_of(summary.days.begin(), summary.days.end(), inside)) {
        addSummaryDay(r, summary, summary.whole, categoryOf, categories);
        return;
    }
    for (const DaySales& day : summary.days)
        if (inside(day)) addSummaryDay(r, summary, day, categoryOf, categories);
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
    CategoryNames categories(_catalog);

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
            if (tallying.valid()) addMonth(r, tallying.get(), categories);
            addDays(r, *summary, from, to, categories);
            for (const data::Expense& e : summary->expenses)
                if (e.ts >= from && e.ts <= to) expenses[i].append(e);
            for (const data::StockMove& move : summary->adjustments)
                if (move.ts >= from && move.ts <= to) losses[i].append(move);
            _db.releaseLedger(months[i]);
            continue;
        }
        QList<ValueMap> sales = _db.queryRange(stores::kSales, from, to);
        if (tallying.valid()) addMonth(r, tallying.get(), categories);
        tallying = std::async(std::launch::async, tallySales, std::move(sales));
        for (const ValueMap& m : _db.queryRange(stores::kExpenses, from, to))
            expenses[i].append(data::Expense::fromMap(m));
        for (const ValueMap& m :
             _db.queryRange(stores::kStockMoves, from, to, isNegativeAdjustment, "\"adjust\""))
            losses[i].append(data::StockMove::fromMap(m));
        _db.releaseLedger(months[i]);
    }
    if (tallying.valid()) addMonth(r, tallying.get(), categories);

    for (const QList<data::Expense>& month : std::as_const(expenses))
        for (const data::Expense& e : month) {
            r.expenses += e.amount;
            r.expensesByCategory[e.category] += e.amount;
        }

    for (const QList<data::StockMove>& month : std::as_const(losses))
        for (const data::StockMove& move : month) {
            const QString reason = lossKey(move.reason);
            if (reason.isEmpty()) continue;
            const qint64 loss = core::roundHalfUp(-move.qty * move.unitCost, 1000);
            r.losses += loss;
            r.lossesByReason[reason] += loss;
        }

    for (const ValueMap& m : data::dbAll(_db.main(), data::st(stores::kShifts))) {
        const data::Shift shift = data::Shift::fromMap(m);
        if (shift.closedAt != 0 && shift.closedAt >= fromMs && shift.closedAt <= toMs)
            r.shiftVariance += shift.variance;
    }
    return r;
}

}  // namespace services
