// Compaction and the database's diagnostics.
#include "mireld/errors.h"

#include "database_test_support.h"

namespace mireld::testing {
namespace {

using CompactTest = DatabaseTest;

// After compaction the file holds the meta line, then the main store's records without a "store"
// field, then each other store's live records sorted by key. Here "y" is written out entirely, and
// "b" is replaced by a newer value.
TEST_F(CompactTest, TheFileHoldsTheMetaLineThenEachStoresLiveRecordsInKeyOrder) {
    auto db = open();
    db->transaction([](MireldTransaction& txn) {
        txn.store(QStringLiteral("z")).txnPut(txn, num(1), QStringLiteral("b"));
        txn.store(QStringLiteral("z")).txnPut(txn, num(2), QStringLiteral("a"));
        txn.store(QStringLiteral("y")).txnPut(txn, num(3), QStringLiteral("gone"));
        txn.store(MireldDatabase::kMainStoreName).txnPut(txn, num(4), QStringLiteral("m"));
    });
    // Deleting "y"'s only record leaves that store empty, so the compacted file has no line for
    // it.
    del(*db, QStringLiteral("y"), QStringLiteral("gone"));
    // Overwriting "b" leaves its first line superseded. The compacted file must keep only the
    // value 5.
    put(*db, QStringLiteral("z"), QStringLiteral("b"), num(5));
    // A leftover temporary file must not end up in the result, and it must be gone once compaction
    // ends.
    writeBytes(path(QStringLiteral("~test.db")), "stale leftover\n");
    // The count is taken first so that the check below is relative to the current count.
    const qint64 compactions = db->exportStat().compactCount;

    db->compact();
    // The key "a" comes before "b" even though "b" was written first, which shows compaction
    // orders keys instead of keeping write order.
    EXPECT_EQ(bytes(), kMetaLine +
                           "{\"key\":\"m\",\"value\":{\"n\":4}}\n"
                           "{\"key\":\"a\",\"store\":\"z\",\"value\":{\"n\":2}}\n"
                           "{\"key\":\"b\",\"store\":\"z\",\"value\":{\"n\":5}}\n");
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("~test.db"))));
    // Four lines are the meta line plus three live records, and compaction leaves no superseded
    // lines.
    EXPECT_EQ(db->exportStat().lineCount, 4);
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 0);
    EXPECT_EQ(db->exportStat().compactCount, compactions + 1);

    // Commits after a compaction append to the new file.
    put(*db, QStringLiteral("y"), QStringLiteral("new"), num(6));
    // This reopen shows the line for "y" was appended to the compacted file and not to a discarded
    // one.
    reopen(db);
    EXPECT_EQ(keys(*db, QStringLiteral("y")), QStringList{QStringLiteral("new")});
    EXPECT_EQ(keys(*db, QStringLiteral("z")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

TEST_F(CompactTest, ValuesOfEveryKindSurviveCompactionAndReopen) {
    auto db = open();
    // The "escaped" map uses the "@Timestamp" key with a non-time string, and it must come back as
    // that same plain map.
    const Value value = ValueMap{
        {QStringLiteral("text"), QStringLiteral("\xd9\x85\xd9\x86\xd8\xaa\xd8\xac \"q\"\n")},
        {QStringLiteral("int"), qint64(-9007199254740993LL)},
        {QStringLiteral("double"), 1.0},
        {QStringLiteral("null"), nullptr},
        {QStringLiteral("ts"), Timestamp(1, 1500000)},
        {QStringLiteral("blob"), Blob(QByteArray("\x00\x01\xff", 3))},
        {QStringLiteral("escaped"), ValueMap{{QStringLiteral("@Timestamp"), QStringLiteral("not a time")}}},
        {QStringLiteral("list"), ValueList{1, 2.5, QStringLiteral("x"), ValueList{}}},
    };
    put(*db, QStringLiteral("s"), QStringLiteral("k"), value);
    // The first check reads the value back from an appended line; the check after compaction reads
    // it from a rewritten file.
    reopen(db);
    EXPECT_EQ(get(*db, QStringLiteral("s"), QStringLiteral("k")), value);
    db->compact();
    reopen(db);
    EXPECT_EQ(get(*db, QStringLiteral("s"), QStringLiteral("k")), value);
}

TEST_F(CompactTest, DiagnosticsNameThePathVersionStoresAndStatistics) {
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
    // The main store is listed with a count of 0 even though nothing was written to it. A
    // lineCount of 2 is the meta line plus one record.
    const Value json = db->toJson();
    EXPECT_EQ(json[u"path"], Value(path()));
    EXPECT_EQ(json[u"version"], Value(1));
    EXPECT_EQ(
        json[u"stores"],
        Value(ValueList{
            Value(ValueMap{{QStringLiteral("name"), QStringLiteral("_main")}, {QStringLiteral("count"), 0}}),
            Value(ValueMap{{QStringLiteral("name"), QStringLiteral("s")}, {QStringLiteral("count"), 1}})}));
    EXPECT_EQ(json[u"exportStat"], Value(ValueMap{{QStringLiteral("lineCount"), 2},
                                                  {QStringLiteral("obsoleteLineCount"), 0},
                                                  {QStringLiteral("compactCount"), 0}}));
}

}  // namespace
}  // namespace mireld::testing
