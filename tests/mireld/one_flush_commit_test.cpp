// A commit is made durable with one flush of the file: a commit of several lines carries its
// own header (their length and checksum), so every state a crash can leave of it opens with the
// commit whole or absent, and one whose call returned is there.
#include "mireld/errors.h"
#include "mireld/fs_database_storage.h"
#include "mireld/mireld_transaction.h"
#include "platform/fault_injecting_file_system.h"

#include "database_test_support.h"

#include <QDir>

#include <sys/wait.h>
#include <unistd.h>

namespace mireld::testing {
namespace {

using platform::FileOp;

const QStringList kBefore{QStringLiteral("a")};
const QStringList kAfter{QStringLiteral("a"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")};

void commitXyz(MireldDatabase& db) {
    db.transaction([](MireldTransaction& txn) {
        for (const char* key : {"x", "y", "z"})
            txn.store(QStringLiteral("s")).txnPut(txn, num(2), QString::fromLatin1(key));
    });
}

class OneFlushCommitTest : public DatabaseTest {
  protected:
    // The file with "a" committed, then the file with the commit of x, y and z after it.
    void SetUp() override {
        auto db = open();
        put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
        before = bytes();
        commitXyz(*db);
        whole = bytes();
        db->close();
        ASSERT_TRUE(FsDatabaseStorage::isCommitHeader(whole.sliced(before.size())));
    }

    // Opens the file as given and answers the keys it finds; the file then holds exactly them.
    QStringList openAs(const QByteArray& file) {
        writeBytes(path(), file);
        auto db = open();
        const QStringList found = keys(*db, QStringLiteral("s"));
        EXPECT_EQ(bytes(), found == kAfter ? whole : before);
        db->close();
        for (const QString& name : QDir(dir.path()).entryList({QStringLiteral("*.damaged-*")}))
            QFile::remove(dir.filePath(name));
        return found;
    }

    QByteArray before, whole;
};

TEST_F(OneFlushCommitTest, ACommitCutAtAnyByteIsRemovedWhole) {
    for (qsizetype k = before.size(); k < whole.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(openAs(whole.left(k)), kBefore) << "cut after " << k - before.size() << " bytes";
    }
    EXPECT_EQ(openAs(whole), kAfter);
}

TEST_F(OneFlushCommitTest, ZerosAPowerCutLeftInPlaceOfItsEndRemoveItWhole) {
    for (qsizetype k = before.size(); k < whole.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_EQ(openAs(whole.left(k) + QByteArray(whole.size() - k, '\0')), kBefore);
    }
}

// The kill itself, in a child: inside the one write, before and after the one flush.
TEST_F(OneFlushCommitTest, AChildKilledAroundTheFlushLeavesTheCommitWholeOrAbsent) {
    const qsizetype header = whole.indexOf('\n', before.size()) + 1 - before.size();
    const qsizetype length = whole.size() - before.size();
    struct Case {
        QString name;
        int nth;
        FileOp op;
        qint64 tornBytes;
        QStringList expected;
    };
    QList<Case> cases;
    for (qint64 torn : {qint64(1), qint64(header - 1), qint64(header), qint64(header + 5), qint64(length - 1)})
        cases.append({QStringLiteral("write torn after %1 bytes").arg(torn), 1, FileOp::Append, torn, kBefore});
    // A kill keeps what the kernel holds: written, the commit is whole even before its flush.
    cases.append({QStringLiteral("before the flush"), 1, FileOp::Sync, -1, kAfter});
    // The call returned: the next commit's write is where the kill comes.
    cases.append({QStringLiteral("after the flush"), 2, FileOp::Append, 0, kAfter});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        writeBytes(path(), before);
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            platform::FaultInjectingFileSystem fs;
            DatabaseFactoryIo childFactory(fs);
            auto db = childFactory.openDatabase(path());
            platform::Fault fault;
            fault.op = c.op;
            fault.nth = c.nth;
            fault.pathEndsWith = QStringLiteral("/test.db");
            fault.tornBytes = c.tornBytes;
            fault.crash = true;
            fs.add(fault);
            commitXyz(*db);
            put(*db, QStringLiteral("t"), QStringLiteral("next"), num(3));
            ::_exit(0);  // the fault did not strike
        }
        ASSERT_GT(pid, 0);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_FALSE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child was not killed";
        auto db = open();
        EXPECT_EQ(keys(*db, QStringLiteral("s")), c.expected);
        EXPECT_EQ(keys(*db, QStringLiteral("t")), QStringList());
        db->close();
        db = open();
        EXPECT_EQ(keys(*db, QStringLiteral("s")), c.expected) << "a second open disagrees";
        db->close();
    }
}

TEST_F(OneFlushCommitTest, EveryCommitCostsOneFlushAndNoNote) {
    platform::FaultInjectingFileSystem fs;
    DatabaseFactoryIo counted(fs);
    auto db = counted.openDatabase(path());
    const int syncs = fs.calls(FileOp::Sync);
    commitXyz(*db);
    EXPECT_EQ(fs.calls(FileOp::Sync), syncs + 1);
    put(*db, QStringLiteral("s"), QStringLiteral("b"), num(3));
    EXPECT_EQ(fs.calls(FileOp::Sync), syncs + 2);
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("test.db.commit"))));
    // The header is no line of the data: statistics count it superseded, a compaction drops it.
    db->compact();
    EXPECT_FALSE(bytes().contains("{\"commit\":"));
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 0);
}

// A file and its note as the earlier build left them: the note named the append it was about to
// force; an append cut short by a crash goes whole, a whole one stays, the note goes, and
// commits go on.
TEST_F(OneFlushCommitTest, AnEarlierBuildsFileOpensWithItsCutCommitRemoved) {
    const QByteArray appended = "{\"key\":\"x\",\"store\":\"s\",\"value\":{\"n\":2}}\n"
                                "{\"key\":\"y\",\"store\":\"s\",\"value\":{\"n\":2}}\n"
                                "{\"key\":\"z\",\"store\":\"s\",\"value\":{\"n\":2}}\n";
    const QByteArray earlierWhole = before + appended;
    const QByteArray tail = before.right(64);
    const QByteArray note = QByteArray::number(before.size()) + ' ' + QByteArray::number(appended.size()) + ' ' +
                            QByteArray::number(tail.size()) + '\n' + tail + appended;
    const QString notePath = path(QStringLiteral("test.db.commit"));
    for (qsizetype cut : {qsizetype(10), appended.indexOf('\n') + 1, appended.size() - 1}) {
        SCOPED_TRACE(cut);
        writeBytes(path(), earlierWhole.left(before.size() + cut));
        writeBytes(notePath, note);
        auto db = open();
        EXPECT_EQ(keys(*db, QStringLiteral("s")), kBefore);
        EXPECT_TRUE(db->wasRepaired());
        EXPECT_EQ(bytes(), before);
        EXPECT_FALSE(QFile::exists(notePath));
        db->close();
    }
    writeBytes(path(), earlierWhole);
    writeBytes(notePath, note);
    auto db = open();
    EXPECT_FALSE(db->wasRepaired());
    EXPECT_EQ(keys(*db, QStringLiteral("s")), kAfter);
    EXPECT_FALSE(QFile::exists(notePath));
    // The same bytes again, now without the note that named them: they stay.
    del(*db, QStringLiteral("s"), QStringLiteral("z"));
    put(*db, QStringLiteral("s"), QStringLiteral("b"), num(3));
    reopen(db);
    EXPECT_EQ(keys(*db, QStringLiteral("s")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("x"), QStringLiteral("y")}));
}

}  // namespace
}  // namespace mireld::testing
