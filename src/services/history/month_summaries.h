#pragma once
// Each month's summary as its ledger stands now, for the reports.
//
// A summary whose ledger has only grown since it was made (the postings of the day, a void or a
// return of an old sale, a commit whose summary a crash kept from being written) is brought up to
// date from the lines the ledger gained: only the days those lines name are added up again, and
// the expenses or losses when they name those. A ledger rewritten since (a compaction, a repair),
// a line that cannot be read or a sale deleted makes the summary again from the whole month.
//
// The open month's summary is held in memory as well, so today's report reads no file but the
// ledger's last bytes. Every other summary brought up to date is kept in its file for the next
// start; the open month's, which each posting changes, is kept when made whole, at most every
// quarter of an hour by the clock, and when the shop closes: a report right after a sale writes
// no file, and a crash leaves a file that the next start brings up to date from the ledger.
#include "services/history/month_summary.h"

#include <optional>

namespace data {
class Db;
}
namespace platform {
class Clock;
}

namespace services {

class MonthSummaries {
  public:
    MonthSummaries(data::Db& db, const platform::Clock& clock);
    // Keeps the open month's summary in its file when it changed since it was kept.
    ~MonthSummaries();
    MonthSummaries(const MonthSummaries&) = delete;
    MonthSummaries& operator=(const MonthSummaries&) = delete;

    // The month's summary as its ledger stands now; none when the ledger cannot be stamped
    // (then the month is read from its sales). A failing read of the ledger reaches the caller.
    std::optional<MonthSummary> of(const QString& month);

  private:
    // The summary brought up to date from what its ledger gained; none when it cannot be.
    std::optional<StampedSummary> updated(const QString& month, StampedSummary base);
    MonthSummary made(const QString& month);
    // The sales of the local day, added up, into the summary.
    void retallyDay(MonthSummary& summary, const QDate& day);
    // Writes the held month's summary in its file: when it was just made whole (which is worth
    // keeping at once) or last written a quarter of an hour ago.
    void keepHeldWhenDue(bool madeWhole);
    void keepHeld() noexcept;

    data::Db& _db;
    const platform::Clock& _clock;
    MonthSummaryFiles _files;
    struct Held {
        QString month;
        StampedSummary kept;
        bool unkept = false;  // changed since its file was written
        qint64 keptAt = 0;    // by the clock
    };
    std::optional<Held> _open;
};

}  // namespace services
