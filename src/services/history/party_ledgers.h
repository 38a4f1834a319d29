#pragma once
// Customer and supplier accounts read across every month: a statement reaches back years.
//
// Each month keeps its account entries beside its ledger ("ledger/<yyyy-MM>.accounts"), a cache
// like the month summaries (ledger_cache_file.h): made from the ledger when it has none that is
// current. An account then reads a few kilobytes a month instead of each month's ledger file. The
// open month's goes stale with every posting that reaches its ledger; it is made again from the
// ledger then open in memory, or from the file it would have been read from anyway.
#include "data/ledger_entry.h"

#include <QList>
#include <QString>
#include <optional>
#include <utility>

namespace data {
class Db;
}

namespace services {

struct LedgerStamp;

// A month's entries of both accounts, each in its ledger's order.
struct MonthAccounts {
    QList<data::LedgerEntry> customers;
    QList<data::LedgerEntry> suppliers;
    bool operator==(const MonthAccounts&) const = default;
};

// The bytes of an accounts file and back; none when the bytes are not a whole file of stamp.
QByteArray encodeMonthAccounts(const LedgerStamp& stamp, const MonthAccounts& accounts);
std::optional<MonthAccounts> decodeMonthAccounts(const QByteArray& bytes, const LedgerStamp& stamp);

class PartyLedgers {
  public:
    explicit PartyLedgers(data::Db& db);

    // The entries of store ("cust_ledger" or "sup_ledger") that name partyId, oldest first
    // (equal times in the order of their months and ledgers). A failing read of a ledger reaches
    // the caller.
    QList<data::LedgerEntry> of(const QString& store, const QString& partyId);

    // The month's entries, from its accounts file while that is current, else from its ledger
    // (then kept beside it).
    MonthAccounts accountsOf(const QString& month);

    QString pathOf(const QString& month) const;

  private:
    MonthAccounts readLedger(const QString& month);

    data::Db& _db;
    QString _dir;
};

}  // namespace services
