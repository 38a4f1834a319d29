// Opening a database: new and empty files, the "~" file of a finished compaction, meta lines,
// damaged files (repaired, with the original kept aside), the compaction test and the modes.
#include "mireld/errors.h"
#include "platform/fault_injecting_file_system.h"

#include "database_test_support.h"
#include "mireld/database_internals.h"
#include "mireld/fs_database_storage.h"

#include <cerrno>

namespace mireld::testing {
namespace {

using OpenTest = DatabaseTest;

TEST_F(OpenTest, ANewPathGetsItsFoldersAndAFileWithOneMetaLine) {
    auto db = open(QStringLiteral("x/y/new.db"));
    EXPECT_EQ(bytes(QStringLiteral("x/y/new.db")), kMetaLine);
    EXPECT_EQ(db->version(), 1);
    EXPECT_EQ(db->exportStat().lineCount, 1);
    EXPECT_EQ(db->exportStat().compactCount, 0);
    EXPECT_FALSE(db->wasRepaired());
}

TEST_F(OpenTest, AnEmptyFileGetsItsMetaLine) {
    writeBytes(path(), "");
    auto db = open();
    EXPECT_EQ(bytes(), kMetaLine);
    EXPECT_EQ(db->store(QStringLiteral("s")).recordCount(), 0);
}

TEST_F(OpenTest, TheTmpFileIsUsedWhenTheDatabaseFileIsMissing) {
    writeBytes(path(QStringLiteral("~test.db")), kMetaLine + kA);
    auto db = open();
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(bytes(), kMetaLine + kA);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("~test.db"))));
}

TEST_F(OpenTest, MetaLinesDecideTheVersion) {
    struct Case {
        const char* name;
        QByteArray file;
        int version;
        QByteArray after;  // the file after the open
    };
    const Case cases[] = {
        {"version 1", kMetaLine + kA, 1, kMetaLine + kA},
        {"version 0 gets a second meta line", "{\"version\":0,\"mireld\":1}\n" + kA, 1,
         "{\"version\":0,\"mireld\":1}\n" + kA + kMetaLine},
        {"other versions are kept", "{\"version\":7}\n" + kA, 7, "{\"version\":7}\n" + kA},
        {"a later meta line wins", kMetaLine + kA + "{\"version\":3,\"mireld\":1}\n", 3,
         kMetaLine + kA + "{\"version\":3,\"mireld\":1}\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), c.file);
        auto db = open();
        EXPECT_EQ(db->version(), c.version);
        EXPECT_EQ(bytes(), c.after);
        EXPECT_FALSE(db->wasRepaired());
        EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
        db->close();
    }
}

TEST_F(OpenTest, TheLastLineOfAKeyWinsAndADeletionLineRemovesIt) {
    writeBytes(path(), kMetaLine + kA + kB + "{\"key\":\"a\",\"store\":\"s\",\"value\":{\"n\":9}}\n" +
                           "{\"key\":\"b\",\"deleted\":true,\"store\":\"s\"}\n" +
                           "{\"key\":\"m\",\"value\":{\"n\":0}}\n" +
                           "{\"key\":\"m2\",\"store\":\"_main\",\"value\":{\"n\":0}}\n");
    auto db = open();
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(get(*db, QStringLiteral("s"), QStringLiteral("a")), num(9));
    EXPECT_EQ(keys(*db, MireldDatabase::kMainStoreName),
              (QStringList{QStringLiteral("m"), QStringLiteral("m2")}));
    EXPECT_EQ(db->exportStat().lineCount, 7);
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 2);
}

// Damaged files open with what can be read; the original is copied aside first and the file
// is rewritten, so later commits are read back at the next open.
TEST_F(OpenTest, DamagedFilesAreRepairedWithTheOriginalKeptAside) {
    struct Case {
        const char* name;
        QByteArray file;
        QStringList keys;  // of store "s" after the open
    };
    const Case cases[] = {
        {"cut last line", kMetaLine + kA + kB + "{\"key\":\"c\",\"sto", {"a", "b"}},
        {"invalid UTF-8 in a line",
         kMetaLine + kA + "{\"key\":\"x\",\"store\":\"s\",\"value\":\"\xff\"}\n" + kB,
         {"a", "b"}},
        {"empty line", kMetaLine + kA + "\n" + kB, {"a", "b"}},
        // No meta line that can be read: the records after it are kept under a new one.
        {"garbage first line", "garbage\n" + kA + kB, {"a", "b"}},
        {"record line first", kA + kB, {"a", "b"}},
        {"empty first line then records", "\n" + kA, {"a"}},
        {"neither key nor version", kMetaLine + kA + "{\"x\":1}\n" + kB, {"a"}},
        {"line that is JSON but no object", kMetaLine + kA + "[1,2]\n" + kB, {"a", "b"}},
        {"null line", kMetaLine + kA + "null\n" + kB, {"a", "b"}},
        {"live record without value", kMetaLine + kA + "{\"key\":\"x\",\"store\":\"s\"}\n" + kB, {"a", "b"}},
        {"store that is no text",
         kMetaLine + kA + "{\"key\":\"x\",\"store\":1,\"value\":{}}\n" + kB,
         {"a", "b"}},
        {"bad UTF-8 and a cut line", kMetaLine + kA + "\xfe\xff\n" + kB + "{\"key\":", {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path());
        QFile::remove(path(QStringLiteral("test.db.commit")));
        for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}))
            QFile::remove(dir.filePath(name));
        writeBytes(path(), c.file);

        auto db = open();
        EXPECT_EQ(keys(*db, QStringLiteral("s")), c.keys);
        EXPECT_EQ(db->version(), 1);
        ASSERT_TRUE(db->wasRepaired());
        EXPECT_EQ(db->damagedCopyPath(), path() + QStringLiteral(".damaged-20260301-143005"));
        EXPECT_EQ(readBytes(db->damagedCopyPath()), c.file);
        QByteArray expected = kMetaLine;
        for (const QString& key : c.keys) expected += key == QStringLiteral("a") ? kA : kB;
        EXPECT_EQ(bytes(), expected);
        EXPECT_EQ(db->exportStat().compactCount, 1);
        EXPECT_EQ(db->exportStat().lineCount, 1 + c.keys.size());

        put(*db, QStringLiteral("s"), QStringLiteral("z"), num(26));
        reopen(db);
        EXPECT_FALSE(db->wasRepaired());
        EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList(c.keys) << QStringLiteral("z"));
        db->close();
    }
}

// A crash can cut a commit anywhere, also exactly at the end of one of its lines; the next
// open removes what there is of it, so a transaction is whole or absent.
TEST_F(OpenTest, ACommitCutShortByACrashIsRemovedWhole) {
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
    const QByteArray before = bytes();
    db->transaction([](MireldTransaction& txn) {
        for (const char* key : {"x", "y", "z"})
            txn.store(QStringLiteral("s")).txnPut(txn, num(2), QString::fromLatin1(key));
    });
    const QByteArray whole = bytes();
    const QByteArray marker = readBytes(path(QStringLiteral("test.db.commit")));
    db->close();
    const qsizetype firstLineEnd = whole.indexOf('\n', before.size()) + 1;
    const QByteArray cuts[] = {whole.left(firstLineEnd), whole.left(firstLineEnd + 5),
                               whole.left(whole.size() - 1)};
    for (const QByteArray& cut : cuts) {
        writeBytes(path(), cut);
        db = open();
        EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
        ASSERT_TRUE(db->wasRepaired());
        EXPECT_EQ(readBytes(db->damagedCopyPath()), cut);
        EXPECT_EQ(bytes(), before);
        put(*db, QStringLiteral("s"), QStringLiteral("b"), num(3));
        reopen(db);
        EXPECT_FALSE(db->wasRepaired());
        EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        del(*db, QStringLiteral("s"), QStringLiteral("b"));
        db->close();
        QFile::remove(db->damagedCopyPath());
        // The marker now names the deletion; put the crashed commit's marker back.
        writeBytes(path(QStringLiteral("test.db.commit")), marker);
    }
}

// A large compacted file ends with an empty header, the bound of the walk back to the last
// header; it opens as the same file without it, as an earlier build compacted it, and a commit
// cut short after either is removed whole.
TEST_F(OpenTest, ALargeCompactedFileEndsWithItsBoundAndOpensAsOneWithout) {
    const QString s = QStringLiteral("s");
    auto db = open();
    const Value big(QString(900, u'x'));
    db->transaction([&](MireldTransaction& txn) {
        for (int i = 0; i < 20000; ++i) txn.store(s).txnPut(txn, big, QStringLiteral("k%1").arg(i, 5, 10, QChar(u'0')));
    });
    db->compact();
    const QByteArray bound = "{\"commit\":0,\"check\":\"cbf29ce484222325\"}\n";
    const QByteArray compacted = bytes();
    ASSERT_TRUE(compacted.endsWith(bound));
    EXPECT_EQ(db->exportStat().lineCount, compacted.count('\n'));
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 1);
    db->transaction([&](MireldTransaction& txn) {
        txn.store(s).txnPut(txn, num(1), QStringLiteral("y1"));
        txn.store(s).txnPut(txn, num(2), QStringLiteral("y2"));
    });
    const QByteArray whole = bytes();
    db->close();
    const QByteArray earlier = compacted.chopped(bound.size()) + whole.sliced(compacted.size());
    const std::pair<const char*, QByteArray> files[] = {{"bounded", whole}, {"as an earlier build wrote it", earlier}};
    for (const auto& [name, file] : files) {
        for (const bool cut : {false, true}) {
            SCOPED_TRACE(std::string(name) + (cut ? ", last commit cut" : ""));
            writeBytes(path(), cut ? file.chopped(3) : file);
            db = open();
            EXPECT_EQ(db->wasRepaired(), cut);
            EXPECT_EQ(db->store(s).currentRecords().size(), cut ? 20000u : 20002u);
            EXPECT_EQ(get(*db, s, QStringLiteral("k19999")), big);
            db->close();
            if (cut) QFile::remove(db->damagedCopyPath());
        }
    }
}

TEST_F(OpenTest, AReadOnlyOpenLeavesACutCommitInTheFileButDoesNotLoadIt) {
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
    const qsizetype before = bytes().size();
    put(*db, QStringLiteral("s"), QStringLiteral("b"), num(2));
    const QByteArray cut = bytes().left(before + 10);
    db->close();
    writeBytes(path(), cut);
    DatabaseOpenOptions options;
    options.mode = DatabaseMode::readOnly;
    db = factory.openDatabaseWithOptions(path(), options);
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
    EXPECT_FALSE(db->wasRepaired());
    EXPECT_EQ(bytes(), cut);
}

TEST_F(OpenTest, AWholeLastCommitAndAFileFromElsewhereAreLeftAlone) {
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
    put(*db, QStringLiteral("s"), QStringLiteral("b"), num(2));
    reopen(db);
    EXPECT_FALSE(db->wasRepaired());
    EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    db->close();
    // A copy put back in place of the file that ends inside where the last commit was, with
    // other bytes there.
    const QByteArray restored = kMetaLine + kA + "{\"key\":\"c\",\"value\":{}}\n";
    ASSERT_LT(restored.size(), (kMetaLine + kA + kB).size());
    writeBytes(path(), restored);
    db = open();
    EXPECT_FALSE(db->wasRepaired());
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
    EXPECT_EQ(keys(*db, MireldDatabase::kMainStoreName), QStringList{QStringLiteral("c")});
    EXPECT_EQ(bytes(), restored);
}

TEST_F(OpenTest, ContentNoReadingCanPlaceFailsTheOpenAndRegistersNothing) {
    struct Case {
        const char* name;
        QByteArray file;
        int code;  // DatabaseException code, or 0 for another engine error
    };
    const Case cases[] = {
        {"codec", "{\"version\":1,\"mireld\":1,\"codec\":\"x\"}\n" + kA, DatabaseException::kErrInvalidCodec},
        {"codec in a later meta line", kMetaLine + kA + "{\"version\":2,\"codec\":\"x\"}\n",
         DatabaseException::kErrInvalidCodec},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), c.file);
        try {
            open();
            ADD_FAILURE() << "opened";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), c.code);
            if (c.code == DatabaseException::kErrInvalidCodec) {
                EXPECT_EQ(e.message(), QStringLiteral("Invalid codec signature"));
            }
        } catch (const MireldError&) {
            EXPECT_EQ(c.code, 0);
        }
        EXPECT_EQ(factory.openedDatabase(path()), nullptr);
        EXPECT_EQ(bytes(), c.file);
    }
}

TEST_F(OpenTest, SupersededLinesAtOpenCompactPastTheThreshold) {
    struct Case {
        int distinct;  // keys written once
        int rewrites;  // lines that supersede an earlier one
        bool compacts;
    };
    // Lines read = 1 meta + distinct + rewrites.
    const Case cases[] = {
        {22, 6, true},   // 6 of 29
        {23, 6, false},  // 6 of 30: exactly 0.2
        {1, 5, false},   // 5 of 7: not more than 5
        {1, 6, true},    // 6 of 8
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rewrites << " of " << 1 + c.distinct + c.rewrites);
        QByteArray file = kMetaLine;
        for (int i = 0; i < c.distinct; ++i)
            file += "{\"key\":\"k" + QByteArray::number(i) + "\",\"value\":{\"n\":0}}\n";
        for (int i = 0; i < c.rewrites; ++i)
            file += "{\"key\":\"k0\",\"value\":{\"n\":" + QByteArray::number(i + 1) + "}}\n";
        writeBytes(path(), file);
        auto db = open();
        EXPECT_EQ(db->exportStat().compactCount, c.compacts ? 1 : 0);
        if (c.compacts) {
            EXPECT_EQ(db->exportStat().lineCount, 1 + c.distinct);
            EXPECT_EQ(db->exportStat().obsoleteLineCount, 0);
        } else {
            EXPECT_EQ(db->exportStat().lineCount, 1 + c.distinct + c.rewrites);
            EXPECT_EQ(db->exportStat().obsoleteLineCount, c.rewrites);
            EXPECT_EQ(bytes(), file);
        }
        EXPECT_FALSE(db->wasRepaired());
        EXPECT_EQ(get(*db, MireldDatabase::kMainStoreName, QStringLiteral("k0")), num(c.rewrites));
        db->close();
    }
}

TEST_F(OpenTest, OnePathOneDatabaseUntilItIsClosed) {
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
    EXPECT_EQ(open(), db);
    EXPECT_EQ(factory.openDatabase(dir.path() + QStringLiteral("/./sub/../test.db")), db);
    db->close();
    auto again = open();
    EXPECT_NE(again, db);
    EXPECT_EQ(get(*again, QStringLiteral("s"), QStringLiteral("a")), num(1));
}

TEST_F(OpenTest, AClosedDatabaseRefusesEveryUse) {
    auto db = open();
    db->close();
    EXPECT_TRUE(db->isClosed());
    const std::function<void()> uses[] = {
        [&] { db->store(QStringLiteral("s")); },
        [&] { put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1)); },
        [&] { db->compact(); },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "no error";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), DatabaseException::kErrDatabaseClosed);
            EXPECT_EQ(e.message(), QStringLiteral("database is closed"));
            EXPECT_EQ(e.toString(), QStringLiteral("[3] database is closed"));
        }
    }
}

TEST_F(OpenTest, ModesTreatAMissingOrPresentFileAsTheySay) {
    auto withMode = [&](DatabaseMode mode) {
        DatabaseOpenOptions options;
        options.mode = mode;
        return factory.openDatabaseWithOptions(path(), options);
    };
    for (const DatabaseMode mode : {DatabaseMode::existing, DatabaseMode::readOnly}) {
        SCOPED_TRACE(mode.index());
        try {
            withMode(mode);
            ADD_FAILURE() << "opened";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), DatabaseException::kErrNotFound);
            EXPECT_EQ(e.message(), QStringLiteral("Database (open existing or read-only) ") + path() +
                                       QStringLiteral(" not found"));
        }
        EXPECT_FALSE(QFile::exists(path()));
    }

    withMode(DatabaseMode::create)->close();
    EXPECT_EQ(bytes(), kMetaLine);

    writeBytes(path(), kMetaLine + kA);
    auto db = withMode(DatabaseMode::empty);
    EXPECT_EQ(db->store(QStringLiteral("s")).recordCount(), 0);
    EXPECT_EQ(bytes(), kMetaLine);
    db->close();

    // A damaged file is left exactly as it is by a read-only open.
    const QByteArray damaged = kMetaLine + kA + "{\"key\":\"c\"";
    writeBytes(path(), damaged);
    db = withMode(DatabaseMode::readOnly);
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
    EXPECT_THROW(put(*db, QStringLiteral("s"), QStringLiteral("b"), num(2)), StateError);
    EXPECT_EQ(bytes(), damaged);
    EXPECT_FALSE(db->wasRepaired());
}

TEST(DatabaseModeTest, TextAndIndex) {
    EXPECT_EQ(DatabaseMode::create.toString(), QStringLiteral("DatabaseMode.create"));
    EXPECT_EQ(DatabaseMode::neverFails.toString(), QStringLiteral("DatabaseMode.neverFails"));
    EXPECT_EQ(DatabaseMode::readOnly.index(), 4);
    EXPECT_EQ(DatabaseOpenOptions{}.effectiveMode(), DatabaseMode::neverFails);
}

}  // namespace
}  // namespace mireld::testing

namespace mireld::testing {
namespace {

class FailingOpenTest : public DatabaseTest {
  protected:
    FailingOpenTest() : DatabaseTest(fs) {}
    platform::FaultInjectingFileSystem fs;
};

// Without its copy aside a damaged file is not rewritten, but it opens: with the records that
// could be read, the reason for the shop face, commits appended as usual; a later open whose
// copy succeeds repairs it, keeping those commits.
TEST_F(FailingOpenTest, ADamagedFileThatCannotBeCopiedAsideOpensUnrewrittenAndIsRepairedLater) {
    const QByteArray damaged = kMetaLine + kA + "not json\n" + "{\"key\":\"c\"";
    writeBytes(path(), damaged);
    platform::Fault fault;
    fault.op = platform::FileOp::Append;
    fault.pathContains = QStringLiteral(".damaged-");
    fault.osError = ENOSPC;
    fs.add(fault);
    auto db = open();
    EXPECT_FALSE(db->wasRepaired());
    ASSERT_TRUE(db->repairPending());
    EXPECT_EQ(platform::ioErrorKindName(db->repairPendingKind()), QStringLiteral("DiskFull"));
    EXPECT_TRUE(db->repairPendingReason().contains(QStringLiteral(".damaged-")))
        << db->repairPendingReason().toStdString();
    EXPECT_EQ(bytes(), damaged) << "rewritten without its copy";
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
    fs.clear();

    // Commits append (after a line end for the cut last line) and never compact the file.
    for (int i = 0; i < 12; ++i) put(*db, QStringLiteral("s"), QStringLiteral("b"), num(i));
    EXPECT_TRUE(bytes().startsWith(damaged + "\n"));
    EXPECT_EQ(db->exportStat().compactCount, 0);
    EXPECT_FALSE(DatabaseInternals::compactionUnderWay(*db));
    EXPECT_THROW(db->compact(), DatabaseException);

    auto again = reopen(db);
    EXPECT_TRUE(again->wasRepaired());
    EXPECT_FALSE(again->repairPending());
    EXPECT_EQ(readBytes(again->damagedCopyPath()).left(damaged.size()), damaged);
    EXPECT_EQ(keys(*again, QStringLiteral("s")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(get(*again, QStringLiteral("s"), QStringLiteral("b")), num(11));
    EXPECT_EQ(bytes().count('\n'), 3);  // meta, a, b
}

// When the reading stopped at a line it could not place, lines after it would not be read back:
// such a file opens with what was read before it, but refuses commits until it is repaired.
TEST_F(FailingOpenTest, ADamagedFileWhoseReadingStoppedRefusesCommitsUntilItsCopyCanBeMade) {
    const QByteArray damaged = kMetaLine + kA + "{\"neither\":1}\n" + kA;
    writeBytes(path(), damaged);
    platform::Fault fault;
    fault.op = platform::FileOp::Open;
    fault.pathContains = QStringLiteral(".damaged-");
    fault.osError = EROFS;
    fs.add(fault);
    auto db = open();
    ASSERT_TRUE(db->repairPending());
    fs.clear();
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
    try {
        put(*db, QStringLiteral("s"), QStringLiteral("b"), num(1));
        ADD_FAILURE() << "a commit went where no open reads it";
    } catch (const DatabaseException& e) {
        EXPECT_EQ(e.code(), DatabaseException::kErrIo);
        EXPECT_EQ(platform::ioErrorKindName(e.ioKind()), QStringLiteral("AccessDenied"));
    }
    EXPECT_FALSE(get(*db, QStringLiteral("s"), QStringLiteral("b")));
    EXPECT_EQ(bytes(), damaged);
    auto again = reopen(db);
    EXPECT_TRUE(again->wasRepaired());
    put(*again, QStringLiteral("s"), QStringLiteral("b"), num(1));
    EXPECT_EQ(get(*reopen(again), QStringLiteral("s"), QStringLiteral("b")), num(1));
}

// A commit cut short by a crash goes even when its copy cannot be made: no part of a
// transaction may survive, and the shop was never told it was saved.
TEST_F(FailingOpenTest, ACutCommitGoesEvenWhenItsCopyCannotBeMade) {
    {
        auto db = open();
        put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
        db->close();
    }
    const QByteArray whole = bytes();
    // Tear the next commit by hand as a crash would: its header written, part of its lines.
    FsDatabaseStorage storage(platform::FileSystem::standard(), path());
    storage.readAll();
    const QByteArray lines = "{\"key\":\"b\",\"store\":\"s\",\"value\":{\"n\":2}}\n"
                             "{\"key\":\"c\",\"store\":\"s\",\"value\":{\"n\":3}}\n";
    storage.appendLines(lines);
    storage.close();
    writeBytes(path(), bytes().chopped(lines.size() - 10));
    platform::Fault fault;
    fault.op = platform::FileOp::Open;
    fault.pathContains = QStringLiteral(".damaged-");
    fs.add(fault);
    auto db = open();
    fs.clear();
    EXPECT_FALSE(db->wasRepaired());
    EXPECT_FALSE(db->repairPending());
    EXPECT_EQ(bytes(), whole);
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
}

// A compaction that cannot finish fails the open; the file stays as it was.
// A compaction only gives room back: when it fails at an open, the file stays as it was and
// the database opens; the next open compacts it.
TEST_F(FailingOpenTest, AnOpenWhoseCompactionFailsLeavesTheFileAsItWasAndOpens) {
    QByteArray file = kMetaLine;
    for (int i = 0; i < 7; ++i) file += "{\"key\":\"k\",\"value\":{\"n\":" + QByteArray::number(i) + "}}\n";
    writeBytes(path(), file);
    fs.failNth(platform::FileOp::Replace);
    auto db = open();
    EXPECT_EQ(bytes(), file);
    EXPECT_EQ(db->exportStat().compactCount, 0);
    EXPECT_EQ(get(*db, MireldDatabase::kMainStoreName, QStringLiteral("k")), num(6));
    reopen(db);
    EXPECT_EQ(db->exportStat().compactCount, 1);
    EXPECT_EQ(get(*db, MireldDatabase::kMainStoreName, QStringLiteral("k")), num(6));
}

}  // namespace
}  // namespace mireld::testing
