// Stores in memory: key order, applying committed records, the cached key-ordered array, and
// stores that exist only in memory.
#include "mireld/immutable_record.h"

#include "database_test_support.h"

namespace mireld::testing {
namespace {

using StoreTest = DatabaseTest;

TEST_F(StoreTest, TextKeysAreOrderedByUtf16CodeUnits) {
    auto db = open();
    db->transaction([](MireldTransaction& txn) {
        for (const char* key : {"b", "a", "B", "ab", "\xef\xbf\xbf", "\xf0\x9f\x98\x80", "", "\xd9\x85"})
            txn.store(QStringLiteral("s")).txnPut(txn, num(1), QString::fromUtf8(key));
    });
    // U+1F600 is a surrogate pair (D83D ...), so it sorts before U+FFFF.
    EXPECT_EQ(keys(*db, QStringLiteral("s")),
              (QStringList{"", "B", "a", "ab", "b", QString::fromUtf8("\xd9\x85"),
                           QString::fromUtf8("\xf0\x9f\x98\x80"), QString::fromUtf8("\xef\xbf\xbf")}));
}

TEST_F(StoreTest, KeysOfDifferentKindsFollowTheOrderOfValues) {
    auto db = open();
    const Value keysInOrder[] = {true,
                                 2.5,
                                 10,
                                 QStringLiteral("10"),
                                 Value(ValueList{1, 1, 5}),
                                 Value(ValueList{1, 2}),
                                 Value(ValueList{1, 2, 0})};
    db->transaction([&](MireldTransaction& txn) {
        for (int i = int(std::size(keysInOrder)) - 1; i >= 0; --i)
            txn.store(QStringLiteral("s")).txnPut(txn, num(i), keysInOrder[i]);
    });
    const auto& records = db->store(QStringLiteral("s")).currentRecords();
    ASSERT_EQ(records.size(), std::size(keysInOrder));
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].key(), keysInOrder[i]) << i;
    // An integer and a double of the same value are one key.
    EXPECT_TRUE(db->store(QStringLiteral("s")).containsKey(10.0));
    // And they survive the file.
    reopen(db);
    EXPECT_EQ(db->store(QStringLiteral("s")).recordCount(), qsizetype(std::size(keysInOrder)));
    EXPECT_EQ(db->store(QStringLiteral("s")).read(Value(ValueList{1, 2}), nullptr), num(5));
}

TEST_F(StoreTest, SetRecordInMemoryAnswersWhetherTheKeyWasThere) {
    auto db = open();
    MireldStore& s = db->store(QStringLiteral("s"));
    struct Step {
        ImmutableMireldRecord record;
        bool wasPresent;
        qsizetype count;
    };
    const Step steps[] = {
        {ImmutableMireldRecord(QStringLiteral("s"), QStringLiteral("a"), num(1)), false, 1},
        {ImmutableMireldRecord(QStringLiteral("s"), QStringLiteral("a"), num(2)), true, 1},
        {ImmutableMireldRecord::deletion(QStringLiteral("s"), QStringLiteral("b")), false, 1},
        {ImmutableMireldRecord::deletion(QStringLiteral("s"), QStringLiteral("a")), true, 0},
        {ImmutableMireldRecord::deletion(QStringLiteral("s"), QStringLiteral("a")), false, 0},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(s.setRecordInMemory(step.record), step.wasPresent);
        EXPECT_EQ(s.recordCount(), step.count);
        EXPECT_EQ(qsizetype(s.currentRecords().size()), step.count);
    }
}

TEST_F(StoreTest, TheCachedArrayFollowsEveryChange) {
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("b"), num(1));
    const auto* first = &db->store(QStringLiteral("s")).currentRecords();
    EXPECT_EQ(first, &db->store(QStringLiteral("s")).currentRecords());
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("b")});
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(2));
    EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    del(*db, QStringLiteral("s"), QStringLiteral("b"));
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
}

TEST_F(StoreTest, AStoreReachedOnlyForReadingLeavesNoTraceInTheFile) {
    auto db = open();
    EXPECT_EQ(db->existingStore(QStringLiteral("unused")), nullptr);
    EXPECT_EQ(get(*db, QStringLiteral("unused"), QStringLiteral("a")), std::nullopt);
    EXPECT_TRUE(db->store(QStringLiteral("unused")).currentRecords().empty());
    EXPECT_NE(db->existingStore(QStringLiteral("unused")), nullptr);
    db->compact();
    EXPECT_EQ(bytes(), kMetaLine);
    reopen(db);
    EXPECT_EQ(db->existingStore(QStringLiteral("unused")), nullptr);
}

TEST_F(StoreTest, AWriteKeepsTheValueItWasGiven) {
    auto db = open();
    ValueMap value{{QStringLiteral("list"), ValueList{Value(ValueMap{{QStringLiteral("x"), 1}})}}};
    put(*db, QStringLiteral("s"), QStringLiteral("a"), value);
    value.insert(QStringLiteral("list"), ValueList{});
    value.insert(QStringLiteral("more"), 1);
    EXPECT_EQ(
        get(*db, QStringLiteral("s"), QStringLiteral("a")),
        Value(ValueMap{{QStringLiteral("list"), ValueList{Value(ValueMap{{QStringLiteral("x"), 1}})}}}));
}

}  // namespace
}  // namespace mireld::testing
