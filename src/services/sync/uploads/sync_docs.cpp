/*
 * Builds each cloud document from one shop record, mostly by copying fields into the typed struct.
 * The few derived parts are a sale's lines with or without their discount, keyed amount lists, a
 * day's net and profit, and a cut of the recent lines. The two hash functions reduce a value's
 * compact JSON to one 64-bit number, so the sync can spot a changed document by comparing numbers.
 */
#include "services/sync/uploads/sync_docs.h"

#include "data/customer.h"
#include "data/expense.h"
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "mireld/json_writer.h"
#include "services/history/period_report.h"
#include "services/history/shift_summary.h"
#include "services/posting/engine.h"

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

// The recent-sale entry lists at most this many lines and only counts the rest.
constexpr int kRecentLines = 6;
// A detailed day summary lists this many best sellers by quantity.
constexpr int kTopProducts = 5;

// Turns a keyed amount map into (key, amount) pairs in the map's iteration order. Text keys take
// the prefix as they are, and numeric keys are first written in decimal, so hour 9 with prefix "h"
// becomes "h9".
template <typename K>
cloud::Amounts amounts(const FirstSeenMap<K, qint64>& byKey, const QString& prefix = {}) {
    cloud::Amounts out;
    out.reserve(byKey.size());
    for (const auto& [key, amount] : byKey) {
        if constexpr (std::is_same_v<K, QString>) out.append({prefix + key, amount});
        else out.append({prefix + QString::number(key), amount});
    }
    return out;
}

// With withDiscount false the discount is left empty: compactSale keeps it and recentEntry drops
// it.
cloud::LineDoc line(const data::SaleLine& l, bool withDiscount) {
    return cloud::LineDoc{l.name,   l.qty,     l.unitPrice, withDiscount ? std::optional<qint64>(l.discount) : std::nullopt,
                          l.net,    l.weighted};
}

}  // namespace

cloud::SaleDoc SyncDocs::compactSale(const data::Sale& s) {
    // The two empty lists are the payments and the lines, filled below in the sale's own order.
    cloud::SaleDoc doc{s.no,       s.kind,         s.ts,       s.total,      s.tax,       s.cost,    s.invoiceDiscount,
                       s.cashierName, s.customerName, s.status, s.voidReason, s.refSaleNo, s.shiftId, {},     {}};
    for (const data::Payment& p : s.payments) doc.payments.append(cloud::PaymentDoc{p.method, p.amount});
    for (const data::SaleLine& l : s.lines) doc.lines.append(line(l, true));
    return doc;
}

cloud::RecentSaleDoc SyncDocs::recentEntry(const data::Sale& s) {
    cloud::RecentSaleDoc doc{s.id, s.no, s.ts, s.kind, s.total, s.cashierName, {}, 0};
    // A sale of 9 lines shows 6 with more at 3; one of 4 lines shows 4 with more at 0.
    const qsizetype shown = std::min<qsizetype>(s.lines.size(), kRecentLines);
    for (qsizetype i = 0; i < shown; ++i) doc.lines.append(line(s.lines[i], false));
    doc.more = s.lines.size() - shown;
    return doc;
}

cloud::OpenShiftDoc SyncDocs::openShift(const ShiftSummary& sum) {
    const data::Shift& s = sum.shift;
    return cloud::OpenShiftDoc{s.id,           s.cashierName,    s.openedAt,        s.openingCash,
                               sum.expectedCash, sum.salesCount, sum.salesTotal,    sum.returnsTotal,
                               sum.voidsCount,   amounts(sum.byMethod)};
}

cloud::DayDoc SyncDocs::day(const PeriodReport& r, const QString& dayKey, bool withDetail) {
    // Net is sales less returns, and profit is net less tax and cost: sales 1000, returns 100, tax
    // 90 and cost 500 give net 900 and profit 310.
    const qint64 net = r.salesTotal - r.returnsTotal;
    cloud::DayDoc doc{dayKey, r.salesCount, r.salesTotal, r.returnsTotal, net, r.tax, r.cost, net - r.tax - r.cost,
                      r.expenses, r.voidsCount, r.voidsTotal, amounts(r.byMethod), std::nullopt, std::nullopt};
    // Without detail the hours and the best sellers stay nullopt.
    if (withDetail) {
        doc.byHour = amounts(r.byHour, QStringLiteral("h"));
        QList<cloud::TopProductDoc> top;
        for (const ProductStat& best : r.topByQty(kTopProducts)) top.append({best.name, best.qty, best.revenue});
        doc.top = top;
    }
    return doc;
}

bool SyncDocs::dayHadActivity(const PeriodReport& r) {
    // Voids alone do not make a day count.
    return r.salesCount != 0 || r.returnsTotal != 0 || r.expenses != 0;
}

cloud::StockDoc SyncDocs::stockEntry(const data::Product& p, qint64 level) {
    return cloud::StockDoc{p.name, p.barcode, level, p.price, p.cost, p.minStock, p.unit, p.weighted, p.active};
}

cloud::ExpiryDoc SyncDocs::expiryEntry(const ValueMap& batch, const data::Product* product) {
    // A missing product gives the name "—" and a non-weighted entry.
    return cloud::ExpiryDoc{product ? product->name : QStringLiteral("—"), Engine::_n(batch.value(u"qty")),
                            Engine::_n(batch.value(u"exp")), product ? product->weighted : false};
}

cloud::ShiftDoc SyncDocs::shiftEntry(const data::Shift& s) {
    return cloud::ShiftDoc{s.cashierName, s.openedAt, s.closedAt, s.openingCash,
                           s.expectedCash, s.countedCash, s.variance, s.closeNote, s.closedBy};
}

cloud::DebtorDoc SyncDocs::debtor(const data::Customer& c, qint64 balance) {
    return cloud::DebtorDoc{c.name, c.phone, balance, c.creditLimit};
}

cloud::ExpenseDoc SyncDocs::expense(const data::Expense& e) {
    return cloud::ExpenseDoc{e.ts, e.amount, e.category, e.note, e.userName};
}

QString SyncDocs::batchKey(const QString& batchId) {
    QString key = batchId;
    // Each listed character becomes "_" in place, so the length stays the same: "a.b/c" gives
    // "a_b_c".
    for (QChar& c : key) {
        switch (c.unicode()) {
            case '.': case '#': case '$': case '[': case ']': case '/': case ':': c = u'_'; break;
            default: break;
        }
    }
    return key;
}

qint64 SyncDocs::hashOf(const Value& value) {
    // Equal values write the same JSON text and so get the same hash.
    return hashOfJson(mireld::JsonWriter::write(value));
}

qint64 SyncDocs::hashOfJson(const QByteArray& json) {
    quint64 h = 14695981039346656037ULL;
    for (const char b : json) {
        // Each byte is taken unsigned before the xor, so bytes above 0x7F are not sign-extended.
        // The multiply wraps modulo 2^64, and the final cast keeps the bits.
        h ^= quint8(b);
        h *= 1099511628211ULL;
    }
    return qint64(h);
}

}  // namespace services
