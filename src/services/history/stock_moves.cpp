#include "services/history/stock_moves.h"

#include "data/db.h"
#include "data/lenient.h"
#include "mireld/value.h"
#include "services/history/ledger_cache_file.h"
#include "services/store_names.h"

#include <QDataStream>
#include <QDebug>
#include <algorithm>
#include <exception>
#include <utility>

namespace services {

using data::StockMove;
using mireld::ValueMap;

namespace {

// Bump when the layout changes: a file of another version is made again.
constexpr quint32 kMovesMagic = 0x544d5631;  // "TMV1"
constexpr quint32 kMovesVersion = 1;

// A move's time and its place in a list: newest first, then in the list's order.
using TimedPlace = std::pair<qint64, qsizetype>;
bool newestPlaceFirst(const TimedPlace& a, const TimedPlace& b) {
    return a.first != b.first ? a.first > b.first : a.second < b.second;
}

}  // namespace

QByteArray encodeMonthMoves(const LedgerStamp& stamp, const MonthMoves& moves) {
    return cacheFileBytes(kMovesMagic, kMovesVersion, stamp, [&](QDataStream& out) {
        out << moves.whole << qint32(moves.moves.size());
        for (const StockMove& m : moves.moves)
            out << m.id << m.ts << m.productId << m.productName << m.type << m.qty << m.unitCost << m.ref << m.reason
                << m.userName;
    });
}

std::optional<MonthMoves> decodeMonthMoves(const QByteArray& bytes, const LedgerStamp& stamp) {
    MonthMoves moves;
    const bool read = readCacheFileBytes(bytes, kMovesMagic, kMovesVersion, stamp, [&](QDataStream& in) {
        qint32 n = 0;
        in >> moves.whole >> n;
        if (n < 0) return false;
        for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
            StockMove m;
            in >> m.id >> m.ts >> m.productId >> m.productName >> m.type >> m.qty >> m.unitCost >> m.ref >> m.reason >>
                m.userName;
            moves.moves.append(std::move(m));
        }
        return true;
    });
    if (!read) return std::nullopt;
    return moves;
}

StockMoves::StockMoves(data::Db& db) : _db(db), _dir(db.dir() + QStringLiteral("/ledger")) {}

QString StockMoves::pathOf(const QString& month) const {
    return _dir + u'/' + month + QStringLiteral(".moves");
}

MonthMoves StockMoves::readLedger(const QString& month) {
    const QList<ValueMap> records = _db.queryMonth(month, stores::kStockMoves);
    _db.releaseLedger(month);
    // Only moves with a time of their own: a window read from its files starts after time 0, which
    // a move without one counts as.
    QList<TimedPlace> order;
    order.reserve(records.size());
    for (qsizetype i = 0; i < records.size(); ++i)
        if (const mireld::Value* ts = records[i].find(u"ts"); ts != nullptr && ts->isInt()) order.append({ts->asInt(), i});
    qsizetype kept = std::min(kKeptMoves, order.size());
    std::partial_sort(order.begin(), order.begin() + kept, order.end(), newestPlaceFirst);
    if (kept > 0 && kept < order.size()) {
        // Every move of the oldest time kept is kept too, so that each move left out is older
        // than all the file holds.
        const qint64 oldest = order[kept - 1].first;
        const auto ties = std::partition(order.begin() + kept, order.end(), [&](const TimedPlace& p) { return p.first == oldest; });
        std::sort(order.begin() + kept, ties, newestPlaceFirst);
        kept = ties - order.begin();
    }
    MonthMoves made{.moves = {}, .whole = kept == order.size()};
    made.moves.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i) made.moves.append(StockMove::fromMap(records[order[i].second]));
    return made;
}

MonthMoves StockMoves::monthMoves(const QString& month) {
    return cachedOrMade<MonthMoves>(_db.fileSystem(), _dir + u'/' + month + QStringLiteral(".db"), pathOf(month),
                                    decodeMonthMoves, encodeMonthMoves, [&] { return readLedger(month); });
}

QList<StockMove> StockMoves::newest(qint64 from, qint64 to, qsizetype limit) {
    if (limit == 0) return {};
    // A window from time 0 on holds the moves without a time of their own, which the files leave out.
    if (limit < 0 || limit > kKeptMoves || from <= 0) return readWindow(from, to, limit);
    struct Candidate {
        qint64 ts;
        qsizetype month;
        qsizetype place;
    };
    const QStringList months = _db.monthsBetween(from, to);
    QList<MonthMoves> kept;
    QList<Candidate> candidates;
    for (qsizetype m = 0; m < months.size(); ++m) {
        kept.append(monthMoves(months[m]));
        const QList<StockMove>& moves = kept.last().moves;
        qsizetype inWindow = 0;
        for (qsizetype i = 0; i < moves.size(); ++i) {
            if (moves[i].ts < from || moves[i].ts > to) continue;
            candidates.append({moves[i].ts, m, i});
            ++inWindow;
        }
        // A move the file leaves out is older than every move it keeps: the file answers when it
        // holds the whole month, the window's limit newest, or every move since from.
        if (!kept.last().whole && inWindow < limit && from < moves.last().ts) return readWindow(from, to, limit);
    }
    // Moves of one time are listed as a read of the whole window lists them: older month first.
    const auto before = [](const Candidate& a, const Candidate& b) {
        if (a.ts != b.ts) return a.ts > b.ts;
        return a.month != b.month ? a.month < b.month : a.place < b.place;
    };
    const qsizetype shown = std::min(limit, candidates.size());
    std::partial_sort(candidates.begin(), candidates.begin() + shown, candidates.end(), before);
    QList<StockMove> out;
    out.reserve(shown);
    for (qsizetype i = 0; i < shown; ++i) out.append(kept[candidates[i].month].moves[candidates[i].place]);
    return out;
}

QList<StockMove> StockMoves::readWindow(qint64 from, qint64 to, qsizetype limit) {
    // Only the newest are read, then ordered by time, and only the kept ones decoded.
    const QList<ValueMap> maps = _db.queryRangeNewest(stores::kStockMoves, from, to, limit);
    QList<TimedPlace> order;
    order.reserve(maps.size());
    for (qsizetype i = 0; i < maps.size(); ++i) order.append({data::_i(maps[i].value(u"ts")), i});
    const qsizetype kept = limit < 0 ? order.size() : std::min<qsizetype>(limit, order.size());
    std::partial_sort(order.begin(), order.begin() + kept, order.end(), newestPlaceFirst);
    QList<StockMove> out;
    out.reserve(kept);
    for (qsizetype i = 0; i < kept; ++i) out.append(StockMove::fromMap(maps[order[i].second]));
    return out;
}

void StockMoves::keepOpenMonths() noexcept {
    try {
        for (const QString& month : _db.months())
            if (_db.ledgerIsOpen(month)) (void)monthMoves(month);
    } catch (const std::exception& e) {
        qWarning().noquote() << "stock moves not kept beside the open ledgers -" << e.what();
    }
}

}  // namespace services
