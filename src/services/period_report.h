#pragma once
// What a time range added up to: sales, returns and voids with their money by payment method,
// cashier, day, hour, product and category, plus tax, discounts, cost of goods, expenses, stock
// losses and the cash variance of the shifts closed in it. Built by Reports::period and never
// changed afterwards. Money is in piasters, quantities in thousandths; "signed" figures add a
// sale and subtract a return.
#include <QHash>
#include <QList>
#include <QString>
#include <utility>

namespace services {

// A map that keeps its keys in the order they first appeared.
template <typename K, typename V>
class FirstSeenMap {
  public:
    using Entry = std::pair<K, V>;

    // The value of key, made (default value, placed last) when missing.
    V& operator[](const K& key) {
        const auto it = _index.constFind(key);
        if (it != _index.constEnd()) return _entries[*it].second;
        _index.insert(key, _entries.size());
        _entries.append(Entry{key, V{}});
        return _entries.last().second;
    }
    // The value of key, or fallback when missing.
    V value(const K& key, const V& fallback = V{}) const {
        const auto it = _index.constFind(key);
        return it == _index.constEnd() ? fallback : _entries[*it].second;
    }
    bool contains(const K& key) const { return _index.contains(key); }
    qsizetype size() const { return _entries.size(); }
    bool isEmpty() const { return _entries.isEmpty(); }
    QList<K> keys() const {
        QList<K> out;
        out.reserve(_entries.size());
        for (const Entry& e : _entries) out.append(e.first);
        return out;
    }
    const QList<Entry>& entries() const { return _entries; }
    auto begin() const { return _entries.cbegin(); }
    auto end() const { return _entries.cend(); }

  private:
    QList<Entry> _entries;
    QHash<K, qsizetype> _index;
};

// One product's figures over the range.
struct ProductStat {
    QString productId{};
    QString name{};  // from the first line met, that is the newest sale of the range
    qint64 qty = 0;
    qint64 revenue = 0;  // signed sum of the lines' net less their tax
    qint64 cost = 0;     // signed sum of the lines' cost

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

}  // namespace services
