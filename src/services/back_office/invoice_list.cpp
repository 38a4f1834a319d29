#include "services/back_office/invoice_list.h"

#include "core/dates.h"
#include "data/db.h"
#include "data/lenient.h"
#include "platform/clock.h"
#include "services/history/month_summary.h"
#include "services/history/reports.h"
#include "services/posting/engine.h"
#include "services/store_names.h"

#include <QDate>
#include <algorithm>
#include <utility>
#include <vector>

namespace services {

namespace {

using mireld::ValueMap;

// The journal's rule for one entry, whichever form it is read in.
void countEntry(InvoiceFigures& f, const QString& status, const QString& kind, qint64 total) {
    ++f.count;
    if (status == u"void") return;
    f.net += kind == u"return" ? -total : total;
}

// A stored entry read as Sale::fromMap reads these three fields: a missing status or kind is
// neither "void" nor "return", a missing total is 0.
void countRecord(InvoiceFigures& f, const ValueMap& record) {
    countEntry(f, data::_s(record.value(u"status")), data::_s(record.value(u"kind")),
               data::_i(record.value(u"total")));
}

// The first and the last moment of a "yyyy-MM" month, in local time.
std::pair<qint64, qint64> monthSpan(const QString& month) {
    const QDate first(month.left(4).toInt(), month.mid(5, 2).toInt(), 1);
    return {first.startOfDay().toMSecsSinceEpoch(), first.addMonths(1).startOfDay().toMSecsSinceEpoch() - 1};
}

// Adds the summary's days that lie within from..to; false (and nothing added) when a day is cut
// by the range, whose entries only the records can tell apart.
bool addWholeDays(InvoiceFigures& f, const MonthSummary& summary, qint64 from, qint64 to) {
    InvoiceFigures days;
    for (const DaySales& day : summary.days) {
        if (day.lastTs < from || day.firstTs > to) continue;
        if (day.firstTs < from || day.lastTs > to) return false;
        const PeriodReport& d = day.figures;
        days.count += d.salesCount + d.returnsCount + d.voidsCount;
        days.net += d.salesTotal - d.returnsTotal;
    }
    f.count += days.count;
    f.net += days.net;
    return true;
}

}  // namespace

void InvoiceFigures::add(const data::Sale& sale) {
    countEntry(*this, sale.status, sale.kind, sale.total);
}

InvoiceList::InvoiceList(Engine& engine, Reports* reports) : _engine(engine), _reports(reports) {}

QList<data::Sale> InvoiceList::all(qint64 from, qint64 to) {
    return _engine.salesBetween(from, to, true);
}

std::unique_ptr<InvoiceReading> InvoiceList::readAll(qint64 from, qint64 to) {
    return std::make_unique<InvoiceReading>(_engine.db(), from, to);
}

QList<data::Sale> InvoiceList::newest(qint64 from, qint64 to, qsizetype count) {
    if (count <= 0) return {};
    // The newest months first, one more at a time, until they hold count entries: the months
    // before them are never read (a ledger file is read whole even to skip its lines).
    data::Db& db = _engine.db();
    const QStringList months = db.monthsBetween(from, to);
    QList<ValueMap> records;
    for (qsizetype i = months.size() - 1; i >= 0; --i) {
        const qint64 since = i == 0 ? from : std::max(from, monthSpan(months[i]).first);
        records = db.queryRangeNewest(stores::kSales, since, to, count);
        if (records.size() >= count) break;
    }
    // The order of all(): by time, newest first, entries of one time in their stored order.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(std::size_t(records.size()));
    for (qsizetype i = 0; i < records.size(); ++i) order.emplace_back(data::_i(records[i].value(u"ts")), i);
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QList<data::Sale> out;
    out.reserve(std::min(count, records.size()));
    for (std::size_t i = 0; i < order.size() && out.size() < count; ++i)
        out.append(data::Sale::fromMap(records[order[i].second]));
    return out;
}

InvoiceFigures InvoiceList::figures(qint64 from, qint64 to) {
    data::Db& db = _engine.db();
    // The open month changes with every sale: its summary would be made again at each read.
    const QString openMonth = core::monthKey(_engine.clock().nowMs());
    InvoiceFigures f;
    for (const QString& month : db.monthsBetween(from, to)) {
        const auto [monthStart, monthEnd] = monthSpan(month);
        const qint64 lo = std::max(from, monthStart);
        const qint64 hi = std::min(to, monthEnd);
        if (_reports && month != openMonth) {
            const std::optional<MonthSummary> summary = _reports->summaryOf(month);
            if (summary && addWholeDays(f, *summary, lo, hi)) {
                db.releaseLedger(month);
                continue;
            }
        }
        for (const ValueMap& record : db.queryRange(stores::kSales, lo, hi)) countRecord(f, record);
        // A long period leaves memory as it found it.
        db.releaseLedger(month);
    }
    return f;
}

}  // namespace services
