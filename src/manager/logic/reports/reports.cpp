/*
 * Holds the pure arithmetic behind the manager's read-only pages. Sales are classified, sorted
 * newest first, filtered by a query and netted. Each computer's day summaries are merged into
 * DaySums keyed by day, from which the totals, best day and daily average are read. ListRow
 * entries are parsed on demand into the document of their kind, and the kind decides both the sort
 * key and what the list summary adds up. The remaining helpers give the days left until expiry,
 * their colour band and the credit-limit test.
 */
#include "manager/logic/reports/reports.h"

#include "core/dates.h"
#include "manager/logic/hub/login_names.h"
#include "manager/logic/reports/pay_name.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

SaleState saleState(const cloud::SaleDoc& sale) {
    // Void is checked first, so a voided return counts as voided and is left out of netOf.
    if (sale.isVoid()) return SaleState::voided;
    if (sale.isReturn()) return SaleState::ret;
    return SaleState::sale;
}

QColor saleStateColor(SaleState state) {
    switch (state) {
        case SaleState::voided: return QColor(0x94, 0xA3, 0xB8);
        case SaleState::ret: return QColor(0xDC, 0x26, 0x26);
        // A plain sale breaks out of the switch and takes the colour returned after it.
        case SaleState::sale: break;
    }
    return QColor(0x0F, 0x76, 0x6E);
}

void sortNewestFirst(QList<SaleRecord>& sales) {
    // The sort is stable, so sales with equal ts keep their incoming order.
    std::stable_sort(sales.begin(), sales.end(), [](const SaleRecord& a, const SaleRecord& b) {
        return a.sale.ts > b.sale.ts;
    });
}

QList<SaleRecord> shownSales(const QList<SaleRecord>& sales, const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return sales;
    QList<SaleRecord> out;
    for (const SaleRecord& r : sales)
        if (r.sale.no.contains(q) || r.sale.cashier.contains(q) || r.sale.customer.contains(q))
            out.append(r);
    return out;
}

qint64 netOf(const QList<SaleRecord>& sales) {
    qint64 net = 0;
    for (const SaleRecord& r : sales) {
        const SaleState s = saleState(r.sale);
        if (s == SaleState::voided) continue;
        // For example, a sale of 100, a return of 30 and a voided 50 give 70.
        net += r.sale.isReturn() ? -r.sale.total : r.sale.total;
    }
    return net;
}

QStringList payLabels(const cloud::SaleDoc& sale) {
    QStringList out;
    for (const cloud::PaymentDoc& p : sale.payments) {
        const QString label = payName(p.method);
        // Deduplication happens after mapping to labels, so two keys that share a label show only
        // once.
        if (!out.contains(label)) out.append(label);
    }
    return out;
}

QString firstOfThirtyDays(const QDate& today) {
    // Going back 29 days makes today the 30th day of the range.
    return today.addDays(-29).toString(QStringLiteral("yyyy-MM-dd"));
}

void addDays(DaySums& sums, const ValueMap& days) {
    for (const auto& e : days) {
        const cloud::DayDoc d = cloud::DayDoc::fromMap(asMap(e.value));
        // sums[e.key] inserts a zeroed entry for a new day, so the same day from several computers
        // adds into one entry.
        DayTotals& t = sums[e.key];
        t.net += d.net;
        t.count += d.salesCount;
        t.gp += d.grossProfit;
        t.x += d.expenses;
    }
}

DayTotals totalOf(const DaySums& sums) {
    DayTotals all;
    for (const DayTotals& t : sums) {
        all.net += t.net;
        all.count += t.count;
        all.gp += t.gp;
        all.x += t.x;
    }
    return all;
}

std::optional<QString> bestDay(const DaySums& sums) {
    std::optional<QString> best;
    qint64 bestNet = 0;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        // The !best test takes the first day whatever its net, even a negative one. The strict >
        // then keeps the earliest of equal days, because QMap iterates days in key order.
        if (!best || it->net > bestNet) {
            best = it.key();
            bestNet = it->net;
        }
    }
    return best;
}

qint64 dailyAverage(const DaySums& sums) {
    // Integer division truncates, so 10 over 3 days gives 3.
    return sums.isEmpty() ? 0 : totalOf(sums).net / sums.size();
}

ListKind listKindOf(const QString& kind) {
    if (kind == u"shifts") return ListKind::shifts;
    if (kind == u"debtors") return ListKind::debtors;
    if (kind == u"expiry") return ListKind::expiry;
    // Any unknown string, including an empty one, falls through to expenses.
    return ListKind::expenses;
}

namespace {

// The value a list sorts by, and the one its summary adds up.
qint64 sortKey(ListKind kind, const ListRow& r) {
    switch (kind) {
        case ListKind::debtors: return r.debtor().balance;
        case ListKind::expiry: return r.expiry().expiresAt;
        case ListKind::shifts: return r.shift().openedAt;
        case ListKind::expenses: break;
    }
    return r.expense().ts;
}

qint64 summed(ListKind kind, const ListRow& r) {
    switch (kind) {
        case ListKind::shifts: return r.shift().variance;
        case ListKind::debtors: return r.debtor().balance;
        // Each expiry row counts as 1, so the summary is a row count.
        case ListKind::expiry: return 1;
        case ListKind::expenses: break;
    }
    // The expenses kind breaks out of the switch and sums each amount.
    return r.expense().amount;
}

}  // namespace

void sortRows(ListKind kind, QList<ListRow>& rows) {
    // Debtors by balance, shifts and expenses newest first; batches soonest first.
    const bool descending = kind != ListKind::expiry;
    QList<std::pair<qint64, ListRow>> keyed;
    keyed.reserve(rows.size());
    // Each key is computed once per row instead of inside every comparison. The rows are moved
    // into the pairs and moved back after sorting, and the stable sort keeps equal keys in their
    // incoming order.
    for (ListRow& r : rows) keyed.append({sortKey(kind, r), std::move(r)});
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& a, const auto& b) {
        return descending ? a.first > b.first : a.first < b.first;
    });
    rows.clear();
    for (auto& [key, r] : keyed) rows.append(std::move(r));
}

qint64 listSummary(ListKind kind, const QList<ListRow>& rows) {
    qint64 sum = 0;
    for (const ListRow& r : rows) sum += summed(kind, r);
    return sum;
}

qint64 daysLeft(const QDate& today, qint64 expiryMs) {
    // The expiry instant is converted to a local date before counting, so only calendar days
    // matter. It returns 0 on the expiry day and a negative number once it has passed.
    return today.daysTo(QDateTime::fromMSecsSinceEpoch(expiryMs).date());
}

QColor expiryColor(qint64 days) {
    // There are three bands: past (below 0), 0 to 3 days, and more than 3 days.
    if (days < 0) return QColor(0xDC, 0x26, 0x26);
    if (days > 3) return QColor(0x25, 0x63, 0xEB);
    return QColor(0xF5, 0x9E, 0x0B);
}

bool overLimit(qint64 balance, qint64 limit) {
    // A limit of 0 or below never counts as exceeded.
    return limit > 0 && balance > limit;
}

}  // namespace manager
