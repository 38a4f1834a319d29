#pragma once
// services/history/: the shop's history as the month ledgers hold it (month summaries and period
// reports, stock moves, party ledgers, their cache files) and the figures every summary adds up
// alike. Read here; written by the posting engine above.
//
// Period reports, computed on demand from the month ledgers and the main database. A month is
// added up from its summary (month_summaries.h), made from its ledger on first use and brought up
// to date whenever the ledger changed since; only a day cut by the range is read from its sales.
//
// The sales are read month by month, newest month first, and each month's ledger is released
// when read (Db::releaseLedger keeps the current and the three newest months open). A month's
// sales are added up on a worker thread while the next month is read, so a year report holds
// two past months in memory at a time instead of twelve for the rest of the run.
// Categories are those of the catalogue as it stands now: a product moved to another category
// moves its past figures with it, and a product since removed counts as uncategorised. Stock losses are
// matched by their reason in either language and filed under the reason's text in the language of the moment,
// so the same shop shows the same losses in Arabic and in English.
#include "services/history/month_summaries.h"
#include "services/history/period_report.h"

#include <QDateTime>

namespace data {
class Db;
}

namespace services {

class Catalog;

class Reports {
  public:
    Reports(data::Db& db, const Catalog& catalog);

    // Everything of fromMs..toMs (both included). A failing read of a ledger or of the main
    // database reaches the caller; no partial report is returned.
    PeriodReport period(qint64 fromMs, qint64 toMs);

    // Local midnight at the start of the local day of dateTime, in ms since the epoch.
    static qint64 dayStart(const QDateTime& dateTime);

    // The month's summary as its ledger stands now; none when the ledger cannot be stamped.
    std::optional<MonthSummary> summaryOf(const QString& month) { return _summaries.of(month); }

  private:
    data::Db& _db;
    const Catalog& _catalog;
    MonthSummaries _summaries;
};

}  // namespace services
