/*
 * Stateless helpers behind the manager's reports. They classify and colour sales, order and filter
 * sale lists, and sum nets. They also merge per-day totals, sort and sum the other report lists,
 * and judge expiry and credit limits. Record fields are read through the lenient asStr, asInt and
 * asMap readers, so a missing field counts as empty or zero instead of failing. A caller fills a
 * DaySums with addDays, then reads it with totalOf, bestDay and dailyAverage.
 */
#include "manager/mgr_reports.h"

#include "core/dates.h"
#include "manager/mgr_values.h"
#include "manager/pay_name.h"

#include <QDateTime>
#include <QSet>
#include <algorithm>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

// The void status is checked first, so a voided return counts as voided, not as a return.
SaleState saleState(const ValueMap& sale) {
    if (asStr(sale.value(u"st")) == u"void") return SaleState::voided;
    if (asStr(sale.value(u"k")) == u"return") return SaleState::ret;
    return SaleState::sale;
}

// The sale case breaks out to the shared return below, which also covers any value outside the
// three enumerators.
QColor saleStateColor(SaleState state) {
    switch (state) {
        case SaleState::voided: return QColor(0x94, 0xA3, 0xB8);
        case SaleState::ret: return QColor(0xDC, 0x26, 0x26);
        case SaleState::sale: break;
    }
    return QColor(0x0F, 0x76, 0x6E);
}

// Stable, so sales with equal ts keep their incoming order; a missing ts reads as 0 and sinks to
// the end.
void sortNewestFirst(QList<SaleRecord>& sales) {
    std::stable_sort(sales.begin(), sales.end(), [](const SaleRecord& a, const SaleRecord& b) {
        return asInt(a.sale.value(u"ts")) > asInt(b.sale.value(u"ts"));
    });
}

// A case-sensitive substring match on the no, cs and cu fields; a blank or whitespace-only query
// hands back the list unchanged.
QList<SaleRecord> shownSales(const QList<SaleRecord>& sales, const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return sales;
    QList<SaleRecord> out;
    for (const SaleRecord& r : sales)
        if (asStr(r.sale.value(u"no")).contains(q) || asStr(r.sale.value(u"cs")).contains(q) ||
            asStr(r.sale.value(u"cu")).contains(q))
            out.append(r);
    return out;
}

// Voided records add nothing and returns subtract their t: a sale of 500, a return of 200 and a
// voided 900 net 300.
qint64 netOf(const QList<SaleRecord>& sales) {
    qint64 net = 0;
    for (const SaleRecord& r : sales) {
        const SaleState s = saleState(r.sale);
        if (s == SaleState::voided) continue;
        const qint64 t = asInt(r.sale.value(u"t"));
        net += asStr(r.sale.value(u"k")) == u"return" ? -t : t;
    }
    return net;
}

// Labels come in the pm map's iteration order, and two methods with the same payName appear once.
QStringList payLabels(const ValueMap& sale) {
    QStringList out;
    for (const auto& e : asMap(sale.value(u"pm"))) {
        const QString label = payName(asStr(asMap(e.value).value(u"m")));
        if (!out.contains(label)) out.append(label);
    }
    return out;
}

// Today is one of the thirty days, so the window starts 29 days back.
QString firstOfThirtyDays(const QDate& today) {
    return today.addDays(-29).toString(QStringLiteral("yyyy-MM-dd"));
}

// operator[] inserts a default entry for an unseen day key, so calling this once per source
// accumulates all sources into the same day entries.
void addDays(DaySums& sums, const ValueMap& days) {
    for (const auto& e : days) {
        const ValueMap d = asMap(e.value);
        DayTotals& t = sums[e.key];
        t.net += asInt(d.value(u"net"));
        t.count += asInt(d.value(u"n"));
        t.gp += asInt(d.value(u"gp"));
        t.x += asInt(d.value(u"x"));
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

// The first day seeds the best even when its net is negative; a later day replaces it only when
// strictly larger, so a tie keeps the earlier day. Empty sums give none.
std::optional<QString> bestDay(const DaySums& sums) {
    std::optional<QString> best;
    qint64 bestNet = 0;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it) {
        if (!best || it->net > bestNet) {
            best = it.key();
            bestNet = it->net;
        }
    }
    return best;
}

// Integer division truncates: nets 100 and 51 over two days average 75.
qint64 dailyAverage(const DaySums& sums) {
    return sums.isEmpty() ? 0 : totalOf(sums).net / sums.size();
}

// Any unrecognised kind, the empty one included, is taken as expenses.
ListKind listKindOf(const QString& kind) {
    if (kind == u"shifts") return ListKind::shifts;
    if (kind == u"debtors") return ListKind::debtors;
    if (kind == u"expiry") return ListKind::expiry;
    return ListKind::expenses;
}

// Each kind sorts stably on one integer field: debtors by b and shifts by o, largest first; expiry
// by e, smallest first; expenses by ts, largest first.
void sortRows(ListKind kind, QList<ListRow>& rows) {
    auto by = [&rows](const char16_t* key, bool descending) {
        const QString k = QString::fromUtf16(key);
        std::stable_sort(rows.begin(), rows.end(), [&k, descending](const ListRow& a, const ListRow& b) {
            const qint64 x = asInt(a.entry.value(k));
            const qint64 y = asInt(b.entry.value(k));
            return descending ? x > y : x < y;
        });
    };
    switch (kind) {
        case ListKind::debtors: by(u"b", true); break;
        case ListKind::expiry: by(u"e", false); break;
        case ListKind::shifts: by(u"o", true); break;
        case ListKind::expenses: by(u"ts", true); break;
    }
}

// Expiry rows are counted; every other kind sums one field, va for shifts, b for debtors and a for
// expenses.
qint64 listSummary(ListKind kind, const QList<ListRow>& rows) {
    if (kind == ListKind::expiry) return rows.size();
    const QString key = kind == ListKind::shifts    ? QStringLiteral("va")
                        : kind == ListKind::debtors ? QStringLiteral("b")
                                                    : QStringLiteral("a");
    qint64 sum = 0;
    for (const ListRow& r : rows) sum += asInt(r.entry.value(key));
    return sum;
}

// The expiry instant is turned into a local calendar date, so the result counts whole days, and it
// is negative once that date has passed.
qint64 daysLeft(const QDate& today, qint64 expiryMs) {
    return today.daysTo(QDateTime::fromMSecsSinceEpoch(expiryMs).date());
}

// A date already past, 0 to 3 days left and more than 3 days left each get their own colour.
QColor expiryColor(qint64 days) {
    if (days < 0) return QColor(0xDC, 0x26, 0x26);
    if (days > 3) return QColor(0x25, 0x63, 0xEB);
    return QColor(0xF5, 0x9E, 0x0B);
}

// A limit of zero or below means no limit; a balance exactly at the limit is not over it.
bool overLimit(qint64 balance, qint64 limit) {
    return limit > 0 && balance > limit;
}

}  // namespace manager
