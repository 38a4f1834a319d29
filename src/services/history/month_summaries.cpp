#include "services/history/month_summaries.h"

#include "core/dates.h"
#include "data/db.h"
#include "data/expense.h"
#include "data/stock_move.h"
#include "mireld/json_reader.h"
#include "platform/clock.h"
#include "services/store_names.h"

#include <exception>
#include <set>
#include <utility>

namespace services {

namespace {

// How often the open month's file is written while reports bring its summary up to date.
constexpr qint64 kKeepOpenMonthEveryMs = 15 * 60'000;

// What the lines a ledger gained name: the local days of the sales they put, and whether they
// touch the expenses or the stock adjustments.
struct Touched {
    std::set<QDate> days;
    bool expenses = false;
    bool adjustments = false;
};

// None when only the whole month can tell: a line that cannot be read (an open repairs it), a
// meta line, or a deleted sale, whose day its line does not say.
std::optional<Touched> touchedBy(const QByteArray& appended) {
    Touched touched;
    mireld::JsonReader reader;
    for (qsizetype at = 0; at < appended.size();) {
        qsizetype end = appended.indexOf('\n', at);
        if (end < 0) end = appended.size();
        const QByteArrayView line = QByteArrayView(appended).sliced(at, end - at).trimmed();
        at = end + 1;
        // A record of these stores names its store as written, unless its line escapes
        // something; a meta line names its version. Every other line (most of them: stock
        // moves of sales, cash, pending marks) is passed over unparsed.
        if (line.isEmpty() ||
            (!line.contains("\"sales\"") && !line.contains("\"expenses\"") && !line.contains("\"stock_moves\"") &&
             !line.contains("\"version\"") && !line.contains('\\')))
            continue;
        mireld::Value read;
        try {
            read = reader.read(line);
        } catch (const std::exception&) {
            return std::nullopt;
        }
        if (!read.isMap()) return std::nullopt;
        const mireld::ValueMap& record = read.asMap();
        const mireld::Value* key = record.find(u"key");
        if (key == nullptr || key->isNull()) {
            if (record.contains(u"commit")) continue;  // a commit's header
            return std::nullopt;
        }
        const QString store = record.value(u"store").asText();
        const bool deleted = record.value(u"deleted").asBool();
        const mireld::Value value = record.value(u"value");
        if (store == stores::kSales) {
            if (deleted) return std::nullopt;
            // A range read counts a time that is no integer as 0, as this does.
            const mireld::Value ts = value[u"ts"];
            touched.days.insert(core::localDateTime(ts.isInt() ? ts.asInt() : 0).date());
        } else if (store == stores::kExpenses) {
            touched.expenses = true;
        } else if (store == stores::kStockMoves) {
            touched.adjustments = touched.adjustments || deleted || value[u"type"].asText() == u"adjust";
        }
    }
    return touched;
}

QList<data::Expense> expensesOf(data::Db& db, qint64 from, qint64 to) {
    QList<data::Expense> out;
    for (const mireld::ValueMap& m : db.queryRange(stores::kExpenses, from, to)) out.append(data::Expense::fromMap(m));
    return out;
}

QList<data::StockMove> adjustmentsOf(data::Db& db, qint64 from, qint64 to) {
    QList<data::StockMove> out;
    for (const mireld::ValueMap& m : db.queryRange(stores::kStockMoves, from, to, isNegativeAdjustment, "\"adjust\""))
        out.append(data::StockMove::fromMap(m));
    return out;
}

}  // namespace

MonthSummaries::MonthSummaries(data::Db& db, const platform::Clock& clock)
    : _db(db), _clock(clock), _files(db.fileSystem(), db.dir() + QStringLiteral("/ledger")) {}

std::optional<MonthSummary> MonthSummaries::of(const QString& month) {
    const std::optional<LedgerStamp> stamp = _files.stampOf(month);
    if (!stamp) return std::nullopt;
    const QString openMonth = core::monthKey(_clock.nowMs());
    if (_open && _open->month != openMonth) {  // a month that has closed since
        if (_open->unkept) keepHeld();
        _open.reset();
    }
    const bool open = month == openMonth;

    const bool held = open && _open;
    std::optional<StampedSummary> base = held ? std::optional(_open->kept) : _files.readAny(month);
    if (base && base->stamp == *stamp) {
        if (open && !held) _open = Held{month, *base, false, _clock.nowMs()};
        if (held) keepHeldWhenDue(false);
        return std::move(base->summary);
    }
    std::optional<StampedSummary> now = base ? updated(month, std::move(*base)) : std::nullopt;
    const bool madeWhole = !now;
    if (madeWhole) now = StampedSummary{*stamp, made(month)};
    // Kept only when the ledger read is the ledger stamped: else the next report reads the rest.
    const bool keepable = _files.stampOf(month) == now->stamp;
    if (!open) {
        if (keepable) _files.write(month, now->stamp, now->summary);
        return std::move(now->summary);
    }
    _open = Held{month, *now, keepable, held ? _open->keptAt : 0};
    keepHeldWhenDue(madeWhole);
    return std::move(now->summary);
}

void MonthSummaries::keepHeldWhenDue(bool madeWhole) {
    const qint64 now = _clock.nowMs();
    if (!_open->unkept || (!madeWhole && now - _open->keptAt < kKeepOpenMonthEveryMs)) return;
    keepHeld();
    _open->keptAt = now;
}

MonthSummaries::~MonthSummaries() {
    if (_open && _open->unkept) keepHeld();
}

void MonthSummaries::keepHeld() noexcept {
    _files.write(_open->month, _open->kept.stamp, _open->kept.summary);
    _open->unkept = false;
}

std::optional<StampedSummary> MonthSummaries::updated(const QString& month, StampedSummary base) {
    const std::optional<LedgerGrowth> growth = growthOfLedger(_db.fileSystem(), _files.ledgerOf(month), base.stamp);
    if (!growth) return std::nullopt;
    const std::optional<Touched> touched = touchedBy(growth->appended);
    if (!touched) return std::nullopt;
    const auto [monthStart, nextMonth] = monthBounds(month);
    bool daysChanged = false;
    for (const QDate& day : touched->days) {
        // A sale is kept in the ledger of its own month: one dated otherwise is in no range of it.
        if (day.startOfDay().toMSecsSinceEpoch() < monthStart || day.startOfDay().toMSecsSinceEpoch() >= nextMonth)
            continue;
        retallyDay(base.summary, day);
        daysChanged = true;
    }
    if (daysChanged) base.summary.setWholeFromDays();
    if (touched->expenses) base.summary.expenses = expensesOf(_db, monthStart, nextMonth - 1);
    if (touched->adjustments) base.summary.adjustments = adjustmentsOf(_db, monthStart, nextMonth - 1);
    base.stamp = growth->now;
    return base;
}

void MonthSummaries::retallyDay(MonthSummary& summary, const QDate& day) {
    std::optional<SalesTally> tally;
    qint64 first = 0, last = 0;
    tallyDays(_db.queryRange(stores::kSales, day.startOfDay().toMSecsSinceEpoch(),
                             day.addDays(1).startOfDay().toMSecsSinceEpoch() - 1),
              [&](qint64 firstTs, qint64 lastTs, const SalesTally& sales) {
                  tally = sales;
                  first = firstTs;
                  last = lastTs;
              });
    summary.replaceDay(day, tally, first, last);
}

MonthSummary MonthSummaries::made(const QString& month) {
    const auto [monthStart, nextMonth] = monthBounds(month);
    MonthSummary summary;
    tallyDays(_db.queryRange(stores::kSales, monthStart, nextMonth - 1),
              [&summary](qint64 firstTs, qint64 lastTs, const SalesTally& day) {
                  summary.addDay(firstTs, lastTs, day);
              });
    summary.setWholeFromDays();
    summary.expenses = expensesOf(_db, monthStart, nextMonth - 1);
    summary.adjustments = adjustmentsOf(_db, monthStart, nextMonth - 1);
    return summary;
}

}  // namespace services
