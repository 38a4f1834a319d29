// An account reaches back years: each month is read from the entries kept beside its ledger.
// What an account shows must be what its ledgers hold entry by entry,
// and a kept file that no longer matches its ledger (a late posting, a void of an old credit
// sale, a commit whose reading never came) or that is damaged or gone must never be believed.
#include "services/history/party_ledgers.h"

#include "data/db.h"
#include "data/db_helpers.h"
#include "data/ledger_entry.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/file_system.h"
#include "services/history/ledger_cache_file.h"
#include "services/store_names.h"

#include "ledger_cache_harms.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

using namespace Qt::Literals::StringLiterals;

namespace {

using data::LedgerEntry;
using services::PartyLedgers;

qint64 entryMs(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

class PartyLedgersTest : public ::testing::Test {
  protected:
    void SetUp() override { open(); }
    void TearDown() override { close(); }

    void open() { _db = data::Db::openAt(_tmp.path() + u"/data"_s, mireld::databaseFactoryIo()); }
    void close() {
        if (_db && _db->main().isOpen()) _db->close();
        _db.reset();
    }

    QString accountsPath(const QString& month) const {
        return _tmp.path() + u"/data/ledger/"_s + month + u".accounts"_s;
    }
    bool accountsAreCurrent(const QString& month) const {
        const auto stamp = services::stampOfLedger(platform::FileSystem::standard(),
                                                   _tmp.path() + u"/data/ledger/"_s + month + u".db"_s);
        QFile f(accountsPath(month));
        return stamp && f.open(QIODevice::ReadOnly) && services::decodeMonthAccounts(f.readAll(), *stamp);
    }

    // An entry written as the engine writes it, into the ledger of the month of ledgerAt (its own
    // time unless told: a void of an old sale is written into the sale's month at today's time).
    void entry(const QString& store, const QString& party, const char* at, qint64 amount, const char* ledgerAt = nullptr) {
        const LedgerEntry e{.id = u"e"_s + QString::number(++_n),
                            .ts = entryMs(at),
                            .partyId = party,
                            .partyName = u"name of "_s + party,
                            .kind = amount > 0 ? u"sale_credit"_s : u"payment"_s,
                            .amount = amount,
                            .ref = u"INV-"_s + QString::number(_n),
                            .note = _n % 3 == 0 ? u"ملاحظة"_s : QString()};
        data::dbPut(*_db->ledgerAtMs(entryMs(ledgerAt ? ledgerAt : at)), data::st(store), e.id, e.toMap());
    }

    // Three months (March and April closed, May open) of two customers and a supplier, with two
    // entries at the same time in different months' ledgers.
    void fillSpring() {
        const char* days[] = {"2026-03-01T09:00:00", "2026-03-15T12:00:00", "2026-03-31T23:59:59.999",
                              "2026-04-01T00:00:00", "2026-04-10T16:00:00", "2026-05-02T10:00:00",
                              "2026-05-20T19:00:00"};
        int i = 0;
        for (const char* day : days) {
            entry(services::stores::kCustLedger, u"c1"_s, day, 1000 + i);
            if (i % 2 == 0) entry(services::stores::kCustLedger, u"c2"_s, day, -500 - i);
            entry(services::stores::kSupLedger, u"s1"_s, day, 7000 + i);
            ++i;
        }
        // A void of an old credit sale, written into March's ledger at April's time.
        entry(services::stores::kCustLedger, u"c1"_s, "2026-04-01T00:00:00", -1000, "2026-03-31T23:00:00");
    }

    // The account read entry by entry from every ledger, as it was read before months kept theirs.
    QList<LedgerEntry> entryByEntry(const QString& store, const QString& party) {
        QList<LedgerEntry> out;
        for (const mireld::ValueMap& m : _db->queryAllMonths(store, [&](const mireld::ValueMap& r) {
                 return r.value(u"partyId").asText() == party;
             }))
            out.append(LedgerEntry::fromMap(m));
        std::stable_sort(out.begin(), out.end(), [](const LedgerEntry& a, const LedgerEntry& b) { return a.ts < b.ts; });
        return out;
    }

    void expectEveryAccountAsEntryByEntry() {
        for (const auto& [store, party] : {std::pair{services::stores::kCustLedger, u"c1"_s}, std::pair{services::stores::kCustLedger, u"c2"_s},
                                           std::pair{services::stores::kSupLedger, u"s1"_s}, std::pair{services::stores::kCustLedger, u"s1"_s},
                                           std::pair{services::stores::kCustLedger, u"nobody"_s}}) {
            SCOPED_TRACE((store + u' ' + party).toStdString());
            EXPECT_EQ(PartyLedgers(*_db).of(store, party), entryByEntry(store, party));
        }
    }

    QTemporaryDir _tmp;
    std::unique_ptr<data::Db> _db;
    int _n = 0;
};

TEST_F(PartyLedgersTest, EveryAccountReadsAsItsEntriesOneByOne) {
    fillSpring();
    // Made from the ledgers, then read back from the kept files, then after a restart.
    for (const char* pass : {"made", "kept", "after a restart"}) {
        SCOPED_TRACE(pass);
        if (std::string(pass) == "after a restart") close(), open();
        expectEveryAccountAsEntryByEntry();
    }
    EXPECT_EQ(PartyLedgers(*_db).of(services::stores::kCustLedger, u"c1"_s).size(), 8);
    EXPECT_TRUE(accountsAreCurrent(u"2026-03"_s));
    EXPECT_TRUE(accountsAreCurrent(u"2026-04"_s));
    EXPECT_TRUE(accountsAreCurrent(u"2026-05"_s));
    // An entry posted into the open month shows at once, its ledger open or not.
    entry(services::stores::kCustLedger, u"c2"_s, "2026-05-20T19:30:00", 250);
    expectEveryAccountAsEntryByEntry();
    close(), open();
    entry(services::stores::kCustLedger, u"c2"_s, "2026-05-20T19:35:00", 150);
    close(), open();
    expectEveryAccountAsEntryByEntry();
    EXPECT_TRUE(accountsAreCurrent(u"2026-05"_s));
}

// A kept file is believed only while its ledger is the one it was made from.
TEST_F(PartyLedgersTest, AnAccountsFileGoesStaleWhenItsLedgerChanges) {
    fillSpring();
    expectEveryAccountAsEntryByEntry();
    const QList<LedgerEntry> before = PartyLedgers(*_db).of(services::stores::kCustLedger, u"c2"_s);

    // A late posting into a closed month, then a void of an old credit sale written into it.
    entry(services::stores::kCustLedger, u"c2"_s, "2026-03-20T10:00:00", 700);
    entry(services::stores::kCustLedger, u"c2"_s, "2026-05-20T19:40:00", -700, "2026-03-20T10:00:00");
    expectEveryAccountAsEntryByEntry();
    EXPECT_EQ(PartyLedgers(*_db).of(services::stores::kCustLedger, u"c2"_s).size(), before.size() + 2);

    // A commit that no reading followed: the program stops after the ledger took the posting,
    // with the month's file as it was before (even one written back over a newer one).
    const QByteArray stale = [&] {
        QFile f(accountsPath(u"2026-04"_s));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_FALSE(stale.isEmpty());
    entry(services::stores::kSupLedger, u"s1"_s, "2026-04-30T22:00:00", -3000);
    close();
    {
        QFile f(accountsPath(u"2026-04"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(stale);
    }
    open();
    expectEveryAccountAsEntryByEntry();
    EXPECT_TRUE(accountsAreCurrent(u"2026-04"_s));
}

// A kept file that is gone, cut short or damaged is made again from the ledger, which loses nothing.
TEST_F(PartyLedgersTest, ADamagedOrDeletedAccountsFileIsMadeAgain) {
    fillSpring();
    expectEveryAccountAsEntryByEntry();
    cachetest::afterEachHarm(
        accountsPath(u"2026-04"_s), [] { return services::encodeMonthAccounts(services::LedgerStamp{.length = 12345, .tail = 1}, {}); },
        [&] {
            expectEveryAccountAsEntryByEntry();
            EXPECT_TRUE(accountsAreCurrent(u"2026-04"_s));
        });
}

}  // namespace
