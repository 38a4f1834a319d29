/*
 * Tests data::Db over a data folder: opening and its layout, settings, store helpers, month
 * ledgers with their cache, release and scans, range queries across months, the journal, wipes and
 * close. The fixture pins the clock to 09:07 on 5 March 2026 in Cairo and sends every file
 * operation through a FaultInjectingFileSystem, so faults can be set per operation or path, and
 * _factory.openedDatabase shows whether a ledger file was loaded. Many tests write with one Db,
 * close it and open another over the same folder, so the next reads come from the files rather
 * than from open ledgers.
 */
#include "data/db.h"

#include "core/dates.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/errors.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <sys/stat.h>

#include "data_test_support.h"
#include "held_file_read.h"

namespace {

using datatest::cairo;
using datatest::dataEntries;
using datatest::entries;
using mireld::Value;
using mireld::ValueMap;

// As in the backup tests, _fs must be declared before the _factory that takes it, and _clock
// before the _pin that installs it.
class DbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(qgetenv("TZ"), QByteArray("Africa/Cairo"));
        _db = data::Db::openAt(dir(), _factory);
    }
    void TearDown() override {
        // A test may have closed or reset _db, so both are checked before closing.
        if (_db && _db->main().isOpen()) _db->close();
    }
    QString dir() const { return _tmp.path() + QStringLiteral("/data"); }
    QString file(const QString& rel) const { return dir() + u'/' + rel; }

    // A record of each store in a month's ledger, stamped ts.
    void putMoves(const QString& month, const QString& id, qint64 ts) {
        // ledgerFor makes the month's ledger file if it does not exist yet.
        auto ledger = _db->ledgerFor(month);
        data::dbPut(*ledger, data::st("sales"), id, ValueMap{{"id", id}, {"ts", ts}});
    }

    QTemporaryDir _tmp;
    platform::FaultInjectingFileSystem _fs;
    mireld::DatabaseFactoryIo _factory{_fs};
    platform::FixedClock _clock{cairo("2026-03-05T09:07:00")};
    platform::ScopedClock _pin{_clock};
    std::unique_ptr<data::Db> _db;
};

// dataEntries hides the engine's marker files, so only the three folders and main.db must be
// there, and a fresh folder has no settings.
TEST_F(DbTest, OpenMakesTheFoldersAndTheMainDatabase) {
    EXPECT_EQ(dataEntries(dir()), (QStringList{"backups", "journal", "ledger", "main.db"}));
    EXPECT_EQ(_db->dir(), dir());
    EXPECT_TRUE(_db->main().isOpen());
    EXPECT_TRUE(_db->readSettings().isEmpty());
}

// A month's ledger that is not a file is refused at the start, naming it, as the main
// database would be; a link to a ledger file is a file.
TEST_F(DbTest, AMonthLedgerThatIsNotAFileIsRefusedAtTheStart) {
    // The fixture's Db is closed and dropped so each case opens a fresh Db over the same folder.
    _db->close();
    _db.reset();
    const QString ledger = file(QStringLiteral("ledger/2026-02.db"));
    struct Case {
        const char* name;
        std::function<bool()> make;
        const char* says;  // empty: opens
    };
    const Case cases[] = {
        {"a folder", [&] { return QDir().mkpath(ledger); }, "is a folder, not a database file"},
        {"a pipe", [&] { return ::mkfifo(QFile::encodeName(ledger).constData(), 0600) == 0; },
         "is not a regular file"},
        {"a link to a device", [&] { return QFile::link(QStringLiteral("/dev/null"), ledger); },
         "is not a regular file"},
        {"a broken link", [&] { return QFile::link(file(QStringLiteral("gone.db")), ledger); },
         "is not a regular file"},
        {"a link to a ledger file",
         [&] {
             // Opening for writing creates real.db empty, and the link to it must then open like a
             // ledger file.
             QFile real(file(QStringLiteral("real.db")));
             return real.open(QIODevice::WriteOnly) && QFile::link(real.fileName(), ledger);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.make());
        if (*c.says == 0) {
            EXPECT_NO_THROW(data::Db::openAt(dir(), _factory)->close());
        } else {
            try {
                data::Db::openAt(dir(), _factory);
                ADD_FAILURE() << "opened";
            } catch (const mireld::DatabaseException& e) {
                // The error must name the ledger's path and why it was refused.
                EXPECT_TRUE(e.message().contains(ledger)) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.says))) << e.message().toStdString();
            }
        }
        // Each case's ledger is removed, whether a file, a link, a pipe or a folder, so the next
        // case starts with nothing at that path.
        QFile::remove(ledger);
        QDir(ledger).removeRecursively();
    }
}

// The second write replaces the whole settings/app record, so "a" is gone rather than merged.
TEST_F(DbTest, SettingsRecordIsReplacedWhole) {
    _db->writeSettings(ValueMap{{"a", 1}, {"b", "x"}});
    _db->writeSettings(ValueMap{{"b", "y"}});
    EXPECT_EQ(_db->readSettings(), (ValueMap{{"b", "y"}}));
    EXPECT_EQ(data::dbGet(_db->main(), data::st("settings"), "app"),
              std::optional<ValueMap>(ValueMap{{"b", "y"}}));
}

// The settings as the main file holds them, read while the folder is held open (as by another
// window) and without opening it: the last write wins; no file, or one that cannot be read,
// tells nothing, and nothing throws.
TEST_F(DbTest, SettingsAreReadWithoutOpeningTheFolder) {
    // settingsUnopened reads the main file without opening a Db, and answers nullopt before any
    // settings were written.
    EXPECT_EQ(data::Db::settingsUnopened(dir(), _fs), std::nullopt);  // nothing written yet
    _db->writeSettings(ValueMap{{"lang", "ar"}});
    _db->writeSettings(ValueMap{{"lang", "en"}, {"storeName", "Corner"}});
    // The second write wins, and _db stays open while the file is read beside it.
    EXPECT_EQ(data::Db::settingsUnopened(dir(), _fs), (ValueMap{{"lang", "en"}, {"storeName", "Corner"}}));
    EXPECT_TRUE(_db->main().isOpen());
    EXPECT_EQ(data::Db::settingsUnopened(_tmp.path() + "/nowhere", _fs), std::nullopt);
    // Asking about a folder that does not exist must not create it.
    EXPECT_FALSE(QDir(_tmp.path() + "/nowhere").exists()) << "a read makes nothing";
    // With every Read and Open failing, the answer is nullopt and nothing throws.
    _fs.failAll(platform::FileOp::Read);
    _fs.failAll(platform::FileOp::Open);
    EXPECT_EQ(data::Db::settingsUnopened(dir(), _fs), std::nullopt);
    _fs.clear();
}

// dbAll returns records in key order (p1, p2, p3) whatever the order they were put in; a finder
// with notEquals on n keeps the two whose n is not 1.
TEST_F(DbTest, StoreHelpers) {
    auto& main = _db->main();
    EXPECT_EQ(data::dbGet(main, data::st("products"), "missing"), std::nullopt);
    EXPECT_NO_THROW(data::dbDel(main, data::st("products"), "missing"));
    data::dbPut(main, data::st("products"), "p2", ValueMap{{"id", "p2"}, {"n", 2}});
    data::dbPut(main, data::st("products"), "p1", ValueMap{{"id", "p1"}, {"n", 1}});
    data::dbPut(main, data::st("products"), "p3", ValueMap{{"id", "p3"}, {"n", 3}});
    EXPECT_EQ(data::dbCount(main, data::st("products")), 3);
    QStringList ids;
    for (const ValueMap& m : data::dbAll(main, data::st("products"))) ids.append(m.value(u"id").asText());
    EXPECT_EQ(ids, (QStringList{"p1", "p2", "p3"}));
    EXPECT_EQ(data::dbAll(main, data::st("products"), mireld::MireldFinder(mireld::Filter::notEquals("n", 1)))
                  .size(),
              2);

    // A read is the caller's own copy.
    ValueMap copy = *data::dbGet(main, data::st("products"), "p1");
    copy.insert("n", 99);
    EXPECT_EQ(data::dbGet(main, data::st("products"), "p1")->value(u"n"), Value(1));

    // Inside a transaction the helpers see its own writes.
    main.transaction([&](mireld::MireldTransaction& txn) {
        data::dbDel(txn, data::st("products"), "p2");
        data::dbPut(txn, data::st("products"), "p0", ValueMap{{"id", "p0"}});
        EXPECT_EQ(data::dbCount(txn, data::st("products")), 3);
        EXPECT_EQ(data::dbGet(txn, data::st("products"), "p2"), std::nullopt);
        EXPECT_EQ(data::dbAll(txn, data::st("products")).first().value(u"id"), Value("p0"));
    });
    // After the commit the store holds p0, p1 and p3, still 3 records.
    EXPECT_EQ(data::dbCount(main, data::st("products")), 3);

    // A value the engine cannot store fails before anything is written.
    EXPECT_THROW(data::dbPut(main, data::st("products"), "bad", ValueMap{{"x", std::nan("")}}),
                 mireld::ArgumentError);
    EXPECT_EQ(data::dbGet(main, data::st("products"), "bad"), std::nullopt);
}

// months lists only the ledgers that exist, sorted; monthsBetween keeps those whose local month
// the range touches.
TEST_F(DbTest, MonthsBetweenOnlyExistingLedgers) {
    for (const char* m : {"2026-01", "2026-03", "2026-05"}) _db->ledgerFor(QString::fromLatin1(m));
    EXPECT_EQ(_db->months(), (QStringList{"2026-01", "2026-03", "2026-05"}));

    struct Case {
        const char* from;
        const char* to;
        QStringList months;
    } cases[] = {
        {"2026-03-01T00:00:00", "2026-03-31T23:59:59", {"2026-03"}},
        {"2026-04-02T00:00:00", "2026-04-20T00:00:00", {}},
        {"2026-01-31T23:59:59", "2026-05-01T00:00:00", {"2026-01", "2026-03", "2026-05"}},
        {"2026-02-01T00:00:00", "2026-04-30T00:00:00", {"2026-03"}},
        // 22:30 UTC on the last of February is already March in Cairo.
        {"2026-03-01T00:30:00", "2026-03-01T00:40:00", {"2026-03"}},
    };
    // For example, 2026-02-01 to 2026-04-30 touches February, March and April, but only March has
    // a ledger.
    for (const Case& c : cases)
        EXPECT_EQ(_db->monthsBetween(cairo(c.from), cairo(c.to)), c.months) << c.from << " " << c.to;
}

// ledgerFor hands out the same cached ledger each time, and the ledgerAtMs, currentLedger and
// ledgerAt lookups for times in March, Cairo time, resolve to that same object.
TEST_F(DbTest, LedgersAreCachedAndAFailedOpenIsRetried) {
    auto first = _db->ledgerFor("2026-03");
    EXPECT_EQ(_db->ledgerFor("2026-03"), first);
    EXPECT_EQ(_db->ledgerAtMs(cairo("2026-03-31T23:00:00")), first);
    EXPECT_EQ(_db->currentLedger(), first);
    EXPECT_EQ(_db->ledgerAt(QDateTime::fromMSecsSinceEpoch(cairo("2026-03-01T00:30:00"))), first);
    EXPECT_TRUE(QFileInfo(file("ledger/2026-03.db")).isFile());

    // The file is briefly held by another program: this request fails, the next one opens.
    platform::Fault held;
    held.op = platform::FileOp::Open;
    held.always = true;
    held.pathContains = "2026-04.db";
    _fs.add(held);
    // A failed open is not cached: both requests throw while the fault stands, and the first
    // request after it is cleared opens the ledger.
    EXPECT_ANY_THROW(_db->ledgerFor("2026-04"));
    EXPECT_ANY_THROW(_db->ledgerFor("2026-04"));
    _fs.clear();
    auto april = _db->ledgerFor("2026-04");
    ASSERT_NE(april, nullptr);
    EXPECT_TRUE(april->isOpen());
    EXPECT_EQ(_db->ledgerFor("2026-04"), april);
}

// Only past months are let go: the current month and the three newest stay with the postings.
TEST_F(DbTest, ReleasingALedgerKeepsTheCurrentAndNewestMonths) {
    // Six ledgers from 2025-12 to 2026-05 are opened, then each one is released while the clock is
    // in 2026-03.
    std::map<QString, std::shared_ptr<mireld::MireldDatabase>> open;
    for (const char* m : {"2025-12", "2026-01", "2026-02", "2026-03", "2026-04", "2026-05"})
        open[QString::fromLatin1(m)] = _db->ledgerFor(QString::fromLatin1(m));
    // The clock stands in 2026-03, which is not among the three newest files.
    for (const auto& [month, ledger] : open) _db->releaseLedger(month);
    _db->releaseLedger("2027-01");  // never opened: nothing to do
    QStringList closed;
    for (const auto& [month, ledger] : open)
        if (ledger->isClosed()) closed.append(month);
    // Only the three months before the clock's month close; 2026-03, 2026-04 and 2026-05 stay
    // open, and the cached 2026-03 is still handed out.
    EXPECT_EQ(closed, (QStringList{"2025-12", "2026-01", "2026-02"}));
    EXPECT_EQ(_db->ledgerFor("2026-03"), open["2026-03"]);
    // A released month opens again on request, with its records.
    data::dbPut(*open["2026-04"], data::st("sales"), "x", ValueMap{{"ts", cairo("2026-04-02T10:00:00")}});
    auto january = _db->ledgerFor("2026-01");
    // A released month is opened again as a new object, and a range from January to May finds the
    // single April record.
    EXPECT_NE(january, open["2026-01"]);
    EXPECT_TRUE(january->isOpen());
    EXPECT_EQ(_db->queryRange("sales", cairo("2026-01-01T00:00:00"), cairo("2026-05-01T00:00:00")).size(), 1);
}

// ledgerMayHold tells from a ledger's file whether a store may still hold live records there,
// going by each key's last put or delete, without loading the ledger.
TEST_F(DbTest, LedgerMayHoldAStoreIsToldWithoutLoadingTheLedger) {
    struct Case {
        const char* name;
        std::function<void(mireld::MireldDatabase&)> write;
        std::function<void(const QString& file)> after;
        bool mayHold;
    };
    const auto put = [](mireld::MireldDatabase& l, const char* key) {
        data::dbPut(l, data::st("pending"), key, ValueMap{{"id", key}, {"eff", ValueMap{{"id", key}}}});
    };
    const auto del = [](mireld::MireldDatabase& l, const char* key) { data::dbDel(l, data::st("pending"), key); };
    const Case cases[] = {
        {"never written", [](mireld::MireldDatabase&) {}, {}, false},
        {"put", [&](mireld::MireldDatabase& l) { put(l, "e1"); }, {}, true},
        {"put then deleted", [&](mireld::MireldDatabase& l) { put(l, "e1"), del(l, "e1"); }, {}, false},
        {"two put, one deleted", [&](mireld::MireldDatabase& l) { put(l, "e1"), put(l, "e2"), del(l, "e1"); }, {}, true},
        {"deleted, put again", [&](mireld::MireldDatabase& l) { put(l, "e1"), del(l, "e1"), put(l, "e1"); }, {}, true},
        // Keys the engine writes with escapes are read by the parser, and agree.
        {"escaped key put then deleted", [&](mireld::MireldDatabase& l) { put(l, "e\"1é"), del(l, "e\"1é"); }, {}, false},
        {"escaped key put", [&](mireld::MireldDatabase& l) { put(l, "e1"), put(l, "e\"1é"), del(l, "e1"); }, {}, true},
        {"only other stores name it",
         [](mireld::MireldDatabase& l) {
             data::dbPut(l, data::st("sales"), "pending", ValueMap{{"note", "pending"}, {"store", "pending"}});
         },
         {}, false},
        // The delete's commit was cut by a crash: the open removes it, so the record is live.
        {"the delete cut short",
         [&](mireld::MireldDatabase& l) { put(l, "e1"), del(l, "e1"); },
         [](const QString& f) { QFile(f).resize(QFileInfo(f).size() - 3); }, true},
        {"a compaction's file beside it",
         [&](mireld::MireldDatabase& l) { put(l, "e1"), del(l, "e1"); },
         [](const QString& f) {
             // With a compaction's "~" file beside the ledger, the answer is true although the
             // records were deleted: the answer leans to "may hold".
             QFile tmp(QFileInfo(f).absolutePath() + "/~" + QFileInfo(f).fileName());
             ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString ledger = tmp.path() + "/ledger/2026-03.db";
        {
            auto db = data::Db::openAt(tmp.path(), _factory);
            c.write(*db->ledgerFor("2026-03"));
            db->close();
        }
        if (c.after) c.after(ledger);
        {
            // The same answer from a scan started beforehand on a worker, still without loading it.
            auto scanned = data::Db::openAt(tmp.path(), _factory);
            scanned->startLedgerScan({"2026-02", "2026-03"}, "pending");
            EXPECT_EQ(scanned->ledgerMayHold("2026-03", "pending"), c.mayHold) << "scanned";
            EXPECT_FALSE(scanned->ledgerMayHold("2026-02", "pending")) << "scanned, no such ledger";
            EXPECT_EQ(_factory.openedDatabase(ledger), nullptr) << "the scan loaded the ledger";
            scanned->close();
        }
        // A Db with no scan started gives the same answers, still without loading the ledger.
        auto db = data::Db::openAt(tmp.path(), _factory);
        EXPECT_EQ(db->ledgerMayHold("2026-03", "pending"), c.mayHold);
        EXPECT_EQ(_factory.openedDatabase(ledger), nullptr) << "the ledger was loaded";
        // An open ledger is asked directly, and agrees.
        EXPECT_EQ(db->ledgerMayHold("2026-03", "pending"),
                  data::dbCount(*db->ledgerFor("2026-03"), data::st("pending")) > 0);
        db->close();
    }
    // A month with no ledger file can hold nothing.
    EXPECT_FALSE(_db->ledgerMayHold("2030-01", "pending"));  // no such ledger
}

// A scan's answers hold only until a ledger is opened or wiped; after that, ledgerMayHold reads
// the files again.
TEST_F(DbTest, ALedgerScanAnswersOnlyWhileNoLedgerWasOpenedOrWipedSince) {
    const auto pending = [](mireld::MireldDatabase& l, const char* key) {
        data::dbPut(l, data::st("pending"), key, ValueMap{{"id", key}, {"eff", ValueMap{{"id", key}}}});
    };
    struct Case {
        const char* name;
        std::function<void(data::Db&, const QString& folder)> between;  // after the scan, before the asking
        bool february, march;
    };
    const Case cases[] = {
        {"asked as scanned", [](data::Db&, const QString&) {}, false, true},
        {"another ledger opened, then February written by another program",
         [&](data::Db& db, const QString& folder) {
             // Opening April after the scan makes its answers stale, so the February record
             // written next by another program is seen.
             db.ledgerFor("2026-04");
             // A second factory over the standard file system writes to February's file outside
             // this Db.
             mireld::DatabaseFactoryIo other(platform::FileSystem::standard());
             const auto february = other.openDatabase(folder + "/ledger/2026-02.db");
             pending(*february, "late");
             february->close();
         },
         true, true},
        {"the ledgers wiped", [](data::Db& db, const QString&) { db.wipe(data::WipeSets{.moves = true}); }, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        {
            // February gets a put and then a delete, leaving no live record, while March keeps e2.
            auto db = data::Db::openAt(tmp.path(), _factory);
            const auto february = db->ledgerFor("2026-02");
            pending(*february, "e1");
            data::dbDel(*february, data::st("pending"), "e1");
            pending(*db->ledgerFor("2026-03"), "e2");
            db->close();
        }
        auto db = data::Db::openAt(tmp.path(), _factory);
        db->startLedgerScan({"2026-02", "2026-03"}, "pending");
        c.between(*db, tmp.path());
        EXPECT_EQ(db->ledgerMayHold("2026-02", "pending"), c.february);
        EXPECT_EQ(db->ledgerMayHold("2026-03", "pending"), c.march);
        db->close();
    }
}

// Both ends of the range count ("first" at from, "edge" at to), while "before" and "after", one
// millisecond outside, do not.
TEST_F(DbTest, QueryRangeAcrossMonths) {
    const qint64 from = cairo("2026-01-15T00:00:00");
    const qint64 to = cairo("2026-03-10T12:00:00");
    putMoves("2026-03", "m3", cairo("2026-03-01T08:00:00"));
    putMoves("2026-03", "edge", to);
    putMoves("2026-03", "after", to + 1);
    putMoves("2026-02", "m2b", cairo("2026-02-20T08:00:00"));
    putMoves("2026-02", "m2a", cairo("2026-02-10T08:00:00"));
    putMoves("2026-01", "before", from - 1);
    putMoves("2026-01", "first", from);
    // A text ts, a missing ts and a double ts each count as 0, so these three appear only when the
    // range starts at 0.
    data::dbPut(*_db->ledgerFor("2026-02"), data::st("sales"), "textTs",
                ValueMap{{"id", "textTs"}, {"ts", "1767225600000"}});
    data::dbPut(*_db->ledgerFor("2026-02"), data::st("sales"), "noTs", ValueMap{{"id", "noTs"}});
    data::dbPut(*_db->ledgerFor("2026-02"), data::st("sales"), "realTs",
                ValueMap{{"id", "realTs"}, {"ts", double(cairo("2026-02-11T08:00:00"))}});

    auto ids = [](const QList<ValueMap>& records) {
        QStringList out;
        for (const ValueMap& r : records) out.append(r.value(u"id").asText());
        return out;
    };
    // Oldest month first, key order within a month; a non-integer ts counts as 0.
    EXPECT_EQ(ids(_db->queryRange("sales", from, to)), (QStringList{"first", "m2a", "m2b", "edge", "m3"}));
    // Within February, key order puts m2a, m2b, noTs, realTs, textTs.
    EXPECT_EQ(ids(_db->queryRange("sales", 0, to)),
              (QStringList{"before", "first", "m2a", "m2b", "noTs", "realTs", "textTs", "edge", "m3"}));
    // The record filter applies on top of the range.
    EXPECT_EQ(
        ids(_db->queryRange("sales", from, to,
                            [](const ValueMap& r) { return r.value(u"id").asText().startsWith("m2"); })),
        (QStringList{"m2a", "m2b"}));
    // A store no ledger holds gives an empty list.
    EXPECT_TRUE(_db->queryRange("expenses", from, to).isEmpty());
    // Every month, whatever the times.
    EXPECT_EQ(ids(_db->queryAllMonths("sales", [](const ValueMap& r) { return !r.value(u"id").asText().startsWith("m"); })),
              (QStringList{"before", "first", "noTs", "realTs", "textTs", "after", "edge"}));
}

// The newest records of a range are those queryRange lists, less the older ones: whatever the
// count, with times shared at its edge, a void's move stamped after its month in that month's
// ledger, and months open or read from their files.
TEST_F(DbTest, TheNewestOfARangeAreWhatQueryRangeListsLessTheOlderOnes) {
    const qint64 from = cairo("2026-01-15T00:00:00"), to = cairo("2026-03-10T12:00:00");
    putMoves("2026-01", "jan-a", cairo("2026-01-20T08:00:00"));
    putMoves("2026-01", "jan-b", cairo("2026-01-31T23:00:00"));
    putMoves("2026-01", "jan-void", cairo("2026-03-02T08:00:00"));  // stamped when voided
    putMoves("2026-02", "feb-a", cairo("2026-02-10T08:00:00"));
    putMoves("2026-02", "feb-b", cairo("2026-03-02T08:00:00"));
    putMoves("2026-02", "feb-c", cairo("2026-02-10T08:00:00"));
    putMoves("2026-03", "mar-a", cairo("2026-03-02T08:00:00"));
    putMoves("2026-03", "mar-b", cairo("2026-03-04T08:00:00"));
    putMoves("2026-03", "mar-late", to + 1);
    putMoves("2026-01", "jan-early", from - 1);
    const auto ids = [](const QList<ValueMap>& records) {
        QStringList out;
        for (const ValueMap& r : records) out.append(r.value(u"id").asText());
        return out;
    };
    // The first pass runs with the ledgers open, the second after reopening, so months are read
    // from their files.
    for (const bool open : {true, false}) {
        if (!open) {
            _db->close();
            _db = data::Db::openAt(dir(), _factory);
        }
        for (const qsizetype count : {0, 1, 2, 3, 4, 5, 6, 7, 8, 100}) {
            SCOPED_TRACE(testing::Message() << (open ? "open" : "from the files") << ", count " << count);
            const QList<ValueMap> all = _db->queryRange("sales", from, to);
            std::vector<qint64> times;
            for (const ValueMap& r : all) times.push_back(r.value(u"ts").asInt());
            std::sort(times.begin(), times.end(), std::greater<>());
            // A count of 0 or one larger than the records found sets the edge at from, meaning
            // every record in the range.
            const qint64 edge = count <= 0 || std::size_t(count) > times.size() ? from : times[std::size_t(count - 1)];
            QList<ValueMap> want;
            for (const ValueMap& r : all)
                if (r.value(u"ts").asInt() >= edge) want.append(r);
            EXPECT_EQ(ids(_db->queryRangeNewest("sales", from, to, count)), ids(want));
            // Whole records are compared as well as ids, so both paths must return the same
            // fields.
            EXPECT_EQ(_db->queryRangeNewest("sales", from, to, count), want);
        }
        // Three moves share the third newest time, in three months' ledgers.
        EXPECT_EQ(ids(_db->queryRangeNewest("sales", from, to, 2)), (QStringList{"jan-void", "feb-b", "mar-a", "mar-b"}));
    }
}

// A range over months without ledgers creates no ledger files.
TEST_F(DbTest, QueryRangeCreatesNoLedger) {
    putMoves("2026-03", "m3", cairo("2026-03-01T08:00:00"));
    EXPECT_TRUE(
        _db->queryRange("sales", cairo("2025-06-01T00:00:00"), cairo("2026-02-28T23:59:59")).isEmpty());
    EXPECT_EQ(dataEntries(file("ledger")), (QStringList{"2026-03.db"}));
}

// A month whose ledger is not open is read from its file without loading it, and answers as
// the opened ledger answers: the last line of a key wins, deletions, escaped keys, other stores'
// records that name the store, a commit cut by a crash, and enough records for several threads.
TEST_F(DbTest, QueryRangeReadsALedgerNotOpenAsItsOpenWould) {
    struct Case {
        const char* name;
        std::function<void(mireld::MireldDatabase&)> write;
        std::function<void(const QString& file)> after;
        // True where the file read cannot decide and the ledger has to be opened.
        bool opens;  // only an open can tell
    };
    const qint64 from = cairo("2026-02-05T00:00:00"), to = cairo("2026-02-20T00:00:00");
    const auto put = [](mireld::MireldDatabase& l, const QString& key, qint64 ts) {
        data::dbPut(l, data::st("sales"), key, ValueMap{{"id", key}, {"ts", ts}, {"total", ts % 1000}});
    };
    const qint64 in = cairo("2026-02-10T08:00:00"), out = cairo("2026-02-25T08:00:00");
    const Case cases[] = {
        {"puts, a rewrite, a delete and a put again",
         [&](mireld::MireldDatabase& l) {
             // s1 is deleted, s2 moved out of range, s3 into it and s4 deleted then put again;
             // only each key's last line counts.
             put(l, "s1", in), put(l, "s2", in + 1), put(l, "s3", out), put(l, "s4", in + 2);
             put(l, "s2", out), put(l, "s3", in + 3), data::dbDel(l, data::st("sales"), "s1");
             data::dbDel(l, data::st("sales"), "s4"), put(l, "s4", in + 4);
         },
         {}, false},
        {"escaped keys and other stores naming it",
         [&](mireld::MireldDatabase& l) {
             put(l, "e\"1é", in), put(l, "b\\2", in + 1), put(l, "gone\"", in + 2);
             data::dbDel(l, data::st("sales"), "gone\"");
             data::dbPut(l, data::st("pending"), "sales", ValueMap{{"store", "sales"}, {"ts", in}});
         },
         {}, false},
        {"the last commit cut short",
         [&](mireld::MireldDatabase& l) {
             put(l, "s1", in), put(l, "s2", in + 1);
             l.transaction([&](mireld::MireldTransaction& txn) {
                 data::dbPut(txn, data::st("sales"), "s1", ValueMap{{"id", "s1"}, {"ts", out}, {"total", 1}});
                 data::dbPut(txn, data::st("sales"), "s3", ValueMap{{"id", "s3"}, {"ts", in}, {"total", 3}});
             });
         },
         [](const QString& f) { QFile(f).resize(QFileInfo(f).size() - 3); }, false},
        // A commit of one line cut short is an unreadable line: only the open's repair can tell.
        {"the last line cut short",
         [&](mireld::MireldDatabase& l) { put(l, "s1", in), put(l, "s2", in + 1), put(l, "s1", out); },
         [](const QString& f) { QFile(f).resize(QFileInfo(f).size() - 3); }, true},
        {"thousands of records",
         [&](mireld::MireldDatabase& l) {
             l.transaction([&](mireld::MireldTransaction& txn) {
                 // Since 7919 and 9000 share no factor, i*7919 mod 9000 writes each key k0 to
                 // k8999 exactly once in scrambled order; the times span 9e8 ms, about ten days,
                 // all within the range.
                 for (int i = 0; i < 9000; ++i)
                     data::dbPut(txn, data::st("sales"), QStringLiteral("k%1").arg((i * 7919) % 9000),
                                 ValueMap{{"ts", from + i * 100'000}, {"i", i}});
             });
         },
         {}, false},
        {"a text only in a line since rewritten",
         [&](mireld::MireldDatabase& l) {
             put(l, "s1", in), put(l, "x2", in + 1);
             // The earlier line of r1 has the id x1, so with the text hint "\"x" that stale line
             // must not bring r1 back.
             data::dbPut(l, data::st("sales"), "r1", ValueMap{{"id", "x1"}, {"ts", in}, {"total", 2}});
             data::dbPut(l, data::st("sales"), "r1", ValueMap{{"id", "y1"}, {"ts", in}, {"total", 2}});
         },
         {}, false},
        // A time in the engine's own form is read without parsing the line; any other is parsed.
        {"times in every form",
         [&](mireld::MireldDatabase& l) {
             // The times include a negative one, both bounds exactly, a text, a double, a nested
             // ts, a note containing "ts":1, 2^62 and a missing one.
             put(l, "s1", in), put(l, "s2", out), put(l, "s3", -in), put(l, "s4", from), put(l, "s5", to);
             data::dbPut(l, data::st("sales"), "t1", ValueMap{{"ts", in}, {"id", "t1"}});
             data::dbPut(l, data::st("sales"), "t2", ValueMap{{"id", "t2"}, {"ts", QString::number(in)}});
             data::dbPut(l, data::st("sales"), "t3", ValueMap{{"id", "t3"}, {"ts", double(in)}, {"total", 2}});
             data::dbPut(l, data::st("sales"), "t4",
                         ValueMap{{"id", "t4"}, {"ts", out}, {"sub", ValueMap{{"ts", in}}}, {"total", 4}});
             data::dbPut(l, data::st("sales"), "t5", ValueMap{{"id", "t5"}, {"ts", out}, {"note", "\"ts\":1"}});
             data::dbPut(l, data::st("sales"), "t6", ValueMap{{"id", "t\"6"}, {"ts", in}, {"total", 6}});
             data::dbPut(l, data::st("sales"), "t7", ValueMap{{"id", "t7"}, {"ts", qint64(1) << 62}, {"total", 8}});
             data::dbPut(l, data::st("sales"), "t8", ValueMap{{"id", "t8"}});
         },
         {}, false},
        {"a compaction's file beside it", [&](mireld::MireldDatabase& l) { put(l, "s1", in); },
         [](const QString& f) {
             QFile tmp(QFileInfo(f).absolutePath() + "/~" + QFileInfo(f).fileName());
             ASSERT_TRUE(tmp.open(QIODevice::WriteOnly));
         },
         true},
    };
    const data::Db::RecordFilter evenTotals = [](const ValueMap& r) { return r.value(u"total").asInt() % 2 == 0; };
    const data::Db::RecordFilter idFromS = [](const ValueMap& r) { return r.value(u"id").asText().startsWith(u's'); };
    const data::Db::RecordFilter idFromX = [](const ValueMap& r) { return r.value(u"id").asText().startsWith(u'x'); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString ledger = tmp.path() + "/ledger/2026-02.db";
        {
            auto db = data::Db::openAt(tmp.path(), _factory);
            c.write(*db->ledgerFor("2026-02"));
            db->close();
        }
        if (c.after) c.after(ledger);
        auto db = data::Db::openAt(tmp.path(), _factory);
        const QList<ValueMap> read = db->queryRange("sales", from, to);
        const QList<ValueMap> readEven = db->queryRange("sales", from, to, evenTotals);
        // Lines without the text are not parsed; a line with an escape is.
        const QList<ValueMap> readS = db->queryRange("sales", from, to, idFromS, "\"s");
        // Most files hold the text nowhere at all.
        const QList<ValueMap> readX = db->queryRange("sales", from, to, idFromX, "\"x");
        // Only the cases that need it may load the ledger.
        EXPECT_EQ(_factory.openedDatabase(ledger) != nullptr, c.opens);
        // Opening the ledger makes the next queries answer from the open database, which is what
        // the file reads are compared against.
        db->ledgerFor("2026-02");
        const QList<ValueMap> opened = db->queryRange("sales", from, to);
        EXPECT_FALSE(opened.isEmpty());
        EXPECT_EQ(read, opened);
        EXPECT_EQ(readEven, db->queryRange("sales", from, to, evenTotals));
        EXPECT_EQ(readS, db->queryRange("sales", from, to, idFromS));
        EXPECT_EQ(readX, db->queryRange("sales", from, to, idFromX));
        db->close();
    }
}

// A month's file kept between reads of one month is never answered once the month was opened,
// written and released again.
TEST_F(DbTest, AMonthReadAgainAfterItWasWrittenShowsTheWrite) {
    // Four newer ledgers are opened first, so 2025-10 is older than the newest ones and
    // releaseLedger closes it.
    for (const char* month : {"2025-11", "2025-12", "2026-01", "2026-02"}) _db->ledgerFor(month);
    putMoves("2025-10", "first", cairo("2025-10-02T08:00:00"));
    _db->releaseLedger("2025-10");
    const qint64 from = cairo("2025-10-01T00:00:00"), to = cairo("2025-10-31T00:00:00");
    ASSERT_EQ(_db->queryRange("sales", from, to).size(), 1);
    // The second write reopens the month; after its release, the next read must see both records,
    // not a copy kept from the first read.
    putMoves("2025-10", "second", cairo("2025-10-03T08:00:00"));
    _db->releaseLedger("2025-10");
    EXPECT_EQ(_db->queryRange("sales", from, to).size(), 2);
    // The final read comes from the file without loading the ledger.
    EXPECT_EQ(_factory.openedDatabase(file("ledger/2025-10.db")), nullptr);
}

// A month's records are read on a worker of the Db, so the reader's thread never waits for the
// file: a read left by its reader stops between chunks of the file and hands nothing over, and
// the Db's end waits for a read still under way, whose file system it must not outlive.
TEST_F(DbTest, AMonthReadRunsOnAWorkerThatAStopLeavesBetweenChunks) {
    // A month of several megabytes, its ledger not open.
    const QString padding(2000, u'x');
    // 2500 records, each with 2000 padding characters, make a file that is read in several chunks.
    _db->ledgerFor("2026-01")->transaction([&](mireld::MireldTransaction& txn) {
        for (int i = 0; i < 2500; ++i)
            data::dbPut(txn, data::st("sales"), QStringLiteral("s%1").arg(i),
                        ValueMap{{"id", QStringLiteral("s%1").arg(i)}, {"ts", cairo("2026-01-02T08:00:00") + i},
                                 {"note", padding}});
    });
    _db->close();
    _db = data::Db::openAt(dir(), _factory);
    const qint64 from = cairo("2026-01-01T00:00:00"), to = cairo("2026-01-31T23:59:59");

    // The stop flag and the handed-over size are shared with the worker through shared_ptr, so
    // they outlive this scope if the callback comes late; an empty handed means the callback never
    // ran, and -1 means it got no records.
    struct Read {
        std::shared_ptr<std::atomic<bool>> stop = std::make_shared<std::atomic<bool>>(false);
        std::shared_ptr<std::optional<qsizetype>> handed = std::make_shared<std::optional<qsizetype>>();
        std::shared_future<void> done;
    };
    const auto start = [&](Read& read) {
        read.done = _db->useMonthRange("2026-01", "sales", from, to, read.stop,
                                       [handed = read.handed](std::optional<QList<ValueMap>> records) {
                                           *handed = records ? records->size() : -1;
                                       });
    };

    // Read whole, then stopped while its first chunk is held at the file.
    int wholeReads = 0;
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "whole");
        Read read;
        const int before = _fs.calls(platform::FileOp::Read);
        // HeldFileRead holds the first Read of the month's file until letGo.
        tovra::testing::HeldFileRead hold(_fs, "/2026-01.db");
        start(read);
        // start has returned while the read is held, which shows the read runs on a worker.
        ASSERT_TRUE(hold.waitUntilHeld()) << "the file was read on the caller's thread";
        *read.stop = stopped;
        hold.letGo();
        read.done.get();
        // Counting the Read calls: the whole read takes more than two, while a stop set during the
        // first leaves it at exactly one, with no records handed over.
        const int reads = _fs.calls(platform::FileOp::Read) - before;
        if (!stopped) {
            wholeReads = reads;
            EXPECT_EQ(read.handed->value_or(-2), 2500);
        } else {
            EXPECT_EQ(reads, 1) << "read on past the stop";
            EXPECT_GT(wholeReads, 2) << "the file was read in one piece";
            EXPECT_FALSE(read.handed->has_value());
        }
    }

    // The Db's end waits for a read left held at the file.
    Read left;
    tovra::testing::HeldFileRead hold(_fs, "/2026-01.db");
    start(left);
    ASSERT_TRUE(hold.waitUntilHeld());
    *left.stop = true;
    std::atomic<bool> ending = false;
    // The releaser lets go only after close has returned and 200 ms have passed, so it is the Db's
    // destruction in reset that must wait for the held read.
    std::thread releaser([&] {
        while (!ending) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        hold.letGo();
    });
    _db->close();
    ending = true;
    _db.reset();
    // By the time reset returns, the read's future is already ready.
    EXPECT_EQ(left.done.wait_for(std::chrono::seconds(0)), std::future_status::ready);
    releaser.join();
    EXPECT_FALSE(left.handed->has_value());
}

TEST_F(DbTest, JournalUsesTheClock) {
    _db->journal("sale", ValueMap{{"id", "s1"}});
    QFile f(file("journal/2026-03.jsonl"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The line is {"t":<clock ms>,"k":<kind>,"d":<data>} followed by a newline, in the current
    // month's file.
    EXPECT_EQ(f.readAll(),
              "{\"t\":" + QByteArray::number(_clock.nowMs()) + ",\"k\":\"sale\",\"d\":{\"id\":\"s1\"}}\n");

    QDir(file("journal")).removeRecursively();
    // With the journal folder removed, journal neither throws nor creates the folder again.
    EXPECT_NO_THROW(_db->journal("sale", ValueMap{{"id", "s2"}}));
    EXPECT_FALSE(QFileInfo::exists(file("journal")));
}

// Every store the wipe may touch, with one record each (two users: an owner and a cashier).
const QStringList kMainStores{"products", "categories", "promos",   "customers", "suppliers",     "shifts",
                              "levels",   "batches",    "cust_bal", "sup_bal",   "invoice_index", "outbox",
                              "applied",  "seq",        "settings", "meta",      "sale_returns"};

// Each flag empties its own set of main stores: users keeps only users whose role is owner, and
// moves also removes every ledger and journal entry, stray folders included; settings, meta,
// applied and backups survive every case.
TEST_F(DbTest, WipeSets) {
    struct Case {
        const char* name;
        data::WipeSets sets;
        QStringList emptied;
        QStringList usersLeft;
        bool movesGone;
    } cases[] = {
        {"catalog",
         {.catalog = true},
         {"products", "categories", "promos", "levels", "batches"},
         {"cashier", "noRole", "owner"},
         false},
        {"people",
         {.people = true},
         {"customers", "suppliers", "cust_bal", "sup_bal"},
         {"cashier", "noRole", "owner"},
         false},
        {"users", {.users = true}, {}, {"owner"}, false},
        {"moves",
         {.moves = true},
         {"invoice_index", "sale_returns", "shifts", "seq", "outbox", "levels", "batches", "cust_bal", "sup_bal"},
         {"cashier", "noRole", "owner"},
         true},
        {"everything",
         {.catalog = true, .moves = true, .people = true, .users = true},
         {"products", "categories", "promos", "customers", "suppliers", "shifts", "levels", "batches",
          "cust_bal", "sup_bal", "invoice_index", "sale_returns", "outbox", "seq"},
         {"owner"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tmp;
        const QString root = tmp.path() + QStringLiteral("/data");
        auto db = data::Db::openAt(root, _factory);
        for (const QString& s : kMainStores) data::dbPut(db->main(), data::st(s), "k", ValueMap{{"id", "k"}});
        data::dbPut(db->main(), data::st("users"), "owner", ValueMap{{"id", "owner"}, {"role", "owner"}});
        data::dbPut(db->main(), data::st("users"), "cashier",
                    ValueMap{{"id", "cashier"}, {"role", "cashier"}});
        data::dbPut(db->main(), data::st("users"), "noRole", ValueMap{{"id", "noRole"}});
        data::dbPut(*db->ledgerFor("2026-02"), data::st("sales"), "s",
                    ValueMap{{"ts", cairo("2026-02-10T10:00:00")}});
        db->journal("sale", ValueMap{});
        // A stray folder in ledger must go too when moves is wiped, since the ledger folder must
        // end up empty.
        QDir().mkpath(root + QStringLiteral("/ledger/stray folder/inner"));
        QDir().mkpath(root + QStringLiteral("/backups/tovra_2026-03-01_0900"));

        db->wipe(c.sets);

        for (const QString& s : kMainStores)
            EXPECT_EQ(data::dbCount(db->main(), data::st(s)), c.emptied.contains(s) ? 0 : 1)
                << s.toStdString();
        QStringList users;
        for (const ValueMap& u : data::dbAll(db->main(), data::st("users")))
            users.append(u.value(u"id").asText());
        EXPECT_EQ(users, c.usersLeft);
        EXPECT_EQ(entries(root + QStringLiteral("/ledger")).isEmpty(), c.movesGone);
        EXPECT_EQ(entries(root + QStringLiteral("/journal")).isEmpty(), c.movesGone);
        EXPECT_EQ(entries(root + QStringLiteral("/backups")), QStringList{"tovra_2026-03-01_0900"});
        EXPECT_EQ(dataEntries(root), (QStringList{"backups", "journal", "ledger", "main.db"}));
        // After a moves wipe, the next request for a month opens a fresh, empty ledger; otherwise
        // the February sale is still found.
        if (c.movesGone) {
            // The next posting opens a fresh, empty ledger.
            EXPECT_EQ(data::dbCount(*db->ledgerFor("2026-02"), data::st("sales")), 0);
        } else {
            EXPECT_EQ(db->queryRange("sales", 0, _clock.nowMs()).size(), 1);
        }
        // The wipe reached the file, not only memory.
        db->close();
        // Reopening shows the emptied stores stay empty in the file.
        auto again = data::Db::openAt(root, _factory);
        for (const QString& s : kMainStores)
            EXPECT_EQ(data::dbCount(again->main(), data::st(s)), c.emptied.contains(s) ? 0 : 1)
                << s.toStdString();
        again->close();
    }
}

// Appends to main.db fail, so the wipe throws, and none of it takes effect: the main records, the
// ledger file and its sale all remain.
TEST_F(DbTest, FailedWipeDeletesNothing) {
    data::dbPut(_db->main(), data::st("products"), "p", ValueMap{{"id", "p"}});
    data::dbPut(_db->main(), data::st("users"), "cashier", ValueMap{{"role", "cashier"}});
    data::dbPut(*_db->ledgerFor("2026-03"), data::st("sales"), "s", ValueMap{{"ts", _clock.nowMs()}});
    platform::Fault full;
    full.op = platform::FileOp::Append;
    full.always = true;
    full.pathContains = "main.db";
    _fs.add(full);
    EXPECT_ANY_THROW(_db->wipe({.catalog = true, .moves = true, .people = true, .users = true}));
    _fs.clear();
    EXPECT_EQ(data::dbCount(_db->main(), data::st("products")), 1);
    EXPECT_EQ(data::dbCount(_db->main(), data::st("users")), 1);
    EXPECT_EQ(dataEntries(file("ledger")), QStringList{"2026-03.db"});
    EXPECT_EQ(_db->queryRange("sales", 0, _clock.nowMs()).size(), 1);
}

// close closes the open ledgers and the main database, and using main afterwards throws
// DatabaseException.
TEST_F(DbTest, CloseClosesLedgersThenMain) {
    auto ledger = _db->ledgerFor("2026-03");
    _db->close();
    EXPECT_TRUE(ledger->isClosed());
    EXPECT_TRUE(_db->main().isClosed());
    EXPECT_THROW(data::dbGet(_db->main(), data::st("settings"), "app"), mireld::DatabaseException);
}

}  // namespace
