#pragma once
// What a time range added up to: sales, returns and voids with their money by payment method,
// cashier, day, hour, product and category, plus tax, discounts, cost of goods, expenses, stock
// losses and the cash variance of the shifts closed in it. Built by Reports::period and never
// changed afterwards. Money is in piasters, quantities in thousandths; "signed" figures add a
// sale and subtract a return.
#include "services/history/first_seen_map.h"

#include <QList>
#include <QString>

namespace services {

// One product's figures over the range.
struct ProductStat {
    QString productId{};
    QString name{};  // from the first line met, that is the newest sale of the range
    qint64 qty = 0;
    qint64 revenue = 0;  // signed sum of the lines' net without tax (added on top or held inside)
    qint64 cost = 0;     // signed sum of the lines' cost
    bool weighted = false;  // sold by weight: its quantity shows in grams' precision

    qint64 profit() const { return revenue - cost; }
    bool operator==(const ProductStat&) const = default;
};

struct PeriodReport {
    qint64 from = 0;  // both ends included, ms
    qint64 to = 0;
    qint64 salesCount = 0;
    qint64 salesTotal = 0;
    qint64 returnsCount = 0;
    qint64 returnsTotal = 0;  // as stored: positive
    qint64 voidsCount = 0;
    qint64 voidsTotal = 0;
    qint64 discount = 0;  // signed
    qint64 tax = 0;       // signed
    qint64 cost = 0;      // signed
    qint64 expenses = 0;
    qint64 items = 0;  // signed pieces (a weighed line counts one)
    qint64 losses = 0;
    qint64 shiftVariance = 0;
    FirstSeenMap<QString, qint64> byMethod;  // cash net of change
    FirstSeenMap<QString, qint64> byCashier;
    FirstSeenMap<QString, qint64> byDay;  // day key
    FirstSeenMap<int, qint64> byHour;     // local hour 0 to 23
    FirstSeenMap<QString, qint64> expensesByCategory;
    FirstSeenMap<QString, qint64> lossesByReason;  // reason in the language of the report
    FirstSeenMap<QString, ProductStat> products;   // by product id
    FirstSeenMap<QString, qint64> byCategory;      // category name -> signed net

    // Sales less returns, tax, cost, expenses and losses, less a negative shift variance (a
    // surplus in the drawer is not counted as profit).
    qint64 netProfit() const;
    // The mean sale, rounded half away from zero; 0 without sales.
    qint64 avgTicket() const;
    // The n products with the largest quantity.
    QList<ProductStat> topByQty(qsizetype n) const;
    // The 10 products with the largest revenue less cost.
    QList<ProductStat> topByProfit() const;
    // Among the products whose revenue is not 0, the 10 with the smallest revenue less cost.
    QList<ProductStat> worstByProfit() const;
};

// Adds the sales figures of older (counts, totals, discount, tax, cost, items, and by method,
// cashier, day and hour) after the newer sales already in into; products, categories, expenses,
// losses and the shift variance are left to the caller. Keys first met in older come after
// into's, so sales added newest first keep their first-seen orders.
void addSalesFigures(PeriodReport& into, const PeriodReport& older);

}  // namespace services
