/*
 * Exercises the platform file layer on a real temporary folder, then the fault-injecting file
 * system that makes chosen calls fail. The FileSystemTest fixture gives each test a fresh
 * QTemporaryDir and the process-wide standard file system, and its write() builds files through
 * openTruncate, so setup goes through the same layer under test. The fault tests derive from that
 * fixture: the fake is armed to throw, and the real fs then reads back what reached the shared
 * folder. Each failure is checked as an IoError carrying its operation, path, system error and
 * kind.
 */
#include "platform/file_system.h"
#include "platform/fault_injecting_file_system.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <functional>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

class FileSystemTest : public ::testing::Test {
  protected:
    // Joins with a plain slash, so a name may hold subfolders such as a/b/c/z.db, but those
    // folders must already exist: opening inside a missing folder throws ENOENT, as the failure
    // cases show.
    QString path(const QString& name) const { return dir.path() + u'/' + name; }
    // Replaces the whole file with bytes; an empty array leaves an empty file, which
    // ReadsWholeFilesAndInChunks relies on.
    void write(const QString& name, const QByteArray& bytes) {
        auto file = fs.openTruncate(path(name));
        file->append(bytes);
        file->close();
    }
    QTemporaryDir dir;
    // A reference to the one shared standard instance; the fault tests also use it to read back
    // what the fake left on disk.
    FileSystem& fs = FileSystem::standard();
};

TEST_F(FileSystemTest, AppendsSyncsAndCutsBack) {
    auto file = fs.openAppend(path("db"));
    file->append("one\n");
    file->append("two\n");
    file->sync();
    // Eight bytes: "one\n" and "two\n" are four each.
    EXPECT_EQ(file->size(), 8);
    // Cutting to 4 keeps only "one\n", and the handle's write position moves to the new end.
    file->truncate(4);
    EXPECT_EQ(file->size(), 4);
    file->append("three\n");  // lands after the cut, not at the old end
    file->close();
    EXPECT_EQ(fs.readAll(path("db")), QByteArray("one\nthree\n"));
    EXPECT_THROW(file->append("x"), IoError);  // closed

    // Reopening appends; openTruncate starts over.
    fs.openAppend(path("db"))->append("four\n");
    EXPECT_EQ(fs.readAll(path("db")), QByteArray("one\nthree\nfour\n"));
    // Each handle here is used and dropped within one statement, and readAll on the next line
    // already sees its bytes.
    fs.openTruncate(path("db"))->append("new\n");
    EXPECT_EQ(fs.readAll(path("db")), QByteArray("new\n"));
}

TEST_F(FileSystemTest, ReadsWholeFilesAndInChunks) {
    QByteArray big;
    // Numbers 0 to 199999 take 1,088,890 digits, plus 200000 newlines, so 1,288,890 bytes: the
    // chunked read below needs hundreds of 4096-byte reads.
    for (int i = 0; i < 200000; ++i) big += QByteArray::number(i) + '\n';
    write("big", big);
    EXPECT_EQ(fs.readAll(path("big")), big);
    EXPECT_EQ(fs.fileSize(path("big")), big.size());

    auto reader = fs.openRead(path("big"));
    QByteArray joined;
    char chunk[4096];
    while (const qint64 n = reader->read(chunk, sizeof chunk)) joined.append(chunk, n);
    EXPECT_EQ(joined, big);

    write("empty", {});
    EXPECT_TRUE(fs.readAll(path("empty")).isEmpty());
}

// The temporary and the target sit in the same folder, and afterwards only the target is left,
// holding the temporary's bytes.
TEST_F(FileSystemTest, ReplaceIsOneRenameOverTheTarget) {
    write("main.db", "old\n");
    write("~main.db", "new\n");
    fs.replace(path("~main.db"), path("main.db"));
    fs.syncDir(dir.path());
    EXPECT_EQ(fs.readAll(path("main.db")), QByteArray("new\n"));
    EXPECT_FALSE(fs.exists(path("~main.db")));
    // Also when there is nothing to replace.
    write("~other.db", "x\n");
    // Here the target does not exist yet; the rename must create it rather than fail.
    fs.replace(path("~other.db"), path("other.db"));
    EXPECT_EQ(fs.readAll(path("other.db")), QByteArray("x\n"));
}

TEST_F(FileSystemTest, FoldersCopiesAndRemovals) {
    const QString deep = path("a/b/c");
    fs.makeDirs(deep);
    fs.makeDirs(deep);  // existing is fine
    EXPECT_TRUE(fs.isDir(deep));
    EXPECT_FALSE(fs.isFile(deep));
    // fileSize answers -1 for a folder instead of throwing.
    EXPECT_EQ(fs.fileSize(deep), -1);

    write("a/b/c/z.db", "zz");
    write("a/b/c/y.db", "yy");
    // list answers bare names in sorted order: y.db comes first although z.db was written first.
    EXPECT_EQ(fs.list(deep), (QStringList{"y.db", "z.db"}));

    fs.copyFile(path("a/b/c/z.db"), path("a/copy.db"));
    EXPECT_EQ(fs.readAll(path("a/copy.db")), QByteArray("zz"));
    fs.copyFile(path("a/b/c/y.db"), path("a/copy.db"));  // replaces
    EXPECT_EQ(fs.readAll(path("a/copy.db")), QByteArray("yy"));

    // remove answers whether it removed something: true the first time, false once the file is
    // gone, without throwing.
    EXPECT_TRUE(fs.remove(path("a/copy.db")));
    EXPECT_FALSE(fs.remove(path("a/copy.db")));
    EXPECT_FALSE(fs.exists(path("a/copy.db")));
    // removeAll deletes the folder with everything under it and, like remove, answers false when
    // there is nothing left.
    EXPECT_TRUE(fs.removeAll(path("a")));
    EXPECT_FALSE(fs.exists(path("a")));
    EXPECT_FALSE(fs.removeAll(path("a")));
}

// Each case makes one call fail and checks the IoError it throws. Every case is a missing path, so
// every kind is NotFound, ENOTDIR included: a file standing where a folder is needed counts as not
// found.
TEST_F(FileSystemTest, FailuresCarryOperationPathAndSystemError) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* operation;
        int osError;
    };
    write("file", "x");
    const Case cases[] = {
        {"append in a missing folder", [&] { fs.openAppend(path("none/db")); }, "open", ENOENT},
        {"read a missing file", [&] { fs.readAll(path("none.db")); }, "open", ENOENT},
        {"rename a missing file", [&] { fs.replace(path("none.db"), path("x.db")); }, "rename", ENOENT},
        {"folder under a file", [&] { fs.makeDirs(path("file/sub")); }, "mkdir", ENOTDIR},
        {"list a missing folder", [&] { fs.list(path("none")); }, "list", ENOENT},
        {"copy a missing file", [&] { fs.copyFile(path("none.db"), path("y.db")); }, "open", ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // Reached only when the call returned normally.
            ADD_FAILURE() << "no error";
        } catch (const IoError& e) {
            EXPECT_EQ(e.operation(), QString::fromLatin1(c.operation));
            EXPECT_EQ(e.osError(), c.osError);
            EXPECT_EQ(e.kind(), IoErrorKind::NotFound);
            EXPECT_TRUE(e.path().startsWith(dir.path())) << e.what();
            EXPECT_FALSE(e.osText().isEmpty());
            // what() carries the same text as message(), so code catching std::exception sees the
            // same text as code catching IoError.
            EXPECT_EQ(QString::fromUtf8(e.what()), e.message());
        }
    }
}

#ifndef _WIN32
// What an earlier build left readable by all becomes the owner's alone; links, what they point
// to, other users' files and anything but files and folders are left as they are.
TEST_F(FileSystemTest, RestrictToOwnerTakesOtherAccountsRightsAndFollowsNoLink) {
    // Converts a test name to the file system's encoding for the POSIX calls below.
    const auto native = [&](const char* name) { return QFile::encodeName(path(QString::fromLatin1(name))); };
    const auto modeOf = [&](const char* name) {
        struct stat st {};
        // lstat, not stat, so a link reports its own mode and not its target's; a missing entry
        // answers mode_t(-1).
        return ::lstat(native(name).constData(), &st) == 0 ? st.st_mode & 07777 : mode_t(-1);
    };
    const auto setMode = [&](const char* name, mode_t mode) {
        ASSERT_EQ(::chmod(native(name).constData(), mode), 0);
    };
    write("open", "x");
    write("readonly", "x");
    write("private", "x");
    write("target", "x");
    fs.makeDirs(path("folder"));
    setMode("open", 0644);
    setMode("readonly", 0444);
    setMode("private", 0600);
    setMode("target", 0644);
    setMode("folder", 0755);
    // A link's own mode shows as 0777 on Linux, which the case table expects to stay.
    ASSERT_EQ(::symlink(native("target").constData(), native("link").constData()), 0);
    // A FIFO stands for any entry that is neither file, folder nor link.
    ASSERT_EQ(::mkfifo(native("pipe").constData(), 0644), 0);

    struct Case {
        const char* name;
        EntryKind kind;
        mode_t after;
    } cases[] = {
        {"open", EntryKind::File, 0600},
        {"readonly", EntryKind::File, 0400},
        {"private", EntryKind::File, 0600},
        {"folder", EntryKind::Folder, 0700},
        {"link", EntryKind::Link, 0777},
        {"pipe", EntryKind::Other, 0644},
        {"missing", EntryKind::Missing, mode_t(-1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fs.entryKind(path(QString::fromLatin1(c.name))), c.kind);
        // Called on every kind, the missing one included, and none may throw. Worked: open goes
        // from 0644 to 0600; readonly from 0444 to 0400, so the owner gains no write right; folder
        // from 0755 to 0700.
        EXPECT_NO_THROW(fs.restrictToOwner(path(QString::fromLatin1(c.name))));
        EXPECT_EQ(modeOf(c.name), c.after);
    }
    EXPECT_EQ(modeOf("target"), 0644u);  // the link's target is not reached

    // Another user's file: only root can make one here, and root's change would succeed.
    write("theirs", "x");
    setMode("theirs", 0644);
    // The chown succeeds only with root rights; otherwise this block does nothing and the test
    // still passes.
    if (::chown(native("theirs").constData(), 65534, 65534) == 0) {
        fs.restrictToOwner(path("theirs"));
        EXPECT_EQ(modeOf("theirs"), 0644u);
    }
}
#endif

// The fake is armed to fail; fs from the base fixture reads back what reached the same folder.
class FaultInjectingFileSystemTest : public FileSystemTest {
  protected:
    FaultInjectingFileSystem fake;
};

// For each kind, failNth(op, 2) arms one fault: the first call passes, the second throws IoError,
// the third passes again. Calls are counted per kind, so the openAppend inside the Append case
// counts as Open, not Append.
TEST_F(FaultInjectingFileSystemTest, FailsTheNthCallOfAKindOnce) {
    struct Case {
        FileOp op;
        std::function<void(int)> call;  // the i-th call of the kind
    };
    const QString db = path("db");
    write("db", "");
    const Case cases[] = {
        {FileOp::Open, [&](int) { fake.openAppend(db); }},
        {FileOp::Append, [&](int) { fake.openAppend(db)->append("line\n"); }},
        {FileOp::Sync, [&](int) { fake.openAppend(db)->sync(); }},
        {FileOp::Truncate, [&](int) { fake.openAppend(db)->truncate(0); }},
        {FileOp::Read, [&](int) { fake.readAll(db); }},
        {FileOp::MakeDirs, [&](int i) { fake.makeDirs(path("d%1").arg(i)); }},
        {FileOp::Copy, [&](int i) { fake.copyFile(db, path("c%1").arg(i)); }},
        {FileOp::Replace,
         [&](int i) {
             // Each call needs a temporary of its own, since a successful replace consumes it; the
             // write goes through fs, so it counts no Replace on the fake.
             write(QStringLiteral("~r%1").arg(i), "r");
             fake.replace(path("~r%1").arg(i), db);
         }},
        {FileOp::SyncDir, [&](int) { fake.syncDir(dir.path()); }},
        {FileOp::Remove,
         [&](int i) { write(QStringLiteral("x%1").arg(i), ""), fake.remove(path("x%1").arg(i)); }},
        {FileOp::List, [&](int) { fake.list(dir.path()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.op));
        fake.failNth(c.op, 2);
        // injected() counts faults over the whole test, so the check is against the count before
        // this case.
        const int before = fake.injected();
        EXPECT_NO_THROW(c.call(1));
        EXPECT_THROW(c.call(2), IoError);
        EXPECT_NO_THROW(c.call(3));
        EXPECT_EQ(fake.injected(), before + 1);
    }
}

TEST_F(FaultInjectingFileSystemTest, FailedCallsChangeNothing) {
    write("main.db", "old\n");
    write("~main.db", "new\n");
    // With no count given, the very next call of the kind is the one that fails here.
    fake.failNth(FileOp::Replace);
    EXPECT_THROW(fake.replace(path("~main.db"), path("main.db")), IoError);
    EXPECT_EQ(fs.readAll(path("main.db")), QByteArray("old\n"));
    EXPECT_TRUE(fs.exists(path("~main.db")));

    fake.failNth(FileOp::MakeDirs);
    EXPECT_THROW(fake.makeDirs(path("ledger")), IoError);
    EXPECT_FALSE(fs.exists(path("ledger")));

    fake.failNth(FileOp::Append);
    // Open is not armed, so the file opens; only its first append throws.
    auto file = fake.openAppend(path("main.db"));
    EXPECT_THROW(file->append("lost\n"), IoError);
    // Still the 4 bytes of "old\n" written before.
    EXPECT_EQ(file->size(), 4);
}

TEST_F(FaultInjectingFileSystemTest, TornAppendWritesItsStartThenFails) {
    auto file = fake.openAppend(path("db"));
    file->append("{\"version\":1}\n");
    // The next append writes only its first 5 bytes and then throws EIO, leaving a partial line on
    // disk.
    fake.tearNextAppend(5);
    try {
        file->append("{\"key\":\"a\"}\n");
        ADD_FAILURE() << "no error";
    } catch (const IoError& e) {
        EXPECT_EQ(e.operation(), QStringLiteral("append"));
        EXPECT_EQ(e.osError(), EIO);
    }
    // "{\"version\":1}\n" is 14 bytes; the torn append added "{\"key", its first 5 bytes.
    EXPECT_EQ(fs.readAll(path("db")), QByteArray("{\"version\":1}\n{\"key"));
    // Cutting back to 14, the length of the first line, drops the torn part, and the next append
    // lands right after it.
    file->truncate(14);
    file->append("{\"key\":\"b\"}\n");
    EXPECT_EQ(fs.readAll(path("db")), QByteArray("{\"version\":1}\n{\"key\":\"b\"}\n"));
}

TEST_F(FaultInjectingFileSystemTest, FailAllUntilClearedAndPathFilter) {
    // failAll fails every call of the kind until clear(); calls() counts failed calls too, so two
    // throws and one success make 3.
    fake.failAll(FileOp::Sync);
    auto file = fake.openAppend(path("db"));
    EXPECT_THROW(file->sync(), IoError);
    EXPECT_THROW(file->sync(), IoError);
    fake.clear();
    EXPECT_NO_THROW(file->sync());
    EXPECT_EQ(fake.calls(FileOp::Sync), 3);

    // A Fault can be added directly: with always set and pathContains "~" it fails every open
    // whose path holds a tilde and leaves other paths alone.
    Fault onlyTemp;
    onlyTemp.op = FileOp::Open;
    onlyTemp.always = true;
    onlyTemp.pathContains = QStringLiteral("~");
    fake.add(onlyTemp);
    // openTruncate counts as FileOp::Open, the same kind as openAppend.
    EXPECT_NO_THROW(fake.openTruncate(path("main.db")));
    EXPECT_THROW(fake.openTruncate(path("~main.db")), IoError);
}

}  // namespace
}  // namespace platform
