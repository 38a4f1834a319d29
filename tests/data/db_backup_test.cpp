/*
 * Exercises Db backups: backupNow and backup copy main.db, the chosen ledgers and the current
 * month's journal into backups/tovra_<local day>_<hhmm>, with _2, _3 suffixes for repeats in the
 * same minute. Each test opens a Db through a FaultInjectingFileSystem with the clock pinned to
 * 09:07:30 Cairo time, so folder names are fixed and faults can be added per operation and then
 * cleared. The cases cover which ledgers are copied, pruning to kKeptBackups, a folder the user
 * names, how a failure is reported, the once-a-day record in meta/lastBackup, private modes, and
 * copies made on a worker or while a file is replaced.
 */
#include "data/db.h"

#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/forwarding_file_system.h"

#include <cerrno>
#include <gtest/gtest.h>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "data_test_support.h"

namespace {

using datatest::bytes;
using datatest::cairo;
using datatest::entries;
using mireld::Value;
using mireld::ValueMap;

// Members are built in declaration order, so _fs exists before _factory takes it and _clock before
// _pin pins it; _db, declared last, is destroyed first.
class BackupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Folder names and month boundaries expected below hold only under Cairo local time, so
        // the fixture refuses to run in any other zone.
        ASSERT_EQ(qgetenv("TZ"), QByteArray("Africa/Cairo"));
        _db = data::Db::openAt(dir(), _factory);
        data::dbPut(_db->main(), data::st("products"), "p1", ValueMap{{"id", "p1"}});
    }
    // Several tests close _db themselves, so it is closed here only if still open.
    void TearDown() override {
        if (_db->main().isOpen()) _db->close();
    }
    QString dir() const { return _tmp.path() + QStringLiteral("/data"); }
    QString backups() const { return dir() + QStringLiteral("/backups"); }
    // Writes one record to each month so that its ledger file exists and has content to copy.
    void makeLedgers(std::initializer_list<const char*> months) {
        for (const char* m : months)
            data::dbPut(*_db->ledgerFor(QString::fromLatin1(m)), data::st("sales"), "s", ValueMap{{"m", m}});
    }

    QTemporaryDir _tmp;
    platform::FaultInjectingFileSystem _fs;
    mireld::DatabaseFactoryIo _factory{_fs};
    platform::FixedClock _clock{cairo("2026-03-05T09:07:30")};
    platform::ScopedClock _pin{_clock};
    std::unique_ptr<data::Db> _db;
};

// At 09:07:30 the folder is named for minute 0907; the seconds are dropped.
TEST_F(BackupTest, FolderNamedByLocalDayAndMinuteHoldsCopies) {
    makeLedgers({"2026-02", "2026-03"});
    _db->journal("sale", ValueMap{{"id", "s"}});
    const auto folder = _db->backupNow();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, backups() + QStringLiteral("/tovra_2026-03-05_0907"));
    EXPECT_EQ(entries(*folder), (QStringList{"journal", "ledger", "main.db"}));
    EXPECT_EQ(bytes(*folder + "/main.db"), bytes(dir() + "/main.db"));
    EXPECT_EQ(bytes(*folder + "/ledger/2026-03.db"), bytes(dir() + "/ledger/2026-03.db"));
    EXPECT_EQ(bytes(*folder + "/journal/2026-03.jsonl"), bytes(dir() + "/journal/2026-03.jsonl"));

    // Just after midnight in Cairo, still the day before in UTC.
    _clock.set(cairo("2026-03-06T00:05:00"));
    // 00:05 in Cairo on 6 March is 22:05 UTC on 5 March, yet the name carries the local day
    // 2026-03-06.
    EXPECT_EQ(_db->backupNow(), backups() + QStringLiteral("/tovra_2026-03-06_0005"));
}

// By default only the two newest ledgers are copied, a full backup copies all of them, and with
// one ledger or none every existing ledger is copied either way.
TEST_F(BackupTest, TwoNewestLedgersByDefaultAllWhenFull) {
    struct Case {
        std::initializer_list<const char*> months;
        bool full;
        QStringList copied;
    } cases[] = {
        {{"2025-11", "2025-12", "2026-01", "2026-02", "2026-03"}, false, {"2026-02.db", "2026-03.db"}},
        {{"2025-11", "2025-12", "2026-01", "2026-02", "2026-03"},
         true,
         {"2025-11.db", "2025-12.db", "2026-01.db", "2026-02.db", "2026-03.db"}},
        {{"2026-01"}, false, {"2026-01.db"}},
        {{"2026-01"}, true, {"2026-01.db"}},
        {{}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.copied.join(' ').toStdString() + (c.full ? " full" : ""));
        // Each case uses its own temporary folder and Db but shares the fixture's factory and
        // pinned clock.
        QTemporaryDir tmp;
        auto db = data::Db::openAt(tmp.path(), _factory);
        // ledgerFor alone, with nothing written, is enough to make a ledger file that the backup
        // then copies.
        for (const char* m : c.months) db->ledgerFor(QString::fromLatin1(m));
        const auto folder = db->backupNow(c.full);
        ASSERT_TRUE(folder.has_value());
        EXPECT_EQ(entries(*folder + "/ledger"), c.copied);
        // No journal this month: no journal folder.
        EXPECT_FALSE(QFileInfo::exists(*folder + "/journal"));
        db->close();
    }
}

// A journal written in February is not copied by a March backup, even a full one: only the current
// month's journal is.
TEST_F(BackupTest, OnlyThisMonthsJournal) {
    _clock.set(cairo("2026-02-20T10:00:00"));
    _db->journal("sale", ValueMap{});
    _clock.set(cairo("2026-03-05T09:07:30"));
    const auto withoutCurrent = _db->backupNow(true);
    ASSERT_TRUE(withoutCurrent.has_value());
    EXPECT_FALSE(QFileInfo::exists(*withoutCurrent + "/journal"));

    _db->journal("sale", ValueMap{});
    const auto withCurrent = _db->backupNow(true);
    ASSERT_TRUE(withCurrent.has_value());
    EXPECT_EQ(entries(*withCurrent + "/journal"), QStringList{"2026-03.jsonl"});
}

// The 20-second advance moves the clock from 09:07:30 to 09:07:50, still the same minute, so the
// second and third backups take the suffixes _2 and _3.
TEST_F(BackupTest, EachBackupInTheSameMinuteGetsItsOwnFolder) {
    makeLedgers({"2026-03"});
    const auto first = _db->backupNow();
    data::dbPut(_db->main(), data::st("products"), "p2", ValueMap{{"id", "p2"}});
    const QByteArray mainAfterChange = bytes(dir() + "/main.db");
    _clock.advance(20'000);
    const auto second = _db->backupNow();
    const auto third = _db->backupNow(true);
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(entries(backups()),
              (QStringList{"tovra_2026-03-05_0907", "tovra_2026-03-05_0907_2", "tovra_2026-03-05_0907_3"}));
    EXPECT_EQ(*second, backups() + "/tovra_2026-03-05_0907_2");
    // The first backup keeps its own copy.
    EXPECT_NE(bytes(*first + "/main.db"), mainAfterChange);
    EXPECT_EQ(bytes(*second + "/main.db"), mainAfterChange);
}

// With 30 dated folders plus the new one there are 31, and only the oldest, 02-01, goes; a folder
// without the tovra_ name and a file that has it are both left, hence kKeptBackups + 2 entries.
TEST_F(BackupTest, PruningKeepsTheThirtyNewest) {
    for (int day = 1; day <= 30; ++day)
        QDir().mkpath(backups() + QStringLiteral("/tovra_2026-02-%1_2300").arg(day, 2, 10, QChar('0')));
    QDir().mkpath(backups() + "/other folder");
    QFile file(backups() + "/tovra_2000-01-01_0000");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    ASSERT_TRUE(_db->backupNow().has_value());
    const QStringList left = entries(backups());
    EXPECT_FALSE(left.contains("tovra_2026-02-01_2300"));
    EXPECT_TRUE(left.contains("tovra_2026-02-02_2300"));
    EXPECT_TRUE(left.contains("tovra_2026-03-05_0907"));
    EXPECT_TRUE(left.contains("other folder"));
    EXPECT_TRUE(left.contains("tovra_2000-01-01_0000"));
    EXPECT_EQ(left.size(), data::Db::kKeptBackups + 2);
}

// A folder the user names gets a full backup of all three ledgers, and its 31 older tovra_ folders
// are left, giving 32 entries; nothing is written under the data folder's own backups.
TEST_F(BackupTest, TypedFolderIsFullAndNeverPruned) {
    makeLedgers({"2026-01", "2026-02", "2026-03"});
    const QString usb = _tmp.path() + "/usb drive/نسخ";
    for (int day = 1; day <= 31; ++day)
        QDir().mkpath(usb + QStringLiteral("/tovra_2026-01-%1_1200").arg(day, 2, 10, QChar('0')));
    const auto folder = _db->backupNow(true, usb);
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(*folder, usb + "/tovra_2026-03-05_0907");
    EXPECT_EQ(entries(*folder + "/ledger"), (QStringList{"2026-01.db", "2026-02.db", "2026-03.db"}));
    EXPECT_EQ(entries(usb).size(), 32);
    EXPECT_TRUE(entries(backups()).isEmpty());
}

// Each case fails one kind of file operation with ENOSPC; the result has no folder, a DiskFull
// kind and a non-empty message.
TEST_F(BackupTest, AFailingBackupReportsFailure) {
    makeLedgers({"2026-02", "2026-03"});
    struct Case {
        const char* name;
        platform::FileOp op;
        const char* pathContains;
    } cases[] = {
        {"folder cannot be made", platform::FileOp::MakeDirs, "tovra_"},
        {"main database copy fails", platform::FileOp::Open, "main.db"},
        {"ledger copy fails", platform::FileOp::Open, "2026-02.db"},
        {"copy cannot be written", platform::FileOp::Append, "/backups/"},
        {"copy cannot be forced to the device", platform::FileOp::Sync, ""},
        {"folder entries cannot be forced to the device", platform::FileOp::SyncDir, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Fault fault;
        fault.op = c.op;
        fault.always = true;
        fault.pathContains = QString::fromLatin1(c.pathContains);
        fault.osError = ENOSPC;
        _fs.add(fault);
        const data::Db::BackupResult failed = _db->backup();
        EXPECT_EQ(failed.folder, std::nullopt);
        // Why travels with the answer, so the owner is told the disk is full.
        EXPECT_EQ(failed.failureKind, platform::IoErrorKind::DiskFull);
        EXPECT_FALSE(failed.failure.isEmpty());
        _fs.clear();
        // Moving on a minute gives the next case a fresh folder name.
        _clock.advance(60'000);
    }
    // With the faults gone the next backup succeeds.
    EXPECT_TRUE(_db->backupNow().has_value());
}

// With every Remove failing, pruning cannot delete anything, yet the new backup is still returned
// and all 31 folders stay.
TEST_F(BackupTest, PruningFailureKeepsTheBackup) {
    for (int day = 1; day <= 30; ++day)
        QDir().mkpath(backups() + QStringLiteral("/tovra_2026-02-%1_2300").arg(day, 2, 10, QChar('0')));
    _fs.failAll(platform::FileOp::Remove);
    EXPECT_EQ(_db->backupNow(), backups() + "/tovra_2026-03-05_0907");
    EXPECT_EQ(entries(backups()).size(), 31);
}

// The daily backup records its local day and folder in meta/lastBackup and runs only when that day
// differs from today's.
TEST_F(BackupTest, DailyBackupOncePerDay) {
    // Reads the record fresh on each call, so every check sees what the last step stored.
    auto lastBackup = [&] { return data::dbGet(_db->main(), data::st("meta"), "lastBackup"); };

    // No record: one backup, remembered.
    _db->dailyBackupIfNeeded();
    const QString first = backups() + "/tovra_2026-03-05_0907";
    EXPECT_EQ(lastBackup(), std::optional<ValueMap>(ValueMap{{"day", "2026-03-05"}, {"path", first}}));
    EXPECT_EQ(entries(backups()), QStringList{"tovra_2026-03-05_0907"});

    // Same day: nothing.
    _clock.set(cairo("2026-03-05T23:59:00"));
    _db->dailyBackupIfNeeded();
    EXPECT_EQ(entries(backups()).size(), 1);

    // A manual backup does not count as the daily one.
    _clock.set(cairo("2026-03-06T08:00:00"));
    // This manual backup at 08:00 writes tovra_2026-03-06_0800 but leaves the daily record at
    // 2026-03-05.
    ASSERT_TRUE(_db->backupNow().has_value());
    _clock.set(cairo("2026-03-06T08:30:00"));

    // A failing daily backup leaves the record as it was, and the next start tries again.
    platform::Fault copying;
    copying.op = platform::FileOp::Open;
    copying.always = true;
    copying.pathContains = QStringLiteral("/backups/");
    _fs.add(copying);
    // Every Open under /backups/ fails, so no copy can be made; the daily backup must swallow the
    // failure and leave the record alone.
    EXPECT_NO_THROW(_db->dailyBackupIfNeeded());
    EXPECT_EQ(lastBackup()->value(u"day"), Value("2026-03-05"));
    _fs.clear();
    _clock.set(cairo("2026-03-06T08:40:00"));
    // With the faults cleared, the next call on the same day finds the record still old and makes
    // the 08:40 backup.
    _db->dailyBackupIfNeeded();
    EXPECT_EQ(lastBackup(), std::optional<ValueMap>(ValueMap{
                                {"day", "2026-03-06"}, {"path", backups() + "/tovra_2026-03-06_0840"}}));
}

// A backup holds every sale and PIN hash: its folders and copies are the owner's alone, in the
// data folder and in a folder the user names, whatever the umask.
TEST_F(BackupTest, CopiesAndTheirFoldersAreTheOwnersAlone) {
    // Uses stat, which follows links, and keeps only the permission bits; -1 marks a path that
    // cannot be read.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    };
    makeLedgers({"2026-03"});
    _db->journal("sale", ValueMap{{"id", "s"}});
    // Under umask 022 new folders would be 0755 and files 0644, so finding 0700 and 0600 shows the
    // backup sets the modes itself; the old umask is put back right after.
    const mode_t previous = ::umask(022);
    const auto inData = _db->backupNow();
    const auto named = _db->backupNow(true, _tmp.path() + QStringLiteral("/usb/tovra"));
    ::umask(previous);
    ASSERT_TRUE(inData.has_value());
    ASSERT_TRUE(named.has_value());
    EXPECT_EQ(modeOf(dir()), 0700u);
    EXPECT_EQ(modeOf(backups()), 0700u);
    EXPECT_EQ(modeOf(_tmp.path() + QStringLiteral("/usb/tovra")), 0700u);
    for (const QString& folder : {*inData, *named}) {
        SCOPED_TRACE(folder.toStdString());
        for (const char* sub : {"", "/ledger", "/journal"}) EXPECT_EQ(modeOf(folder + QLatin1String(sub)), 0700u) << sub;
        for (const char* file : {"/main.db", "/ledger/2026-03.db", "/journal/2026-03.jsonl"})
            EXPECT_EQ(modeOf(folder + QLatin1String(file)), 0600u) << file;
    }
    // The data folder's own files are also expected to be 0600 after the backups.
    for (const char* file : {"/main.db", "/ledger/2026-03.db", "/journal/2026-03.jsonl"})
        EXPECT_EQ(modeOf(dir() + QLatin1String(file)), 0600u) << file;
}

// The daily backup started on a worker must copy the files as they were at its start, even while
// 50 writes go to main and the ledger meanwhile.
TEST_F(BackupTest, DailyBackupOnItsWorkerHoldsTheFilesAsTheyWereWhenItStarted) {
    makeLedgers({"2026-03"});
    const QByteArray mainAtStart = bytes(dir() + "/main.db");
    const QByteArray ledgerAtStart = bytes(dir() + "/ledger/2026-03.db");
    _db->startDailyBackupIfNeeded();
    // The counter goes on while the copies are made.
    for (int i = 0; i < 50; ++i) {
        data::dbPut(_db->main(), data::st("products"), QStringLiteral("n%1").arg(i), ValueMap{{"i", i}});
        data::dbPut(*_db->ledgerFor("2026-03"), data::st("sales"), QStringLiteral("s%1").arg(i), ValueMap{{"i", i}});
    }
    // Remembered once the worker is done, here at close.
    _db->close();
    const QString folder = backups() + "/tovra_2026-03-05_0907";
    EXPECT_EQ(bytes(folder + "/main.db"), mainAtStart);
    EXPECT_EQ(bytes(folder + "/ledger/2026-03.db"), ledgerAtStart);

    _db = data::Db::openAt(dir(), _factory);
    EXPECT_EQ(data::dbGet(_db->main(), data::st("meta"), "lastBackup"),
              std::optional<ValueMap>(ValueMap{{"day", "2026-03-05"}, {"path", folder}}));
    // The reopened Db finds today's record, so no second folder is made, and finishDailyBackup
    // leaves one backup in place.
    _db->startDailyBackupIfNeeded();  // already made today
    _db->finishDailyBackup();
    EXPECT_EQ(entries(backups()).size(), 1);
}

// Puts a shorter file in main.db's place right after a backup opened it, as a compaction that
// finishes at that moment does.
class RenamedOverAfterOpen final : public platform::ForwardingFileSystem {
  public:
    // The file is opened through the forwarding file system first; only then, once and only for
    // main.db, a one-line file is written beside it and moved over its path, and the handle opened
    // before the move is returned.
    std::unique_ptr<platform::ReadFile> openRead(const QString& path) override {
        auto file = ForwardingFileSystem::openRead(path);
        if (armed && path.endsWith(QStringLiteral("/main.db"))) {
            armed = false;
            const QString next = path + QStringLiteral(".next");
            {
                // The inner scope closes the shorter file before it replaces main.db.
                const auto shorter = real().openTruncate(next);
                shorter->append("{\"compacted\":true}\n");
                shorter->close();
            }
            real().replace(next, path);
        }
        return file;
    }
    bool armed = false;
};

// The copy is of the file the backup opened, whole: a file renamed over its path meanwhile
// neither cuts it nor mixes into it.
TEST_F(BackupTest, AFileRenamedOverMainAfterItWasOpenedIsCopiedWhole) {
    // The fixture's Db is closed so the same folder can be reopened through the forwarding file
    // system.
    _db->close();
    RenamedOverAfterOpen fs;
    mireld::DatabaseFactoryIo factory(fs);
    _db = data::Db::openAt(dir(), factory);
    // 200 writes make main.db far longer than the one-line replacement, so a copy cut short or
    // mixed with it would show.
    for (int i = 0; i < 200; ++i)
        data::dbPut(_db->main(), data::st("levels"), QStringLiteral("p%1").arg(i), ValueMap{{"qty", i}});
    const QByteArray opened = bytes(dir() + "/main.db");
    fs.armed = true;
    const data::Db::BackupResult result = _db->backup();
    ASSERT_TRUE(result.folder.has_value()) << result.failure.toStdString();
    // armed being false proves the backup opened main.db through openRead and that the replacement
    // really happened.
    EXPECT_FALSE(fs.armed);
    // The copy must equal the bytes the backup opened, not the shorter file now at that path.
    EXPECT_EQ(bytes(*result.folder + "/main.db"), opened);
    _db->close();
}

}  // namespace
