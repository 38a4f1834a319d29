/*
 * Keeps each month's customer and supplier account entries in a cache file beside that month's
 * ledger, and reads a party's statement across every month. accountsOf hands cachedOrMade the
 * ledger path, the accounts path and this file's encode and decode. The file's bytes are used when
 * decodeMonthAccounts accepts them for the given stamp; otherwise readLedger builds the entries
 * from the ledger. of goes through accountsOf for each month, keeps the entries naming the party
 * and puts them in time order.
 */
#include "services/history/party_ledgers.h"

#include "data/db.h"
#include "services/history/ledger_cache_file.h"
#include "services/store_names.h"

#include <QDataStream>
#include <QIODevice>
#include <algorithm>

namespace services {

namespace {

// Bump when the layout changes: a file of another version is made again.
constexpr quint32 kAccountsMagic = 0x54414331;  // "TAC1"
constexpr quint32 kAccountsVersion = 1;

// The count comes first, then each entry's fields in a fixed order that readEntries must read back
// identically.
void writeEntries(QDataStream& out, const QList<data::LedgerEntry>& entries) {
    out << qint32(entries.size());
    for (const data::LedgerEntry& e : entries)
        out << e.id << e.ts << e.partyId << e.partyName << e.kind << e.amount << e.ref << e.note;
}

// Appends to entries without clearing them. A negative count, or any failed read, gives false, so
// a damaged or cut-off file is rejected as a whole.
bool readEntries(QDataStream& in, QList<data::LedgerEntry>& entries) {
    qint32 n = 0;
    in >> n;
    if (n < 0) return false;
    // Checking the status each turn stops a damaged count from running the loop once per claimed
    // entry after the bytes have run out.
    for (qint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
        data::LedgerEntry e;
        in >> e.id >> e.ts >> e.partyId >> e.partyName >> e.kind >> e.amount >> e.ref >> e.note;
        entries.append(std::move(e));
    }
    return in.status() == QDataStream::Ok;
}

QList<data::LedgerEntry> entriesOf(const QList<mireld::ValueMap>& records) {
    QList<data::LedgerEntry> out;
    out.reserve(records.size());
    for (const mireld::ValueMap& record : records) out.append(data::LedgerEntry::fromMap(record));
    return out;
}

}  // namespace

QByteArray encodeMonthAccounts(const LedgerStamp& stamp, const MonthAccounts& accounts) {
    return cacheFileBytes(kAccountsMagic, kAccountsVersion, stamp, [&](QDataStream& out) {
        // Customers are written before suppliers; decodeMonthAccounts reads them in that same
        // order.
        writeEntries(out, accounts.customers);
        writeEntries(out, accounts.suppliers);
    });
}

std::optional<MonthAccounts> decodeMonthAccounts(const QByteArray& bytes, const LedgerStamp& stamp) {
    MonthAccounts accounts;
    const bool read = readCacheFileBytes(bytes, kAccountsMagic, kAccountsVersion, stamp, [&](QDataStream& in) {
        return readEntries(in, accounts.customers) && readEntries(in, accounts.suppliers);
    });
    // Entries read before a failure are dropped: a file is used whole or not at all.
    if (!read) return std::nullopt;
    return accounts;
}

PartyLedgers::PartyLedgers(data::Db& db) : _db(db), _dir(db.dir() + QStringLiteral("/ledger")) {}

QString PartyLedgers::pathOf(const QString& month) const {
    return _dir + u'/' + month + QStringLiteral(".accounts");
}

MonthAccounts PartyLedgers::readLedger(const QString& month) {
    // Every entry names its party: only those lines of the file are parsed.
    MonthAccounts made{entriesOf(_db.queryMonth(month, stores::kCustLedger, {}, "\"partyId\"")),
                       entriesOf(_db.queryMonth(month, stores::kSupLedger, {}, "\"partyId\""))};
    // Released only after both stores are read, since both queries go through the same month's
    // ledger.
    _db.releaseLedger(month);
    return made;
}

MonthAccounts PartyLedgers::accountsOf(const QString& month) {
    // The accounts file is checked against the month's ledger file "<month>.db" and made again
    // from readLedger when it does not decode.
    return cachedOrMade<MonthAccounts>(_db.fileSystem(), _dir + u'/' + month + QStringLiteral(".db"), pathOf(month),
                                       decodeMonthAccounts, encodeMonthAccounts, [&] { return readLedger(month); });
}

QList<data::LedgerEntry> PartyLedgers::of(const QString& store, const QString& partyId) {
    const bool customers = store == stores::kCustLedger;
    QList<data::LedgerEntry> out;
    for (const QString& month : _db.months()) {
        const MonthAccounts accounts = accountsOf(month);
        for (const data::LedgerEntry& e : customers ? accounts.customers : accounts.suppliers)
            if (e.partyId == partyId) out.append(e);
    }
    // A stable sort keeps entries with equal times in the order of their months and ledgers. For
    // example, two entries at the same ts from consecutive months stay oldest month first.
    std::stable_sort(out.begin(), out.end(),
                     [](const data::LedgerEntry& a, const data::LedgerEntry& b) { return a.ts < b.ts; });
    return out;
}

}  // namespace services
