#pragma once
// The stock moves' list: the newest moves of a window of time, across the month ledgers.
//
// A busy month holds tens of thousands of moves and the list shows the newest few hundred, so
// each month keeps its newest moves beside its ledger ("ledger/<yyyy-MM>.moves"), a cache like
// the accounts files (ledger_cache_file.h): believed only while its ledger is the one it was
// made from, made again from the ledger otherwise. A month whose ledger is open is then read
// from memory, where postings keep it current; a shop's close makes those months' files current
// again (keepOpenMonths), so the next start lists the window without reading a month's ledger.
#include "data/stock_move.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace data {
class Db;
}

namespace services {

struct LedgerStamp;

// How many of a month's newest moves its file keeps (more when moves share the oldest time kept):
// a list of at most this many moves is answered from the files.
inline constexpr qsizetype kKeptMoves = 500;

// A month's newest moves that have a time of their own.
struct MonthMoves {
    QList<data::StockMove> moves;  // newest first; moves of one time in their ledger's order
    bool whole = false;            // the month has no other move with a time
    bool operator==(const MonthMoves&) const = default;
};

// The bytes of a moves file and back; none when the bytes are not a whole file of stamp.
QByteArray encodeMonthMoves(const LedgerStamp& stamp, const MonthMoves& moves);
std::optional<MonthMoves> decodeMonthMoves(const QByteArray& bytes, const LedgerStamp& stamp);

class StockMoves {
  public:
    explicit StockMoves(data::Db& db);

    // The newest limit moves stamped from..to (both included), newest first; moves of one time
    // in the order of their months, then of their ledger. limit below 0: all of them. A failing
    // read of a ledger reaches the caller.
    QList<data::StockMove> newest(qint64 from, qint64 to, qsizetype limit);

    // The month's newest moves, from its file while that is current, else from its ledger (then
    // kept beside it). A failing read of the ledger reaches the caller.
    MonthMoves monthMoves(const QString& month);

    // Makes current the files of the months whose ledgers are open, which postings have left
    // stale: a shop's close, so that its next start reads none of them. Never throws.
    void keepOpenMonths() noexcept;

    QString pathOf(const QString& month) const;

  private:
    MonthMoves readLedger(const QString& month);
    // newest() from every move of the window's months.
    QList<data::StockMove> readWindow(qint64 from, qint64 to, qsizetype limit);

    data::Db& _db;
    QString _dir;
};

}  // namespace services
