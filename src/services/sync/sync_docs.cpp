/*
 * Turns sales, shifts, day reports, products, expiring batches, customers and expenses into the
 * compact maps, with one- or two-letter keys, that the cloud uploads carry. It also hashes them,
 * so an unchanged document can be recognised. Each builder reads only its arguments. Repeated
 * items (payments, lines, top products) go out as maps keyed by a letter and their index, not as
 * lists.
 */
#include "services/sync/sync_docs.h"

#include "data/customer.h"
#include "data/expense.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "mireld/json_writer.h"
#include "services/engine.h"
#include "services/period_report.h"
#include "services/shift_summary.h"

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

constexpr int kRecentLines = 6;
constexpr int kTopProducts = 5;

// Per-key totals as a map, in the map's iteration order; number keys become their decimal text
// after the prefix, so hour 9 with prefix "h" is "h9".
template <typename K>
ValueMap amounts(const FirstSeenMap<K, qint64>& byKey, const QString& prefix = {}) {
    ValueMap out;
    out.reserve(byKey.size());
    for (const auto& [key, amount] : byKey) {
        if constexpr (std::is_same_v<K, QString>) out.insert(prefix + key, amount);
        else out.insert(prefix + QString::number(key), amount);
    }
    return out;
}

ValueMap line(const data::SaleLine& l, bool withDiscount) {
    ValueMap m{{"n", l.name}, {"q", l.qty}, {"p", l.unitPrice}};
    // The discount is written for a full sale only; a recent entry leaves it out.
    if (withDiscount) m.insert(QStringLiteral("d"), l.discount);
    m.insert(QStringLiteral("nt"), l.net);
    m.insert(QStringLiteral("w"), l.weighted);
    return m;
}

}  // namespace

ValueMap SyncDocs::compactSale(const data::Sale& s) {
    ValueMap payments;
    // Payments and lines become p0, p1… and l0, l1…, in their order in the sale.
    for (qsizetype i = 0; i < s.payments.size(); ++i)
        payments.insert(QStringLiteral("p") + QString::number(i),
                        ValueMap{{"m", s.payments[i].method}, {"a", s.payments[i].amount}});
    ValueMap lines;
    for (qsizetype i = 0; i < s.lines.size(); ++i)
        lines.insert(QStringLiteral("l") + QString::number(i), line(s.lines[i], true));
    return ValueMap{{"no", s.no},           {"k", s.kind},         {"ts", s.ts},
                    {"t", s.total},         {"tx", s.tax},         {"c", s.cost},
                    {"d", s.invoiceDiscount}, {"cs", s.cashierName}, {"cu", s.customerName},
                    {"st", s.status},       {"vr", s.voidReason},  {"ref", s.refSaleNo},
                    {"sh", s.shiftId},      {"pm", payments},      {"l", lines}};
}

ValueMap SyncDocs::recentEntry(const data::Sale& s) {
    ValueMap lines;
    // At most six lines are shown and "more" counts the rest, so a sale of 9 lines gives l0 to l5
    // and more 3.
    const qsizetype shown = std::min<qsizetype>(s.lines.size(), kRecentLines);
    for (qsizetype i = 0; i < shown; ++i) lines.insert(QStringLiteral("l") + QString::number(i), line(s.lines[i], false));
    return ValueMap{{"i", s.id},     {"no", s.no},           {"ts", s.ts}, {"k", s.kind},
                    {"t", s.total},  {"cs", s.cashierName},  {"l", lines},
                    {"more", qint64(s.lines.size() - shown)}};
}

ValueMap SyncDocs::openShift(const ShiftSummary& sum) {
    const data::Shift& s = sum.shift;
    return ValueMap{{"id", s.id},
                    {"c", s.cashierName},
                    {"o", s.openedAt},
                    {"oc", s.openingCash},
                    {"ec", sum.expectedCash},
                    {"n", sum.salesCount},
                    {"s", sum.salesTotal},
                    {"r", sum.returnsTotal},
                    {"v", sum.voidsCount},
                    {"bm", amounts(sum.byMethod)}};
}

ValueMap SyncDocs::day(const PeriodReport& r, const QString& dayKey, bool withDetail) {
    // Gross profit is net less tax and cost: sales 1000, returns 100, tax 90 and cost 500 give net
    // 900 and gp 310.
    const qint64 net = r.salesTotal - r.returnsTotal;
    ValueMap m{{"d", dayKey},
               {"n", r.salesCount},
               {"s", r.salesTotal},
               {"r", r.returnsTotal},
               {"net", net},
               {"tax", r.tax},
               {"cost", r.cost},
               {"gp", net - r.tax - r.cost},
               {"x", r.expenses},
               {"v", r.voidsCount},
               {"vt", r.voidsTotal},
               {"bm", amounts(r.byMethod)}};
    // The detail (sales by hour, the five best products by quantity) goes only into documents that
    // ask for it.
    if (withDetail) {
        m.insert(QStringLiteral("bh"), amounts(r.byHour, QStringLiteral("h")));
        ValueMap top;
        const QList<ProductStat> best = r.topByQty(kTopProducts);
        for (qsizetype i = 0; i < best.size(); ++i)
            top.insert(QStringLiteral("t") + QString::number(i),
                       ValueMap{{"n", best[i].name}, {"q", best[i].qty}, {"r", best[i].revenue}});
        m.insert(QStringLiteral("top"), top);
    }
    return m;
}

bool SyncDocs::dayHadActivity(const PeriodReport& r) {
    // Only the sales count, the returns total and the expenses decide; voids alone do not.
    return r.salesCount != 0 || r.returnsTotal != 0 || r.expenses != 0;
}

ValueMap SyncDocs::stockEntry(const data::Product& p, qint64 level) {
    return ValueMap{{"n", p.name}, {"b", p.barcode},  {"q", level},      {"p", p.price}, {"c", p.cost},
                    {"m", p.minStock}, {"u", p.unit}, {"w", p.weighted}, {"a", p.active}};
}

ValueMap SyncDocs::expiryEntry(const ValueMap& batch, const data::Product* product) {
    // A batch whose product is not found is shown under a dash, as not weighted.
    return ValueMap{{"n", product ? product->name : QStringLiteral("—")},
                    {"q", Engine::_n(batch.value(u"qty"))},
                    {"e", Engine::_n(batch.value(u"exp"))},
                    {"w", product ? product->weighted : false}};
}

ValueMap SyncDocs::shiftEntry(const data::Shift& s) {
    return ValueMap{{"c", s.cashierName}, {"o", s.openedAt},      {"x", s.closedAt},
                    {"oc", s.openingCash}, {"ec", s.expectedCash}, {"cc", s.countedCash},
                    {"va", s.variance},    {"nt", s.closeNote},    {"by", s.closedBy}};
}

ValueMap SyncDocs::debtor(const data::Customer& c, qint64 balance) {
    return ValueMap{{"n", c.name}, {"ph", c.phone}, {"b", balance}, {"l", c.creditLimit}};
}

ValueMap SyncDocs::expense(const data::Expense& e) {
    return ValueMap{{"ts", e.ts}, {"a", e.amount}, {"c", e.category}, {"nt", e.note}, {"u", e.userName}};
}

QString SyncDocs::batchKey(const QString& batchId) {
    QString key = batchId;
    // Each of . # $ [ ] / : becomes an underscore, so "a.b/c" gives "a_b_c"; ids that differ only
    // in those characters get the same key.
    for (QChar& c : key) {
        switch (c.unicode()) {
            case '.': case '#': case '$': case '[': case ']': case '/': case ':': c = u'_'; break;
            default: break;
        }
    }
    return key;
}

qint64 SyncDocs::hashOf(const Value& value) {
    // The hash is of the written JSON text: the same bytes always give the same hash.
    return hashOfJson(mireld::JsonWriter::write(value));
}

qint64 SyncDocs::hashOfJson(const QByteArray& json) {
    // Each byte is xored into the state, which is then multiplied by the constant, wrapping modulo
    // 2^64; the result is the same 64 bits read as signed.
    quint64 h = 14695981039346656037ULL;
    for (const char b : json) {
        h ^= quint8(b);
        h *= 1099511628211ULL;
    }
    return qint64(h);
}

}  // namespace services
