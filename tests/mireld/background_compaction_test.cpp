// Compaction off the committing call: a commit that makes it due returns while a worker writes
// the new file; later commits go on appending; the new file (the snapshot and then the lines
// committed since) goes in place at a later commit, at close, through a queued call or when
// compact() waits for it. When the worker's file calls fail, every commit stays in the file and
// the next compaction tries again.
#include "database_snapshot.h"
#include "mireld/database_factory_io.h"
#include "mireld/database_internals.h"
#include "mireld/errors.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "platform/fault_injecting_file_system.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>

namespace mireld {
namespace {

using platform::FileOp;

const QString kItems = QStringLiteral("items");

class BackgroundCompactionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.path() + QStringLiteral("/main.db");
        db = factory.openDatabase(path);
        db->transaction([&](MireldTransaction& txn) {
            for (int i = 0; i < 20; ++i) txn.store(kItems).txnPut(txn, item(0, i), key(i));
        });
    }

    static Value key(int i) { return Value(QStringLiteral("k%1").arg(i, 2, 10, QChar(u'0'))); }
    static Value item(int round, int i) {
        return Value(ValueMap{{QStringLiteral("round"), Value(round)},
                              {QStringLiteral("name"), Value(QStringLiteral("صنف %1").arg(i))}});
    }
    // Rewrites a few records and deletes one, in one transaction.
    void commit(int round) {
        db->transaction([&](MireldTransaction& txn) {
            MireldStore& store = txn.store(kItems);
            for (int i = 0; i < 3; ++i)
                store.txnPut(txn, item(round, (round + i) % 20), key((round + i) % 20));
            store.txnDelete(txn, key((round + 7) % 20));
        });
    }
    // Commits until a commit starts a compaction; answers the next round.
    int commitUntilCompactionStarts(int round = 1) {
        for (; round < 100 && !DatabaseInternals::compactionUnderWay(*db); ++round) commit(round);
        EXPECT_TRUE(DatabaseInternals::compactionUnderWay(*db)) << "no commit started a compaction";
        return round;
    }
    // Holds the worker at the first call of op on the "~" file.
    void holdWorkerAt(FileOp op, int nth = 1) {
        platform::Fault hold;
        hold.op = op;
        hold.nth = nth;
        hold.pathEndsWith = QStringLiteral("/~main.db");
        hold.hold = true;
        fake.add(hold);
    }
    // What an open of a copy of the files as they are now finds (as after a crash now).
    snapshot::State reopened() {
        platform::FileSystem& fs = platform::FileSystem::standard();
        const QString check = dir.path() + QStringLiteral("/check");
        fs.removeAll(check);
        fs.makeDirs(check);
        for (const QString& name : {QStringLiteral("main.db"), QStringLiteral("main.db.commit")}) {
            if (fs.isFile(dir.path() + u'/' + name))
                fs.copyFile(dir.path() + u'/' + name, check + u'/' + name);
        }
        DatabaseFactoryIo other(fs);
        std::shared_ptr<MireldDatabase> again = other.openDatabase(check + QStringLiteral("/main.db"));
        EXPECT_FALSE(again->wasRepaired());
        snapshot::State state = snapshot::read(*again);
        again->close();
        return state;
    }
    qint64 liveRecords() const {
        qint64 n = 0;
        for (const auto& store : db->stores()) n += store->recordCount();
        return n;
    }
    QString tmpPath() const { return dir.path() + QStringLiteral("/~main.db"); }

    QTemporaryDir dir;
    QString path;
    platform::FaultInjectingFileSystem fake;
    DatabaseFactoryIo factory{fake};
    std::shared_ptr<MireldDatabase> db;
};

TEST_F(BackgroundCompactionTest, CommitsGoOnWhileTheWorkerWritesAndFollowItIntoTheNewFile) {
    holdWorkerAt(FileOp::Sync);  // the snapshot is written, not yet forced
    int round = commitUntilCompactionStarts();
    ASSERT_TRUE(fake.waitUntilHeld());
    const qint64 compactsBefore = db->exportStat().compactCount;
    // The worker is stuck: these commits return all the same, durable in the old file.
    for (int n = 0; n < 5; ++n) commit(round++);
    db->transaction([&](MireldTransaction& txn) {
        txn.store(QStringLiteral("new store")).txnPut(txn, item(round, 1), key(1));
    });
    EXPECT_EQ(db->exportStat().compactCount, compactsBefore);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");

    fake.release();
    ASSERT_TRUE(DatabaseInternals::finishCompaction(*db));
    EXPECT_EQ(db->exportStat().compactCount, compactsBefore + 1);
    EXPECT_FALSE(QFile::exists(tmpPath()));
    // The snapshot's lines, then the six transactions' lines: 4 per rewrite round (3 puts, 1
    // deletion) and the new store's one.
    const qint64 lines = platform::FileSystem::standard().readAll(path).count('\n');
    EXPECT_EQ(db->exportStat().lineCount, lines);
    EXPECT_GT(db->exportStat().obsoleteLineCount, 0);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");

    // Appends and their commit note go on in the new file.
    commit(round++);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
    // A compaction this commit started may have put its file in place already: the counts
    // follow once it is taken over.
    if (DatabaseInternals::compactionUnderWay(*db)) {
        ASSERT_TRUE(DatabaseInternals::finishCompaction(*db));
    }
    EXPECT_EQ(db->exportStat().lineCount, platform::FileSystem::standard().readAll(path).count('\n'));
}

TEST_F(BackgroundCompactionTest, TheNextCommitPutsAFinishedRunInPlace) {
    int round = commitUntilCompactionStarts();
    const qint64 compactsBefore = db->exportStat().compactCount;
    // However long the worker takes, once it has written, the very next commit puts the new
    // file in place (and may start the next run at once: this small file is soon due again).
    QElapsedTimer timer;
    timer.start();
    while (!DatabaseInternals::compactionWritten(*db) && timer.elapsed() < 300000) QThread::msleep(2);
    ASSERT_TRUE(DatabaseInternals::compactionWritten(*db));
    commit(round++);
    EXPECT_EQ(db->exportStat().compactCount, compactsBefore + 1);
    EXPECT_EQ(db->exportStat().lineCount, platform::FileSystem::standard().readAll(path).count('\n'));
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
}

// The worker copies the commits made while it wrote the snapshot after it, and forces them, before
// it puts its file in place. Until the rename the database file alone holds every commit, as a
// crash at that moment would find.
TEST_F(BackgroundCompactionTest, TheWorkerCopiesTheCommitsMadeMeanwhileBeforeTheSwap) {
    platform::FileSystem& fs = platform::FileSystem::standard();
    holdWorkerAt(FileOp::Sync);  // the snapshot is written, not yet forced
    int round = commitUntilCompactionStarts();
    ASSERT_TRUE(fake.waitUntilHeld());
    const qint64 atStart = fs.fileSize(path);
    const qint64 compactsBefore = db->exportStat().compactCount;
    for (int n = 0; n < 5; ++n) commit(round++);
    const QByteArray meanwhile = fs.readAll(path).sliced(atStart);
    const int syncsBefore = fake.calls(FileOp::Sync);
    fake.release();
    QElapsedTimer timer;
    timer.start();
    while (!DatabaseInternals::compactionWritten(*db) && timer.elapsed() < 300000) QThread::msleep(2);
    ASSERT_TRUE(DatabaseInternals::compactionWritten(*db));
    EXPECT_FALSE(fs.exists(tmpPath())) << "the worker left the rename to the next commit";
    const QByteArray copied = fs.readAll(path);
    EXPECT_TRUE(copied.endsWith(meanwhile)) << "the worker left the commits made meanwhile out";
    EXPECT_EQ(fake.calls(FileOp::Sync), syncsBefore + 1) << "the snapshot and what followed it, forced once";
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");

    // The next commit takes the file over and appends there: the worker's copy, then the
    // commit's own lines, and nothing of the new file forced but them. (The next run it may
    // start is held until the checks are done.)
    holdWorkerAt(FileOp::Open);
    const int syncsBeforeSwap = fake.calls(FileOp::Sync);
    commit(round++);
    EXPECT_EQ(fake.calls(FileOp::Sync), syncsBeforeSwap + 1) << "the swap forced the new file again";
    EXPECT_EQ(db->exportStat().compactCount, compactsBefore + 1);
    const QByteArray swapped = fs.readAll(path);
    EXPECT_TRUE(swapped.startsWith(copied));
    EXPECT_EQ(swapped.sliced(copied.size()).count('\n'), 5) << "a header and the commit's four lines";
    EXPECT_EQ(db->exportStat().lineCount, fs.readAll(path).count('\n'));
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
    if (DatabaseInternals::compactionUnderWay(*db)) {
        EXPECT_TRUE(fake.waitUntilHeld());
    }
    fake.clear();
    fake.release();
}

// The worker renames its file over the database file and then forces the folder; a commit that
// comes meanwhile writes its lines to the new file, and returns only once the folder is forced:
// until then a power cut could bring the old file back without it. When the worker's flush
// fails, that commit tries it itself; failing too, it fails whole, and the one after it flushes
// the folder first.
TEST_F(BackgroundCompactionTest, TheNextCommitReturnsOnlyOnceTheRenameIsOnTheDevice) {
    platform::FileSystem& fs = platform::FileSystem::standard();
    auto waitUntil = [](const std::function<bool()>& done) {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 300000) QThread::msleep(2);
        return done();
    };
    platform::Fault hold;
    hold.op = FileOp::SyncDir;
    hold.hold = true;
    fake.add(hold);
    int round = commitUntilCompactionStarts();
    ASSERT_TRUE(fake.waitUntilHeld());
    ASSERT_FALSE(fs.exists(tmpPath())) << "held before the rename";
    const qint64 before = fs.fileSize(path);
    std::atomic<bool> returned{false};
    std::future<void> committed = std::async(std::launch::async, [&] {
        commit(round);
        returned = true;
    });
    EXPECT_TRUE(waitUntil([&] { return fs.fileSize(path) > before; })) << "the commit waited to write";
    EXPECT_EQ(committed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a commit returned before the rename was on the device";
    EXPECT_FALSE(returned);
    fake.release();
    committed.get();
    ++round;
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");

    // The folder's flush fails, on the worker and again when the commit tries it itself.
    if (DatabaseInternals::compactionUnderWay(*db)) {
        ASSERT_TRUE(DatabaseInternals::finishCompaction(*db));
    }
    fake.clear();
    platform::Fault fails;
    fails.op = FileOp::SyncDir;
    fails.always = true;
    fake.add(fails);
    commitUntilCompactionStarts(round);
    ASSERT_TRUE(waitUntil([&] { return DatabaseInternals::compactionWritten(*db); }));
    ASSERT_FALSE(fs.exists(tmpPath())) << "the worker did not put its file in place";
    const QByteArray file = fs.readAll(path);
    const snapshot::State state = snapshot::read(*db);
    EXPECT_THROW(commit(round), DatabaseException);
    EXPECT_EQ(fs.readAll(path), file) << "the failed commit's lines stayed";
    EXPECT_EQ(snapshot::diff(snapshot::read(*db), state).toStdString(), "");
    fake.clear();
    commit(round);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
    if (DatabaseInternals::compactionUnderWay(*db)) {
        ASSERT_TRUE(DatabaseInternals::finishCompaction(*db));
    }
    EXPECT_EQ(db->exportStat().lineCount, fs.readAll(path).count('\n'));
}

// The worker renames only while no append runs, after copying every line appended to the old
// file: a commit that comes while it is between its last copy and the rename waits, and then
// appends to the new file. Were it to append to the old file then, the rename would lose it.
TEST_F(BackgroundCompactionTest, NoCommitFallsBetweenTheWorkersLastCopyAndItsRename) {
    platform::FileSystem& fs = platform::FileSystem::standard();
    holdWorkerAt(FileOp::Close);  // the last copy is forced; the rename comes next
    int round = commitUntilCompactionStarts();
    ASSERT_TRUE(fake.waitUntilHeld());
    std::future<void> committed = std::async(std::launch::async, [&] { commit(round); });
    EXPECT_EQ(committed.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a commit ran between the worker's last copy and its rename";
    fake.release();
    committed.get();
    EXPECT_FALSE(fs.exists(tmpPath()));
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
    if (DatabaseInternals::compactionUnderWay(*db)) {
        ASSERT_TRUE(DatabaseInternals::finishCompaction(*db));
    }
    EXPECT_EQ(db->exportStat().lineCount, fs.readAll(path).count('\n'));
}

// compact() after a background run that has put its file in place but whose folder flush no
// commit has waited for yet: the explicit run's own rename is forced too, not taken as done by
// the earlier flush.
TEST_F(BackgroundCompactionTest, AnExplicitCompactionForcesItsOwnRename) {
    commitUntilCompactionStarts();
    QElapsedTimer timer;
    timer.start();
    while (!DatabaseInternals::compactionWritten(*db) && timer.elapsed() < 300000) QThread::msleep(2);
    ASSERT_TRUE(DatabaseInternals::compactionWritten(*db));
    const int replaces = fake.calls(FileOp::Replace);
    const int folderFlushes = fake.calls(FileOp::SyncDir);
    db->compact();
    EXPECT_GE(fake.calls(FileOp::Replace), replaces + 1);
    EXPECT_EQ(fake.calls(FileOp::SyncDir) - folderFlushes, fake.calls(FileOp::Replace) - replaces)
        << "a rename of compact()'s was taken as forced by a flush begun before it";
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
}

#if defined(__linux__)
// The file a swap replaced is let go off the committing call, but it is let go: after close no
// handle of this process still points at a removed copy of the database file.
TEST_F(BackgroundCompactionTest, TheReplacedFileIsLetGoByClose) {
    auto handlesOfRemovedFile = [&] {
        int n = 0;
        const QDir fds(QStringLiteral("/proc/self/fd"));
        for (const QString& fd : fds.entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Files)) {
            const QString target = QFile::symLinkTarget(fds.filePath(fd));
            if (target.startsWith(path) && target.endsWith(QStringLiteral("(deleted)"))) ++n;
        }
        return n;
    };
    int round = commitUntilCompactionStarts();
    db->compact();  // waits for the run and swaps it in, then compacts once more
    commit(round++);
    db->close();
    EXPECT_EQ(handlesOfRemovedFile(), 0);
}
#endif

TEST_F(BackgroundCompactionTest, ExplicitCompactionWaitsForTheRunAndLeavesOnlyLiveRecords) {
    holdWorkerAt(FileOp::Append);
    int round = commitUntilCompactionStarts();
    ASSERT_TRUE(fake.waitUntilHeld());
    commit(round++);
    fake.release();
    db->compact();
    EXPECT_FALSE(DatabaseInternals::compactionUnderWay(*db));
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 0);
    EXPECT_EQ(db->exportStat().lineCount, 1 + liveRecords());
    EXPECT_EQ(platform::FileSystem::standard().readAll(path).count('\n'), 1 + liveRecords());
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
}

TEST_F(BackgroundCompactionTest, CloseGivesUpARunningCompactionAndRemovesItsFile) {
    holdWorkerAt(FileOp::Append);
    int round = commitUntilCompactionStarts();
    ASSERT_TRUE(fake.waitUntilHeld());
    commit(round++);
    const snapshot::State state = snapshot::read(*db);
    const QByteArray file = platform::FileSystem::standard().readAll(path);
    // Released but most likely not finished when close asks it to stop: either way, nothing of
    // it may remain but, at most, the new file with every commit.
    fake.release();
    db->close();
    EXPECT_FALSE(QFile::exists(tmpPath()));
    const QByteArray after = platform::FileSystem::standard().readAll(path);
    EXPECT_TRUE(after == file || after.count('\n') < file.count('\n'));
    db = factory.openDatabase(path);
    EXPECT_EQ(snapshot::diff(snapshot::read(*db), state).toStdString(), "");
}

TEST_F(BackgroundCompactionTest, AQueuedCallPutsTheFileInPlaceWhenTheEventLoopTurns) {
    if (QCoreApplication::instance()) GTEST_SKIP() << "needs to own the application object";
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    commitUntilCompactionStarts();
    const qint64 compactsBefore = db->exportStat().compactCount;
    QElapsedTimer timer;
    timer.start();
    while (DatabaseInternals::compactionUnderWay(*db) && timer.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(DatabaseInternals::compactionUnderWay(*db)) << "no commit came, and no queued call either";
    EXPECT_EQ(db->exportStat().compactCount, compactsBefore + 1);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
    db->close();
    db.reset();  // its queued-call object goes with the next deferred deletions
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A failing file call of the background run: the commit that started it, and every later one,
// stay in the file; no "~" file is left; the next compaction starts afresh and succeeds.
struct WorkerFault {
    const char* name;
    FileOp op;
    int nth;
    qint64 tornBytes;
};

class FailingBackgroundCompactionTest : public BackgroundCompactionTest,
                                        public ::testing::WithParamInterface<WorkerFault> {};

TEST_P(FailingBackgroundCompactionTest, CommitsStayDurableAndTheNextCompactionTriesAgain) {
    const WorkerFault& c = GetParam();
    platform::Fault fault;
    fault.op = c.op;
    fault.nth = c.nth;
    fault.tornBytes = c.tornBytes;
    fault.pathContains = QStringLiteral("/~main.db");
    fake.add(fault);
    // Held before the snapshot is forced, so that commits come between the snapshot and the
    // swap and the tail copy has lines to copy.
    holdWorkerAt(FileOp::Sync);
    int round = commitUntilCompactionStarts();
    const qint64 compactsBefore = db->exportStat().compactCount;
    // A failure before the hold ends the run before it.
    while (!fake.waitUntilHeld(20) && !DatabaseInternals::compactionWritten(*db)) {
    }
    if (!DatabaseInternals::compactionWritten(*db)) {
        for (int n = 0; n < 3; ++n) commit(round++);
        fake.release();
    }
    EXPECT_FALSE(DatabaseInternals::finishCompaction(*db));
    EXPECT_EQ(fake.injected(), 1);
    EXPECT_EQ(db->exportStat().compactCount, compactsBefore);
    EXPECT_FALSE(QFile::exists(tmpPath())) << "the failed run left its file";
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
    EXPECT_EQ(db->exportStat().lineCount, platform::FileSystem::standard().readAll(path).count('\n'));

    fake.clear();
    fake.release();
    commitUntilCompactionStarts(round);
    ASSERT_TRUE(DatabaseInternals::finishCompaction(*db));
    EXPECT_EQ(db->exportStat().compactCount, compactsBefore + 1);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailingBackgroundCompactionTest,
    ::testing::Values(
        WorkerFault{"CreateFails", FileOp::Open, 1, -1}, WorkerFault{"WriteFails", FileOp::Append, 1, -1},
        WorkerFault{"WriteTorn", FileOp::Append, 1, 9}, WorkerFault{"FlushFails", FileOp::Sync, 1, -1},
        // On the worker after the snapshot: the lines committed meanwhile, then their flush.
        WorkerFault{"TailCopyFails", FileOp::Append, 2, -1},
        WorkerFault{"TailCopyTorn", FileOp::Append, 2, 5}, WorkerFault{"TailFlushFails", FileOp::Sync, 2, -1},
        WorkerFault{"RenameFails", FileOp::Replace, 1, -1}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace mireld
