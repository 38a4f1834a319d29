// The file storage under the engine: how lines are split, durable appends that are cut back
// when they fail, recovery of a finished compaction's file, and copies of damaged files.
#include "mireld/errors.h"
#include "mireld/fs_database_storage.h"
#include "platform/fault_injecting_file_system.h"

#include "database_test_support.h"

namespace mireld::testing {
namespace {

QList<QByteArray> strictLines(const QByteArray& bytes) {
    QList<QByteArray> lines;
    FsDatabaseStorage::readLines(bytes, [&](QByteArrayView line) {
        lines << line.toByteArray();
        return true;
    });
    return lines;
}

QList<QByteArray> safeLines(const QByteArray& bytes, qint64* dropped = nullptr) {
    QList<QByteArray> lines;
    FsDatabaseStorage::readSafeLines(
        bytes,
        [&](QByteArrayView line) {
            lines << line.toByteArray();
            return true;
        },
        dropped);
    return lines;
}

TEST(StorageLinesTest, StrictReaderSplitsAtEveryLineEnd) {
    struct Case {
        QByteArray bytes;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\n", {"a"}},
        {"a\nb", {"a", "b"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\n\nb\n", {"a", "", "b"}},  // an empty line inside is passed on
        {"\n", {""}},
        {"a\n\r\nb", {"a", "", "b"}},
        {"\xd9\x85\xd9\x86\n", {"\xd9\x85\xd9\x86"}},
    };
    for (const Case& c : cases) EXPECT_EQ(strictLines(c.bytes), c.lines) << c.bytes.toStdString();
}

TEST(StorageLinesTest, StrictReaderRefusesInvalidUtf8BeforeAnyLine) {
    int seen = 0;
    EXPECT_THROW(FsDatabaseStorage::readLines("good\nbad \xff line\n",
                                              [&](QByteArrayView) {
                                                  ++seen;
                                                  return true;
                                              }),
                 FormatError);
    EXPECT_EQ(seen, 0);
}

TEST(StorageLinesTest, TolerantReaderSkipsEmptyAndDropsUndecodableLines) {
    qint64 dropped = 0;
    EXPECT_EQ(safeLines("a\n\n\r\nbad\xc3\nb\rc", &dropped), (QList<QByteArray>{"a", "b", "c"}));
    EXPECT_EQ(dropped, 1);
}

TEST(StorageLinesTest, ReadersStopWhenTheConsumerSaysSo) {
    int seen = 0;
    auto stopAtSecond = [&](QByteArrayView) { return ++seen < 2; };
    FsDatabaseStorage::readLines("a\nb\nc\n", stopAtSecond);
    EXPECT_EQ(seen, 2);
    seen = 0;
    FsDatabaseStorage::readSafeLines("a\nb\nc\n", stopAtSecond);
    EXPECT_EQ(seen, 2);
}

class StorageTest : public ::testing::Test {
  protected:
    QString path(const QString& name = QStringLiteral("s.db")) const { return dir.filePath(name); }
    void tearAppend(int nth, qint64 keepBytes) {
        platform::Fault fault;
        fault.op = platform::FileOp::Append;
        fault.nth = nth;
        fault.tornBytes = keepBytes;
        fs.add(fault);
    }
    // The next append to the database file itself (not its commit marker) writes keepBytes, then
    // fails.
    void tearDatabaseAppend(qint64 keepBytes) {
        platform::Fault fault;
        fault.op = platform::FileOp::Append;
        fault.pathEndsWith = QStringLiteral("/s.db");
        fault.tornBytes = keepBytes;
        fs.add(fault);
    }
    QTemporaryDir dir;
    platform::FaultInjectingFileSystem fs;
};

TEST_F(StorageTest, FindOrCreateMakesTheFoldersAndAnEmptyFile) {
    FsDatabaseStorage storage(fs, dir.filePath(QStringLiteral("a/b/s.db")));
    EXPECT_FALSE(storage.find());
    storage.findOrCreate();
    EXPECT_TRUE(storage.find());
    EXPECT_EQ(readBytes(storage.path()), QByteArray());
}

TEST_F(StorageTest, FindOrCreateRecoversTheTmpFileOfAFinishedCompaction) {
    writeBytes(dir.filePath(QStringLiteral("~s.db")), "compacted\n");
    FsDatabaseStorage storage(fs, path());
    EXPECT_EQ(storage.tmpPath(), dir.filePath(QStringLiteral("~s.db")));
    storage.findOrCreate();
    EXPECT_EQ(readBytes(path()), "compacted\n");
    EXPECT_FALSE(QFile::exists(storage.tmpPath()));
}

TEST_F(StorageTest, AnExistingFileIsKeptAndItsTmpFileIgnored) {
    writeBytes(path(), "current\n");
    writeBytes(dir.filePath(QStringLiteral("~s.db")), "stale\n");
    FsDatabaseStorage storage(fs, path());
    storage.findOrCreate();
    EXPECT_EQ(readBytes(path()), "current\n");
}

TEST_F(StorageTest, AFailedAppendIsCutBackSoTheNextOneStartsOnItsOwnLine) {
    struct Case {
        const char* name;
        std::function<void()> fail;
    };
    // The first append and flush of each commit are its marker's; the second are the file's.
    const Case cases[] = {
        {"torn write", [&] { tearAppend(2, 5); }},
        {"failed write", [&] { fs.failNth(platform::FileOp::Append, 2); }},
        {"failed flush", [&] { fs.failNth(platform::FileOp::Sync, 2); }},
        {"failed marker", [&] { fs.failNth(platform::FileOp::Sync, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), "first\n");
        FsDatabaseStorage storage(fs, path());
        c.fail();
        try {
            storage.appendLines("second line\n");
            ADD_FAILURE() << "no error";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), DatabaseException::kErrIo);
        }
        EXPECT_EQ(readBytes(path()), "first\n");
        storage.appendLines("third\n");
        EXPECT_EQ(readBytes(path()), "first\nthird\n");
        fs.clear();
    }
}

TEST_F(StorageTest, ACutThatFailsIsRetriedBeforeTheNextAppend) {
    writeBytes(path(), "first\n");
    FsDatabaseStorage storage(fs, path());
    tearAppend(2, 3);
    platform::Fault cut;  // the database file's cut back, not the commit note's rewrites
    cut.op = platform::FileOp::Truncate;
    cut.pathEndsWith = QStringLiteral("/s.db");
    fs.add(cut);
    EXPECT_THROW(storage.appendLines("second\n"), DatabaseException);
    EXPECT_EQ(readBytes(path()), "first\nsec");
    storage.appendLines("third\n");
    EXPECT_EQ(readBytes(path()), "first\nthird\n");
}

TEST_F(StorageTest, AnAppendAfterALastLineWithoutLineEndStartsANewLine) {
    writeBytes(path(), "{\"a\":1}");
    FsDatabaseStorage storage(fs, path());
    storage.readAll();
    storage.appendLines("{\"b\":2}\n");
    storage.appendLines("{\"c\":3}\n");
    EXPECT_EQ(readBytes(path()), "{\"a\":1}\n{\"b\":2}\n{\"c\":3}\n");
}

TEST_F(StorageTest, AppendsAreForcedToTheDevice) {
    writeBytes(path(), "");
    FsDatabaseStorage storage(fs, path());
    const int before = fs.calls(platform::FileOp::Sync);
    storage.appendLines("a\n");
    EXPECT_EQ(fs.calls(platform::FileOp::Sync), before + 2);  // the marker, then the lines
}

TEST_F(StorageTest, ReplaceWritesTheTmpFileFlushesItAndRenamesItOver) {
    writeBytes(path(), "old\n");
    writeBytes(dir.filePath(QStringLiteral("~s.db")), "stale leftover of a failed compaction\n");
    FsDatabaseStorage storage(fs, path());
    storage.appendLines("more\n");
    const int syncs = fs.calls(platform::FileOp::Sync);
    const int dirSyncs = fs.calls(platform::FileOp::SyncDir);
    storage.replaceStart();
    ReplaceWriter file(fs, storage.tmpPath());
    file.write("new 1\n");
    file.write("new 2\n");
    file.flush();
    storage.swapIn(file);
    storage.syncFolder();
    EXPECT_EQ(readBytes(path()), "new 1\nnew 2\n");
    EXPECT_FALSE(QFile::exists(storage.tmpPath()));
    EXPECT_EQ(fs.calls(platform::FileOp::Sync), syncs + 1);
    // Once for the removed commit marker before the rename, once for the rename.
    EXPECT_EQ(fs.calls(platform::FileOp::SyncDir), dirSyncs + 2);
    EXPECT_FALSE(QFile::exists(storage.commitMarkerPath()));
    // Appends go to the new file.
    storage.appendLines("after\n");
    EXPECT_EQ(readBytes(path()), "new 1\nnew 2\nafter\n");
}

// The lines appended while the "~" file was written (the worker's snapshot does not have them)
// follow it into the new file, exactly as they were appended, failed appends left out.
TEST_F(StorageTest, AppendsMadeWhileTheTmpFileIsWrittenFollowItIntoTheNewFile) {
    writeBytes(path(), "old\nlast without line end");
    FsDatabaseStorage storage(fs, path());
    storage.readAll();
    storage.replaceStart();
    ReplaceWriter file(fs, storage.tmpPath());
    storage.appendLines("during 1\n");
    file.write("snapshot\n");
    tearDatabaseAppend(3);
    EXPECT_THROW(storage.appendLines("failed\n"), DatabaseException);
    storage.appendLines("during 2\n");
    file.flush();
    storage.swapIn(file);
    storage.syncFolder();
    // The line end that the first append added to the old file's unfinished last line is not
    // copied: the new file has no such line.
    EXPECT_EQ(readBytes(path()), "snapshot\nduring 1\nduring 2\n");
    storage.appendLines("after\n");
    EXPECT_EQ(readBytes(path()), "snapshot\nduring 1\nduring 2\nafter\n");
    // The marker of that append refers to the new file: a torn copy of it would be found.
    EXPECT_EQ(storage.tornAppend("snapshot\nduring 1\nduring 2\naf"), qint64(27));
}

// A failed append that could not be cut back must not come back through the swap: the old
// file is cut before its "failed" marker goes.
TEST_F(StorageTest, AFailedAppendThatCouldNotBeCutIsCutBeforeTheSwap) {
    writeBytes(path(), "old\n");
    FsDatabaseStorage storage(fs, path());
    storage.replaceStart();
    ReplaceWriter file(fs, storage.tmpPath());
    file.write("snapshot\n");
    file.flush();
    tearDatabaseAppend(5);
    platform::Fault cut;
    cut.op = platform::FileOp::Truncate;
    cut.pathEndsWith = QStringLiteral("/s.db");
    fs.add(cut);
    EXPECT_THROW(storage.appendLines("failed\n"), DatabaseException);
    EXPECT_EQ(readBytes(path()), "old\nfaile");
    fs.failNth(platform::FileOp::Replace);
    EXPECT_THROW(storage.swapIn(file), DatabaseException);
    EXPECT_EQ(readBytes(path()), "old\n") << "the failed append outlived its marker";
    storage.appendLines("next\n");
    EXPECT_EQ(readBytes(path()), "old\nnext\n");
}

TEST_F(StorageTest, AFailedReplaceLeavesTheFileAsItWas) {
    writeBytes(path(), "old\n");
    FsDatabaseStorage storage(fs, path());
    storage.replaceStart();
    ReplaceWriter file(fs, storage.tmpPath());
    file.write("new\n");
    fs.failNth(platform::FileOp::Replace);
    EXPECT_THROW(storage.swapIn(file), DatabaseException);
    storage.abandonReplace();
    EXPECT_FALSE(QFile::exists(storage.tmpPath()));
    EXPECT_EQ(readBytes(path()), "old\n");
    storage.appendLines("more\n");
    EXPECT_EQ(readBytes(path()), "old\nmore\n");
}

TEST_F(StorageTest, AnAppendAfterAFailedFolderFlushRetriesTheFlushFirst) {
    writeBytes(path(), "old\n");
    FsDatabaseStorage storage(fs, path());
    storage.replaceStart();
    ReplaceWriter file(fs, storage.tmpPath());
    file.write("new\n");
    storage.swapIn(file);
    fs.failNth(platform::FileOp::SyncDir);
    EXPECT_THROW(storage.syncFolder(), DatabaseException);
    fs.failNth(platform::FileOp::SyncDir);
    EXPECT_THROW(storage.appendLines("lost\n"), DatabaseException);
    EXPECT_EQ(readBytes(path()), "new\n");
    storage.appendLines("kept\n");
    EXPECT_EQ(readBytes(path()), "new\nkept\n");
}

// What a crash can leave of the last append, and whether the next open must cut it off.
TEST_F(StorageTest, ATornAppendIsFoundByItsMarker) {
    struct Case {
        const char* name;
        QByteArray fileAfterCrash;
        std::optional<qint64> tornAt;
    };
    const Case cases[] = {
        {"cut inside a line", "first\nsec", 6},
        {"cut at a line end", "first\nsecond\n", 6},
        {"nothing written", "first\n", std::nullopt},
        {"all written", "first\nsecond\nthird\n", std::nullopt},
        {"cut, then zeros a power cut left", QByteArray("first\nsec\0\0\0", 12), 6},
        {"only zeros", QByteArray("first\n\0\0\0\0", 10), 6},
        {"other bytes there (a file put back from elsewhere)", "first\nother\n", std::nullopt},
        {"other bytes before (another file)", "other\nsecond\n", std::nullopt},
        {"shorter file", "fir", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), "first\n");
        {
            FsDatabaseStorage storage(fs, path());
            storage.appendLines("second\nthird\n");
        }
        writeBytes(path(), c.fileAfterCrash);
        FsDatabaseStorage storage(fs, path());
        EXPECT_EQ(storage.tornAppend(c.fileAfterCrash), c.tornAt);
    }
}

// An append whose call failed is cut off at the next open even when it reached the file whole.
TEST_F(StorageTest, AFailedAppendIsCutOffEvenWhole) {
    writeBytes(path(), "first\n");
    {
        FsDatabaseStorage storage(fs, path());
        for (platform::FileOp op : {platform::FileOp::Sync, platform::FileOp::Truncate}) {
            platform::Fault fault;  // the database file's flush, then its cut back
            fault.op = op;
            fault.pathEndsWith = QStringLiteral("/s.db");
            fs.add(fault);
        }
        EXPECT_THROW(storage.appendLines("second\n"), DatabaseException);
        fs.clear();
    }
    EXPECT_EQ(readBytes(path()), "first\nsecond\n");
    FsDatabaseStorage storage(fs, path());
    EXPECT_EQ(storage.tornAppend("first\nsecond\n"), 6);
}

TEST_F(StorageTest, AMarkerCutShortNamesNoAppend) {
    writeBytes(path(), "first\nsec");
    writeBytes(path(QStringLiteral("s.db.commit")), "6 14 6\nfirst\nsecond\nth");
    FsDatabaseStorage storage(fs, path());
    EXPECT_EQ(storage.tornAppend("first\nsec"), std::nullopt);
}

TEST_F(StorageTest, DamagedCopiesAreNamedByTimeAndNeverOverwrite) {
    platform::FixedClock clock(QDateTime(QDate(2026, 3, 1), QTime(14, 30, 5)).toMSecsSinceEpoch());
    platform::ScopedClock scoped(clock);
    writeBytes(path(), "x");
    FsDatabaseStorage storage(fs, path());
    const QString first = storage.writeDamagedCopy("one");
    const QString second = storage.writeDamagedCopy("two");
    EXPECT_EQ(first, path() + QStringLiteral(".damaged-20260301-143005"));
    EXPECT_EQ(second, path() + QStringLiteral(".damaged-20260301-143005-2"));
    EXPECT_EQ(readBytes(first), "one");
    EXPECT_EQ(readBytes(second), "two");
}

}  // namespace
}  // namespace mireld::testing
