#include "services/reports.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/rounding.h"
#include "core/text_table.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/expense.h"
#include "data/lenient.h"
#include "data/sale.h"
#include "data/shift.h"
#include "data/stock_move.h"
#include "mireld/mireld_database.h"
#include "services/catalog.h"
#include "services/sale_tally.h"
#include "services/store_names.h"

#include <QDate>
#include <algorithm>
#include <array>
#include <future>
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

// Local midnight of the first day of a "yyyy-MM" month, and of the month after it.
std::pair<qint64, qint64> monthBounds(const QString& month) {
    const QDate first(month.left(4).toInt(), month.mid(5, 2).toInt(), 1);
    return {first.startOfDay().toMSecsSinceEpoch(), first.addMonths(1).startOfDay().toMSecsSinceEpoch()};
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

// Whether the sale's tax was added on top of its lines' nets (prices excluding tax) rather than
// held inside them. The sale says so itself, whatever the setting is today: its total less its
// rounding is then the nets plus the tax, else the nets alone.
bool taxAddedOnTop(const data::Sale& sale) {
    if (sale.tax == 0) return false;
    qint64 nets = 0;
    for (const data::SaleLine& line : sale.lines) nets += line.net;
    return sale.total - sale.rounding == nets + sale.tax;
}

// One month's sales tallied apart, on a worker while the main thread reads the next month.
// Every figure is a sum, so adding the months newest first into the report gives what adding
// the sales newest first one by one gives, first-seen orders included. Categories are left to
// the main thread (the catalogue is its own): the month keeps each product's signed net.
struct MonthSales {
    PeriodReport figures;
    FirstSeenMap<QString, qint64> netByProduct;
};

void addSale(MonthSales& month, const data::Sale& sale) {
    PeriodReport& r = month.figures;
    const qint64 sign = tallySale(r, sale);
    if (sign == 0) return;
    const bool taxOnTop = taxAddedOnTop(sale);

    const QDateTime local = core::localDateTime(sale.ts);
    r.byDay[core::dayKey(local)] += sign * sale.total;
    r.byHour[local.time().hour()] += sign * sale.total;
    r.byCashier[sale.cashierName] += sign * sale.total;

    for (const data::SaleLine& line : sale.lines) {
        ProductStat& stat = r.products[line.productId];
        if (stat.productId.isEmpty() && stat.name.isEmpty()) {
            stat.productId = line.productId;
            stat.name = line.name;
        }
        stat.weighted = stat.weighted || line.weighted;
        stat.qty += sign * line.qty;
        stat.revenue += sign * (taxOnTop ? line.net : line.net - line.tax);
        stat.cost += sign * core::roundHalfUp(line.qty * line.unitCost, 1000);
        month.netByProduct[line.productId] += sign * line.net;
    }
}

// The month's sales newest first; among equal times the later record first. Each record is
// let go once added, so the month's records shrink while the next month's are read.
MonthSales tallyMonth(QList<ValueMap> records) {
    // Sorted as (time, position) pairs, and each sale read only when its turn comes: a month
    // of sales is never held decoded all at once.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(std::size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) order.emplace_back(data::_i(records[i].value(u"ts")), i);
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first > b.first : a.second > b.second;
    });
    MonthSales month;
    for (const auto& [ts, i] : order) {
        addSale(month, data::Sale::fromMap(std::as_const(records)[i]));
        records[i] = ValueMap();
    }
    return month;
}

template <typename K, typename V>
void addEach(FirstSeenMap<K, V>& into, const FirstSeenMap<K, V>& from) {
    for (const auto& [key, value] : from) into[key] += value;
}

// Adds a month of sales after the newer months already added.
void addMonth(PeriodReport& r, const MonthSales& month, CategoryNames& categories) {
    const PeriodReport& m = month.figures;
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
    for (const auto& [id, stat] : m.products) {
        ProductStat& into = r.products[id];
        // The name of the newest line that has one, as a line at a time would keep it.
        if (into.productId.isEmpty() && into.name.isEmpty()) {
            into.productId = stat.productId;
            into.name = stat.name;
        }
        into.weighted = into.weighted || stat.weighted;
        into.qty += stat.qty;
        into.revenue += stat.revenue;
        into.cost += stat.cost;
    }
    // In the products' first-seen order, which is the order their categories were first met.
    for (const auto& [id, net] : month.netByProduct) r.byCategory[categories.of(id)] += net;
}

bool isNegativeAdjustment(const ValueMap& m) {
    return data::_s(m.value(u"type")) == u"adjust" && data::_i(m.value(u"qty")) < 0;
}

}  // namespace

qint64 Reports::dayStart(const QDateTime& dateTime) {
    return dateTime.toLocalTime().date().startOfDay().toMSecsSinceEpoch();
}

PeriodReport Reports::period(qint64 fromMs, qint64 toMs) {
    PeriodReport r;
    r.from = fromMs;
    r.to = toMs;
    CategoryNames categories(_catalog);

    // Sales newest month first, so every map filled from them follows the sales newest first.
    // Expenses and losses are kept aside and added afterwards in ascending time, as stored.
    // A month's sales are tallied on a worker while the next month is read; one at a time, so
    // no more than two months of records are held.
    const QStringList months = _db.monthsBetween(fromMs, toMs);
    QList<QList<data::Expense>> expenses(months.size());
    QList<QList<data::StockMove>> losses(months.size());
    std::future<MonthSales> tallying;
    for (qsizetype i = months.size() - 1; i >= 0; --i) {
        const auto [monthStart, nextMonth] = monthBounds(months[i]);
        const qint64 from = std::max(fromMs, monthStart);
        const qint64 to = std::min(toMs, nextMonth - 1);
        QList<ValueMap> sales = _db.queryRange(stores::kSales, from, to);
        if (tallying.valid()) addMonth(r, tallying.get(), categories);
        tallying = std::async(std::launch::async, tallyMonth, std::move(sales));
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
