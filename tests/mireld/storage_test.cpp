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
    // A commit is one append and one flush of the file.
    const Case cases[] = {
        {"torn write", [&] { tearAppend(1, 5); }},
        {"failed write", [&] { fs.failNth(platform::FileOp::Append, 1); }},
        {"failed flush", [&] { fs.failNth(platform::FileOp::Sync, 1); }},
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
    tearAppend(1, 3);
    platform::Fault cut;  // the database file's cut back, not the note's
    cut.op = platform::FileOp::Truncate;
    cut.pathEndsWith = QStringLiteral("/s.db");
    fs.add(cut);
    EXPECT_THROW(storage.appendLines("second\n"), DatabaseException);
    EXPECT_EQ(readBytes(path()), "first\nsec");
    // Until the cut is made, a note tells an open to make it.
    EXPECT_EQ(storage.tornAppend("first\nsec"), 6);
    storage.appendLines("third\n");
    EXPECT_EQ(readBytes(path()), "first\nthird\n");
    EXPECT_FALSE(QFile::exists(storage.commitMarkerPath())) << "the note outlived the cut";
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
    EXPECT_EQ(fs.calls(platform::FileOp::Sync), before + 1);  // one flush, of the file
    storage.appendLines("b\nc\n");
    EXPECT_EQ(fs.calls(platform::FileOp::Sync), before + 2);  // one for a commit of several lines
    EXPECT_FALSE(QFile::exists(storage.commitMarkerPath()));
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
    // Once for the rename (no note of a failed append to remove before it).
    EXPECT_EQ(fs.calls(platform::FileOp::SyncDir), dirSyncs + 1);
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
    // A torn commit of several lines in the new file is found.
    storage.appendLines("more 1\nmore 2\n");
    const QByteArray whole = readBytes(path());
    EXPECT_EQ(storage.tornAppend(whole), std::nullopt);
    EXPECT_EQ(storage.tornAppend(whole.chopped(3)), qint64(33));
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

// What a crash can leave of a commit of several lines, and whether the next open must cut it
// off: its header names the length and checksum of its lines.
TEST_F(StorageTest, ATornCommitIsFoundByItsHeader) {
    writeBytes(path(), "first\n");
    {
        FsDatabaseStorage storage(fs, path());
        storage.appendLines("second\nthird\n");
    }
    const QByteArray whole = readBytes(path());
    const qsizetype lines = whole.size() - 13;  // where "second" starts
    ASSERT_TRUE(FsDatabaseStorage::isCommitHeader(whole.sliced(6, lines - 6)));
    struct Case {
        const char* name;
        QByteArray fileAfterCrash;
        std::optional<qint64> tornAt;
    };
    const Case cases[] = {
        {"cut inside the header", whole.left(10), 6},
        {"cut after the header", whole.left(lines), 6},
        {"cut inside a line", whole.left(lines + 3), 6},
        {"cut at a line end", whole.left(lines + 7), 6},
        {"all written", whole, std::nullopt},
        {"zeros in place of its end (a power cut)", whole.left(lines + 7) + QByteArray(6, '\0'), 6},
        {"zeros after a cut", whole.left(lines + 3) + QByteArray(4, '\0'), 6},
        {"a whole commit, then one line", whole + "fourth\n", std::nullopt},
        {"no commit of several", "first\nsecond\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FsDatabaseStorage storage(fs, path());
        EXPECT_EQ(storage.tornAppend(c.fileAfterCrash), c.tornAt);
    }
}

// A compacted file has no header; a large one ends its rewritten lines with an empty one, so
// the walk back at the next open stops there. Files without it (small ones, and those an
// earlier build compacted) are walked whole and still have their torn commits found.
TEST_F(StorageTest, ALargeRewriteEndsWithAnEmptyHeaderWhereTheWalkBackStops) {
    const QByteArray bound = "{\"commit\":0,\"check\":\"cbf29ce484222325\"}\n";
    const QByteArray line = QByteArray(200, 'x') + '\n';
    struct Case {
        const char* name;
        qint64 rewrittenBytes;
        bool bounded;
    };
    const Case cases[] = {
        {"small", 10 * line.size(), false},
        {"just under the bound", FsDatabaseStorage::kBoundedFrom - line.size() + 1, false},
        {"large", FsDatabaseStorage::kBoundedFrom + 5 * line.size(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path(), "old\n");
        QByteArray rewritten;
        while (rewritten.size() + line.size() <= c.rewrittenBytes) rewritten += line;
        if (rewritten.size() < c.rewrittenBytes) rewritten += QByteArray(c.rewrittenBytes - rewritten.size() - 1, 'y') + '\n';
        ASSERT_EQ(rewritten.size(), c.rewrittenBytes);

        FsDatabaseStorage storage(fs, path());
        storage.readAll();
        storage.replaceStart();
        ReplaceWriter file(fs, storage.tmpPath());
        file.write(rewritten);
        storage.appendLines("during\n");  // committed while the rewrite was written
        file.flush();
        EXPECT_EQ(storage.swapIn(file), c.bounded ? 1 : 0);
        storage.syncFolder();
        const QByteArray expected = rewritten + (c.bounded ? bound : QByteArray()) + "during\n";
        EXPECT_EQ(readBytes(path()) == expected, true);
        EXPECT_EQ(storage.tornAppend(expected), std::nullopt);

        // A commit of several lines after it, torn or whole; and the same file as an earlier
        // build compacted it, without the bound.
        storage.appendLines("a\nb\n");
        const QByteArray whole = readBytes(path());
        const QByteArray earlier = rewritten + "during\n" + whole.sliced(expected.size());
        for (const QByteArray& after : {whole, earlier}) {
            const qint64 commitAt = after.size() - qint64(whole.size() - expected.size());
            EXPECT_EQ(storage.tornAppend(after), std::nullopt);
            EXPECT_EQ(storage.tornAppend(after.left(after.size() - 2)), commitAt);
        }
        storage.close();
    }
}

// The note an earlier build wrote before each append: a torn append it names is cut off.
TEST_F(StorageTest, AnEarlierBuildsNoteCutsItsTornAppend) {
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
        {"other bytes there (a file put back from elsewhere)", "first\nother\n", std::nullopt},
        {"other bytes before (another file)", "other\nsecond\n", std::nullopt},
    };
    writeBytes(path(QStringLiteral("s.db.commit")), "6 13 6\nfirst\nsecond\nthird\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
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
