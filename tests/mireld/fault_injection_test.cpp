// File failures under the engine: a commit, compaction or open whose file call fails leaves the
// stores and the file agreeing, the database usable, and a reopen with the last committed state.
#include "database_snapshot.h"
#include "mireld/database_factory_io.h"
#include "mireld/errors.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "platform/fault_injecting_file_system.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <cerrno>
#include <functional>

namespace mireld {
namespace {

using platform::FileOp;

const QString kProducts = QStringLiteral("products");

Value product(int n, const QString& name) {
    return Value(ValueMap{{QStringLiteral("n"), Value(n)}, {QStringLiteral("name"), Value(name)}});
}

// A transaction of the usual shape: one update, one new record, one deletion.
void commitChange(MireldDatabase& db, int round) {
    db.transaction([&](MireldTransaction& txn) {
        MireldStore& store = txn.store(kProducts);
        store.txnPut(txn, product(round, QStringLiteral("تحديث %1").arg(round)),
                     Value(QStringLiteral("p01")));
        store.txnPut(txn, product(round, QStringLiteral("جديد")), Value(QStringLiteral("new%1").arg(round)));
        store.txnDelete(txn, Value(QStringLiteral("p%1").arg(2 + round % 8, 2, 10, QChar(u'0'))));
    });
}

class FaultInjectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.path() + QStringLiteral("/main.db");
        db = factory.openDatabase(path);
        db->transaction([&](MireldTransaction& txn) {
            for (int i = 1; i <= 10; ++i)
                txn.store(kProducts).txnPut(txn, product(i, QStringLiteral("صنف %1").arg(i)),
                                            Value(QStringLiteral("p%1").arg(i, 2, 10, QChar(u'0'))));
        });
    }

    // What an open of the file as it is now finds. A copy is opened, so that the repair an open
    // may do never changes the file under the database being tested.
    // With the engine's commit note too, the open sees what a crash at this moment leaves.
    snapshot::State reopened(bool withCommitNote = false) {
        platform::FileSystem& fs = platform::FileSystem::standard();
        const QString check = dir.path() + QStringLiteral("/check");
        fs.removeAll(check);
        fs.makeDirs(check);
        fs.copyFile(path, check + QStringLiteral("/main.db"));
        if (withCommitNote && fs.isFile(path + QStringLiteral(".commit")))
            fs.copyFile(path + QStringLiteral(".commit"), check + QStringLiteral("/main.db.commit"));
        DatabaseFactoryIo other(fs);
        std::shared_ptr<MireldDatabase> again = other.openDatabase(check + QStringLiteral("/main.db"));
        snapshot::State state = snapshot::read(*again);
        again->close();
        return state;
    }

    QTemporaryDir dir;
    QString path;
    platform::FaultInjectingFileSystem fake;
    DatabaseFactoryIo factory{fake};
    std::shared_ptr<MireldDatabase> db;
};

struct CommitFault {
    const char* name;
    FileOp op;
    const char* pathEnd;  // "main.db": the database file
    qint64 tornBytes;     // Append: part written before the failure
    bool truncateFails;   // the cut back of the database file after the failure fails as well
};

class FailedCommitTest : public FaultInjectionTest, public ::testing::WithParamInterface<CommitFault> {};

TEST_P(FailedCommitTest, ThrowsKeepsMemoryAndFileAndTheNextCommitWorks) {
    const CommitFault& c = GetParam();
    commitChange(*db, 1);
    const snapshot::State before = snapshot::read(*db);
    const DatabaseExportStat statBefore = db->exportStat();
    const qint64 sizeBefore = fake.fileSize(path);

    platform::Fault fault;
    fault.op = c.op;
    fault.tornBytes = c.tornBytes;
    fault.pathEndsWith = QString::fromLatin1(c.pathEnd);
    fake.add(fault);
    if (c.truncateFails) {
        platform::Fault cut;
        cut.op = FileOp::Truncate;
        cut.pathEndsWith = QStringLiteral("/main.db");
        fake.add(cut);
    }
    try {
        commitChange(*db, 2);
        FAIL() << "the commit reported success";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), DatabaseException::kErrIo) << e.what();
    }
    fake.clear();
    EXPECT_EQ(snapshot::diff(snapshot::read(*db), before).toStdString(), "")
        << "memory changed by a failed commit";
    EXPECT_EQ(db->exportStat().lineCount, statBefore.lineCount);
    EXPECT_EQ(db->exportStat().obsoleteLineCount, statBefore.obsoleteLineCount);
    // When even the cut back fails, the file is set right by the next write, which cuts first;
    // a crash before that write must not bring the failed commit back at the next open.
    if (!c.truncateFails) {
        EXPECT_EQ(fake.fileSize(path), sizeBefore) << "the failed write was not cut back";
        EXPECT_EQ(snapshot::diff(reopened(), before).toStdString(), "") << "the file disagrees with memory";
    }
    EXPECT_EQ(snapshot::diff(reopened(/*withCommitNote=*/true), before).toStdString(), "")
        << "a crash now would bring back a commit that reported failure";

    // Still usable: the same change commits now, and both survive a reopen.
    commitChange(*db, 2);
    const snapshot::State after = snapshot::read(*db);
    EXPECT_NE(snapshot::diff(after, before).toStdString(), "");
    EXPECT_EQ(snapshot::diff(reopened(), after).toStdString(), "");
    commitChange(*db, 3);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, FailedCommitTest,
    ::testing::Values(CommitFault{"WriteFails", FileOp::Append, "/main.db", -1, false},
                      CommitFault{"WriteTornAfterTenBytes", FileOp::Append, "/main.db", 10, false},
                      CommitFault{"WriteTornAndCutBackFails", FileOp::Append, "/main.db", 25, true},
                      CommitFault{"FlushFails", FileOp::Sync, "/main.db", -1, false},
                      CommitFault{"FlushFailsAndCutBackFails", FileOp::Sync, "/main.db", -1, true}),
    [](const auto& param) { return std::string(param.param.name); });

struct CompactFault {
    const char* name;
    FileOp op;
    const char* pathPart;
    qint64 tornBytes;
};

class FailedCompactionTest : public FaultInjectionTest, public ::testing::WithParamInterface<CompactFault> {};

TEST_P(FailedCompactionTest, ExplicitCompactionKeepsTheDatabaseWhole) {
    const CompactFault& c = GetParam();
    commitChange(*db, 1);
    const snapshot::State before = snapshot::read(*db);
    platform::Fault fault;
    fault.op = c.op;
    fault.pathContains = QString::fromLatin1(c.pathPart);
    fault.tornBytes = c.tornBytes;
    fake.add(fault);
    bool threw = false;
    try {
        db->compact();
    } catch (const DatabaseException& e) {
        threw = true;
        EXPECT_EQ(e.code(), DatabaseException::kErrIo) << e.what();
    }
    // Only a failure after the new file is in place may go unreported.
    if (c.op != FileOp::SyncDir) {
        EXPECT_TRUE(threw) << "a failed compaction reported success";
    }
    fake.clear();
    EXPECT_EQ(snapshot::diff(snapshot::read(*db), before).toStdString(), "");
    EXPECT_EQ(snapshot::diff(reopened(), before).toStdString(), "");

    // Commits after the failure land in the file the next open reads.
    commitChange(*db, 2);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
    db->compact();
    commitChange(*db, 3);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
}

TEST_P(FailedCompactionTest, CompactionAfterACommitFailsButTheCommitStands) {
    const CompactFault& c = GetParam();
    // Rewrite the same records until the next commit is the one that compacts.
    platform::Fault fault;
    fault.op = c.op;
    fault.pathContains = QString::fromLatin1(c.pathPart);
    fault.tornBytes = c.tornBytes;
    fake.add(fault);
    qint64 compactsBefore = db->exportStat().compactCount;
    int round = 1;
    // The run starts at a commit and is put in place by the first commit after its worker ends;
    // on a loaded machine that worker may take longer than forty quick commits.
    QElapsedTimer waited;
    waited.start();
    for (; fake.injected() == 0 && (round < 40 || waited.elapsed() < 30000); ++round) {
        commitChange(*db, round);  // the commit itself is durable: no error
        if (round >= 40) QThread::msleep(5);
    }
    ASSERT_GT(fake.injected(), 0) << "no compaction was attempted";
    fake.clear();
    const snapshot::State state = snapshot::read(*db);
    EXPECT_EQ(snapshot::diff(reopened(), state).toStdString(), "");
    if (c.op != FileOp::SyncDir) {
        EXPECT_EQ(db->exportStat().compactCount, compactsBefore);
    }
    commitChange(*db, round);
    EXPECT_EQ(snapshot::diff(reopened(), snapshot::read(*db)).toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Faults, FailedCompactionTest,
                         ::testing::Values(CompactFault{"TempFileCreateFails", FileOp::Open, "/~main.db", -1},
                                           CompactFault{"TempWriteFails", FileOp::Append, "/~main.db", -1},
                                           CompactFault{"TempWriteTorn", FileOp::Append, "/~main.db", 7},
                                           CompactFault{"TempFlushFails", FileOp::Sync, "/~main.db", -1},
                                           CompactFault{"RenameFails", FileOp::Replace, "/~main.db", -1},
                                           CompactFault{"FolderFlushFails", FileOp::SyncDir, "", -1}),
                         [](const auto& param) { return std::string(param.param.name); });

// The kind of a failed file call reaches the caller, so the shop face can say "the disk is full".
TEST_F(FaultInjectionTest, AFailedCommitOrCompactionSaysWhatKindOfFailureItMet) {
    struct Case {
        const char* name;
        FileOp op;
        int osError;
        platform::IoErrorKind kind;
        bool compact;
    };
    const Case cases[] = {
        {"disk full on write", FileOp::Append, ENOSPC, platform::IoErrorKind::DiskFull, false},
        {"read-only disk on flush", FileOp::Sync, EROFS, platform::IoErrorKind::AccessDenied, false},
        {"file busy on rename", FileOp::Replace, EBUSY, platform::IoErrorKind::FileInUse, true},
        {"disk full on compaction", FileOp::Append, ENOSPC, platform::IoErrorKind::DiskFull, true},
        {"device error", FileOp::Sync, EIO, platform::IoErrorKind::Other, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::Fault fault;
        fault.op = c.op;
        fault.osError = c.osError;
        fault.pathContains = c.compact ? QStringLiteral("~main.db") : QStringLiteral("/main.db");
        fake.add(fault);
        try {
            if (c.compact)
                db->compact();
            else
                commitChange(*db, 1);
            ADD_FAILURE() << "no error";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), DatabaseException::kErrIo);
            EXPECT_EQ(platform::ioErrorKindName(e.ioKind()), platform::ioErrorKindName(c.kind)) << e.what();
        }
        fake.clear();
    }
    EXPECT_EQ(
        platform::ioErrorKindName(DatabaseException(DatabaseException::kErrDatabaseClosed, {}).ioKind()),
        QStringLiteral("None"));
}

TEST_F(FaultInjectionTest, FailedFolderCreationFailsTheOpenAndLeavesNothingRegistered) {
    const QString ledger = dir.path() + QStringLiteral("/ledger/2026-12.db");
    fake.failNth(FileOp::MakeDirs);
    EXPECT_THROW(factory.openDatabase(ledger), DatabaseException);
    EXPECT_EQ(factory.openedDatabase(ledger), nullptr);
    fake.clear();
    std::shared_ptr<MireldDatabase> opened = factory.openDatabase(ledger);
    EXPECT_TRUE(opened->isOpen());
    opened->transaction([&](MireldTransaction& txn) {
        txn.store(kProducts).txnPut(txn, product(1, QStringLiteral("x")), Value(QStringLiteral("k")));
    });
    // Read back by another factory once this one has let the file go: one program at a time.
    const snapshot::State state = snapshot::read(*opened);
    opened->close();
    DatabaseFactoryIo other(platform::FileSystem::standard());
    EXPECT_EQ(snapshot::diff(snapshot::read(*other.openDatabase(ledger)), state).toStdString(), "");
}

TEST_F(FaultInjectionTest, FailedFileCreationFailsTheOpen) {
    const QString fresh = dir.path() + QStringLiteral("/fresh.db");
    fake.failNth(FileOp::Open);
    EXPECT_THROW(factory.openDatabase(fresh), DatabaseException);
    EXPECT_EQ(factory.openedDatabase(fresh), nullptr);
    fake.clear();
    EXPECT_EQ(factory.openDatabase(fresh)->version(), 1);
}

TEST_F(FaultInjectionTest, FailedReadFailsTheOpenAndKeepsTheFile) {
    commitChange(*db, 1);
    const snapshot::State state = snapshot::read(*db);
    db->close();
    const QByteArray bytes = platform::FileSystem::standard().readAll(path);
    fake.failNth(FileOp::Read);
    EXPECT_THROW(factory.openDatabase(path), DatabaseException);
    EXPECT_EQ(platform::FileSystem::standard().readAll(path), bytes)
        << "a failed read must never rewrite the file";
    fake.clear();
    EXPECT_EQ(snapshot::diff(snapshot::read(*factory.openDatabase(path)), state).toStdString(), "");
}

TEST_F(FaultInjectionTest, RepairThatCannotSetTheOriginalAsideLosesNothing) {
    db->close();
    QByteArray bytes = platform::FileSystem::standard().readAll(path);
    bytes += "{\"key\":\"cut";  // a torn last line: the open repairs it
    platform::FileSystem::standard().openTruncate(path)->append(bytes);
    for (FileOp op : {FileOp::Open, FileOp::Append, FileOp::Copy}) {
        platform::Fault fault;
        fault.op = op;
        fault.always = true;
        fault.pathContains = QStringLiteral("damaged");
        fake.add(fault);
    }
    bool opened = false;
    try {
        opened = factory.openDatabase(path)->isOpen();
    } catch (const DatabaseException&) {
    }
    fake.clear();
    // Either the open failed or it left the damaged file unrewritten; the bytes are never gone.
    EXPECT_TRUE(platform::FileSystem::standard().readAll(path).startsWith(bytes)) << "opened: " << opened;
}

// A full disk never keeps the shop from starting: an open whose compaction cannot be written
// leaves the file as it is and opens, commits are refused with the disk-full kind and change
// nothing, the next open on the still full disk succeeds, and all is there once space is freed.
TEST_F(FaultInjectionTest, AFullDiskRefusesCommitsButNeverTheOpen) {
    // Enough superseded lines for the open to want a compaction.
    db->close();
    {
        auto append = platform::FileSystem::standard().openAppend(path);
        for (int n = 1; n <= 12; ++n)
            append->append("{\"key\":\"p01\",\"store\":\"products\",\"value\":{\"n\":" + QByteArray::number(n) +
                           "}}\n");
    }
    const snapshot::State before = reopened();
    const QByteArray file = platform::FileSystem::standard().readAll(path);

    fake.fillDisk();
    for (int open = 1; open <= 2; ++open) {
        SCOPED_TRACE(open);
        db = factory.openDatabase(path);
        EXPECT_EQ(snapshot::diff(snapshot::read(*db), before).toStdString(), "");
        try {
            commitChange(*db, 100 + open);
            ADD_FAILURE() << "committed on a full disk";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(platform::ioErrorKindName(e.ioKind()), QStringLiteral("DiskFull")) << e.what();
        }
        EXPECT_EQ(snapshot::diff(snapshot::read(*db), before).toStdString(), "");
        db->close();
        EXPECT_EQ(platform::FileSystem::standard().readAll(path), file);
        EXPECT_FALSE(platform::FileSystem::standard().exists(dir.path() + QStringLiteral("/~main.db")));
    }

    fake.clear();
    db = factory.openDatabase(path);
    EXPECT_EQ(db->exportStat().compactCount, 1);
    EXPECT_EQ(snapshot::diff(snapshot::read(*db), before).toStdString(), "");
    commitChange(*db, 200);
    db->close();
    db = factory.openDatabase(path);
    EXPECT_EQ(snapshot::read(*db).at(kProducts).at(QStringLiteral("p01"))["n"], Value(200));
}

}  // namespace
}  // namespace mireld
