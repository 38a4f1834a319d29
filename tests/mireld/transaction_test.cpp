// Transactions: what their actions see, the exact lines a commit appends, the statistics, and
// that a commit either reaches the device whole or changes nothing.
#include "mireld/database_internals.h"
#include "mireld/errors.h"
#include "platform/fault_injecting_file_system.h"

#include "database_test_support.h"
#include "mireld/fs_database_storage.h"

namespace mireld::testing {
namespace {

const QString kS = QStringLiteral("s");
// The exact message a StateError must carry when an ended transaction is used.
const QString kNoLongerActive = QStringLiteral(
    "The transaction is no longer active. Make sure you (a)wait all pending operations in your transaction "
    "block");

using TransactionTest = DatabaseTest;

// The expected lines show stores in creation order (_main, a, b), keys within a store in order of
// their first write (k2 before k1 in b), and only each key's last state (k2 at 3).
TEST_F(TransactionTest, CommitLinesGoStoreByStoreInFirstWriteOrderWithEachKeysLastState) {
    auto db = open();
    put(*db, QStringLiteral("a"), QStringLiteral("old"), num(0));
    const QByteArray before = bytes();
    db->transaction([&](MireldTransaction& txn) {
        MireldStore& b = txn.store(QStringLiteral("b"));
        MireldStore& a = txn.store(QStringLiteral("a"));
        b.txnPut(txn, num(1), QStringLiteral("k2"));
        a.txnPut(txn, num(1), QStringLiteral("k1"));
        b.txnPut(txn, num(2), QStringLiteral("k1"));
        b.txnPut(txn, num(3), QStringLiteral("k2"));
        a.txnDelete(txn, QStringLiteral("old"));
        // Deleting a key that never existed writes nothing, while deleting "old" writes a deletion
        // because it held a record.
        a.txnDelete(txn, QStringLiteral("never there"));
        txn.store(MireldDatabase::kMainStoreName).txnPut(txn, num(4), QStringLiteral("m"));
        b.txnPut(txn, num(5), QStringLiteral("gone"));
        // Putting and then deleting "gone" in one transaction still leaves a deletion line, as the
        // expected bytes show.
        b.txnDelete(txn, QStringLiteral("gone"));
    });
    // "a" was created before "b" (by the first put), "_main" at the open; the lines of a commit
    // of several follow its header.
    const QByteArray added = bytes().sliced(before.size());
    // The first added line is the commit header, and the lines after it are compared byte for
    // byte.
    const qsizetype headerEnd = added.indexOf('\n') + 1;
    EXPECT_TRUE(FsDatabaseStorage::isCommitHeader(added.first(headerEnd)));
    EXPECT_EQ(added.sliced(headerEnd), QByteArray(
                           "{\"key\":\"m\",\"value\":{\"n\":4}}\n"
                           "{\"key\":\"k1\",\"store\":\"a\",\"value\":{\"n\":1}}\n"
                           "{\"key\":\"old\",\"deleted\":true,\"store\":\"a\"}\n"
                           "{\"key\":\"k2\",\"store\":\"b\",\"value\":{\"n\":3}}\n"
                           "{\"key\":\"k1\",\"store\":\"b\",\"value\":{\"n\":2}}\n"
                           "{\"key\":\"gone\",\"deleted\":true,\"store\":\"b\"}\n"));
    // 6 lines and the header; only the deletion of "old" supersedes a live record, and the
    // header, which a compaction drops.
    EXPECT_EQ(db->exportStat().lineCount, 2 + 6 + 1);
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 1 + 1);
    EXPECT_EQ(keys(*db, QStringLiteral("b")), (QStringList{QStringLiteral("k1"), QStringLiteral("k2")}));
    EXPECT_EQ(keys(*db, QStringLiteral("a")), QStringList{QStringLiteral("k1")});
}

// Each case starts from a fresh file where x holds 0, then measures the lines one transaction
// appends and the lines it makes obsolete.
TEST_F(TransactionTest, StatisticsOfRewritesAndDeletions) {
    struct Case {
        const char* name;
        std::function<void(MireldTransaction&)> action;
        qint64 lines;
        qint64 obsolete;
    };
    // Three writes to one key collapse into one line. Deleting an absent key, or only reading,
    // appends nothing at all, so the file stays byte-identical.
    const Case cases[] = {
        {"new key written three times",
         [](MireldTransaction& t) {
             for (int i = 0; i < 3; ++i) t.store(kS).txnPut(t, num(i), QStringLiteral("new"));
         },
         1, 0},
        {"existing key written three times",
         [](MireldTransaction& t) {
             for (int i = 0; i < 3; ++i) t.store(kS).txnPut(t, num(i), QStringLiteral("x"));
         },
         1, 1},
        {"existing key deleted", [](MireldTransaction& t) { t.store(kS).txnDelete(t, QStringLiteral("x")); },
         1, 1},
        {"absent key deleted", [](MireldTransaction& t) { t.store(kS).txnDelete(t, QStringLiteral("none")); },
         0, 0},
        {"reads only",
         [](MireldTransaction& t) {
             t.store(kS).read(QStringLiteral("x"), &t);
             t.store(QStringLiteral("other")).read(QStringLiteral("x"), &t);
         },
         0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = open();
        put(*db, kS, QStringLiteral("x"), num(0));
        const DatabaseExportStat before = db->exportStat();
        const QByteArray file = bytes();
        db->transaction(c.action);
        EXPECT_EQ(db->exportStat().lineCount, before.lineCount + c.lines);
        EXPECT_EQ(db->exportStat().obsoleteLineCount, before.obsoleteLineCount + c.obsolete);
        // The file grows by exactly the counted lines, so a commit of one record adds no header
        // line.
        EXPECT_EQ(bytes().count('\n'), file.count('\n') + c.lines);
        if (c.lines == 0) {
            EXPECT_EQ(bytes(), file);
        }
        db->close();
        // The file is removed so the next case opens a fresh one.
        QFile::remove(path());
    }
}

TEST_F(TransactionTest, TheActionSeesItsOwnWritesAndOthersSeeOnlyCommittedOnes) {
    auto db = open();
    put(*db, kS, QStringLiteral("x"), num(0));
    db->transaction([&](MireldTransaction& txn) {
        MireldStore& s = txn.store(kS);
        s.txnPut(txn, num(1), QStringLiteral("x"));
        // A read given the transaction sees its uncommitted write, while a read given nullptr sees
        // the committed state.
        EXPECT_EQ(s.read(QStringLiteral("x"), &txn), num(1));
        EXPECT_EQ(s.read(QStringLiteral("x"), nullptr), num(0));  // through the database
        s.txnPut(txn, num(2), QStringLiteral("y"));
        s.txnDelete(txn, QStringLiteral("y"));
        EXPECT_EQ(s.read(QStringLiteral("y"), &txn), std::nullopt);
        // rawRead returns deletions too, so a put followed by a delete in the transaction leaves a
        // deletion record.
        ASSERT_NE(s.rawRead(QStringLiteral("y"), &txn), nullptr);
        EXPECT_TRUE(s.rawRead(QStringLiteral("y"), &txn)->deleted());
        EXPECT_EQ(s.txnDelete(txn, QStringLiteral("never")), std::nullopt);
        // txnDelete returns the key when it removed a live record, and nullopt when there was
        // none.
        EXPECT_EQ(s.txnDelete(txn, QStringLiteral("x")), Value(QStringLiteral("x")));
        EXPECT_EQ(s.read(QStringLiteral("x"), &txn), std::nullopt);
        EXPECT_EQ(s.read(QStringLiteral("x"), nullptr), num(0));
        // The database reports this transaction as running only while the action is under way.
        EXPECT_EQ(db->runningTransaction(), &txn);
    });
    EXPECT_EQ(db->runningTransaction(), nullptr);
    EXPECT_EQ(get(*db, kS, QStringLiteral("x")), std::nullopt);
}

TEST_F(TransactionTest, AFailedActionLeavesNoTraceAndUsesUpItsNumber) {
    auto db = open();
    const QByteArray file = bytes();
    qint64 failedNumber = 0;
    EXPECT_THROW(db->transaction([&](MireldTransaction& txn) {
        failedNumber = txn.number();
        txn.store(kS).txnPut(txn, num(1), QStringLiteral("a"));
        txn.store(kS).txnPut(txn, num(2), QStringLiteral("b"));
        throw std::runtime_error("cancelled");
    }),
                 std::runtime_error);
    EXPECT_EQ(get(*db, kS, QStringLiteral("a")), std::nullopt);
    // The failed transaction's pending records are dropped from the store.
    EXPECT_EQ(db->store(kS).transactionRecords(), nullptr);
    EXPECT_EQ(bytes(), file);
    const qint64 next = db->transaction([](MireldTransaction& txn) { return txn.number(); });
    // The next transaction gets failedNumber + 1, so the failure still used up its number.
    EXPECT_EQ(next, failedNumber + 1);
}

TEST_F(TransactionTest, TheActionsResultPassesThrough) {
    auto db = open();
    // The value the action returns is the value transaction returns.
    const QString text = db->transaction([](MireldTransaction& txn) {
        txn.store(kS).txnPut(txn, num(1), QStringLiteral("a"));
        return QStringLiteral("done");
    });
    EXPECT_EQ(text, QStringLiteral("done"));
}

TEST_F(TransactionTest, AnEndedTransactionRefusesReadsAndWrites) {
    auto db = open();
    std::shared_ptr<MireldTransaction> kept;
    db->transaction([&](MireldTransaction& txn) {
        // shared_from_this keeps the object alive after the call. Every later use must throw
        // StateError with the exact message and leave the store empty.
        kept = txn.shared_from_this();
        // While active the text is "txn N"; once ended, " completed" is appended.
        EXPECT_EQ(txn.toString(), QStringLiteral("txn %1").arg(txn.number()));
    });
    EXPECT_FALSE(kept->isActive());
    EXPECT_EQ(kept->toString(), QStringLiteral("txn %1 completed").arg(kept->number()));
    MireldStore& s = db->store(kS);
    const std::function<void()> uses[] = {
        [&] { s.read(QStringLiteral("a"), kept.get()); },
        [&] { s.txnPut(*kept, num(1), QStringLiteral("a")); },
        [&] { s.txnDelete(*kept, QStringLiteral("a")); },
    };
    for (const auto& use : uses) {
        try {
            use();
            ADD_FAILURE() << "no error";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), kNoLongerActive);
        }
    }
    EXPECT_EQ(s.recordCount(), 0);
}

TEST_F(TransactionTest, ATransactionInsideAnotherOfTheSameDatabaseIsRefused) {
    auto db = open();
    auto other = open(QStringLiteral("other.db"));
    db->transaction([&](MireldTransaction& txn) {
        txn.store(kS).txnPut(txn, num(1), QStringLiteral("a"));
        // Within a transaction, puts, compact and close on the same database throw StateError, so
        // afterwards only a is committed.
        EXPECT_THROW(put(*db, kS, QStringLiteral("b"), num(2)), StateError);
        EXPECT_THROW(db->compact(), StateError);
        EXPECT_THROW(db->close(), StateError);
        put(*other, kS, QStringLiteral("c"), num(3));  // another database is independent
    });
    EXPECT_EQ(keys(*db, kS), QStringList{QStringLiteral("a")});
    EXPECT_EQ(keys(*other, kS), QStringList{QStringLiteral("c")});
}

TEST_F(TransactionTest, TenRecordsRewrittenOneByOneCompactAtTheSixthRewrite) {
    auto db = open();
    for (int i = 0; i < 10; ++i) put(*db, kS, QStringLiteral("k%1").arg(i), num(i));
    // Meta line plus ten single-record commits, none of which needs a header.
    EXPECT_EQ(db->exportStat().lineCount, 11);
    for (int i = 0; i < 5; ++i) put(*db, kS, QStringLiteral("k%1").arg(i), num(100 + i));
    EXPECT_EQ(db->exportStat().lineCount, 16);
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 5);
    EXPECT_EQ(db->exportStat().compactCount, 0);
    // Here the sixth rewrite pushes the obsolete count to 6 and starts a compaction, which leaves
    // the meta line and ten records: 11 lines, none obsolete.
    put(*db, kS, QStringLiteral("k5"), num(105));
    // The commit only started the compaction; its new file goes in place later, off the
    // committing call.
    ASSERT_TRUE(DatabaseInternals::compactionUnderWay(*db));
    EXPECT_EQ(db->exportStat().compactCount, 0);
    ASSERT_TRUE(DatabaseInternals::finishCompaction(*db));
    EXPECT_EQ(db->exportStat().lineCount, 11);
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 0);
    EXPECT_EQ(db->exportStat().compactCount, 1);
    EXPECT_EQ(bytes().count('\n'), 11);
    reopen(db);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(get(*db, kS, QStringLiteral("k%1").arg(i)), num(i < 6 ? 100 + i : i));
}

// The fault-injecting file system is handed to the base fixture, so single file operations can be
// made to fail.
class FailingTransactionTest : public DatabaseTest {
  protected:
    FailingTransactionTest() : DatabaseTest(fs) {}
    platform::FaultInjectingFileSystem fs;
};

TEST_F(FailingTransactionTest, ACommitThatCannotBeWrittenFailsWholeAndChangesNothing) {
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    // The three faults are a failed append, a torn append, and a failed sync.
    const Case cases[] = {
        {"write fails", [&] { fs.failNth(platform::FileOp::Append); }},
        {"write torn", [&] { fs.tearNextAppend(10); }},
        {"flush fails", [&] { fs.failNth(platform::FileOp::Sync); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto db = open();
        put(*db, kS, QStringLiteral("a"), num(1));
        const QByteArray file = bytes();
        const DatabaseExportStat stat = db->exportStat();
        // The fault is armed only after the setup write, so only the commit below meets it.
        c.fail();
        try {
            db->transaction([](MireldTransaction& txn) {
                txn.store(kS).txnPut(txn, num(2), QStringLiteral("a"));
                txn.store(kS).txnPut(txn, num(3), QStringLiteral("b"));
            });
            ADD_FAILURE() << "committed";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), DatabaseException::kErrIo);
        }
        EXPECT_EQ(get(*db, kS, QStringLiteral("a")), num(1));
        EXPECT_EQ(get(*db, kS, QStringLiteral("b")), std::nullopt);
        EXPECT_EQ(db->exportStat().lineCount, stat.lineCount);
        EXPECT_EQ(db->exportStat().obsoleteLineCount, stat.obsoleteLineCount);
        // Memory, statistics and the file's bytes all match the state before the commit, even
        // after a torn append.
        EXPECT_EQ(bytes(), file);
        // Disarming the faults lets the put and reopen show the file still accepts commits and
        // loads without repair.
        fs.clear();

        put(*db, kS, QStringLiteral("c"), num(4));
        reopen(db);
        EXPECT_FALSE(db->wasRepaired());
        EXPECT_EQ(keys(*db, kS), (QStringList{QStringLiteral("a"), QStringLiteral("c")}));
        EXPECT_EQ(get(*db, kS, QStringLiteral("a")), num(1));
        db->close();
        QFile::remove(path());
    }
}

// Six puts leave 5 obsolete lines. The seventh starts a compaction whose file replacement fails,
// yet that put stays visible; the next put retries the compaction, which succeeds, and the reopen
// reads 7.
TEST_F(FailingTransactionTest, ACompactionThatFailsAfterACommitLeavesTheCommitStanding) {
    auto db = open();
    for (int i = 0; i < 6; ++i) put(*db, kS, QStringLiteral("k"), num(i));
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 5);
    fs.failNth(platform::FileOp::Replace);
    put(*db, kS, QStringLiteral("k"), num(6));  // starts the compaction, which fails
    EXPECT_FALSE(DatabaseInternals::finishCompaction(*db));
    EXPECT_EQ(db->exportStat().compactCount, 0);
    EXPECT_EQ(get(*db, kS, QStringLiteral("k")), num(6));
    put(*db, kS, QStringLiteral("k"), num(7));  // and is tried again
    ASSERT_TRUE(DatabaseInternals::finishCompaction(*db));
    EXPECT_EQ(db->exportStat().compactCount, 1);
    reopen(db);
    EXPECT_EQ(get(*db, kS, QStringLiteral("k")), num(7));
}

}  // namespace
}  // namespace mireld::testing
