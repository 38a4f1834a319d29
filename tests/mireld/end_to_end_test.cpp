// The database as the rest of the system uses it, through its public header only.
#include "mireld/mireld.h"

#include <gtest/gtest.h>
#include <QTemporaryDir>

using namespace mireld;

namespace {

// Keys are kept in result order, so the comparisons also check the order that find returns.
QStringList keysOf(const std::vector<MireldRecordSnapshot>& found) {
    QStringList out;
    for (const auto& s : found) out << s.key().asText();
    return out;
}

TEST(EndToEnd, WriteFindCompactCloseReopenFindAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("data/main.db");
    const auto batches = stringMapStoreFactory.store("batches");
    const auto seq = stringMapStoreFactory.store("seq");
    const Finder ofP1(Filter::equals("productId", "p1"));

    auto db = databaseFactoryIo().openDatabase(path);
    for (int round = 0; round < 4; ++round) {
        db->transaction([&](MireldTransaction& txn) {
            // A missing counter counts as 0, so the rounds give n = 1 to 4. The batches are b1 to
            // b4, with p1 in even rounds (b1, b3) and p2 in odd rounds (b2, b4).
            const qint64 n = seq.record("batch").get(txn).value_or(ValueMap{{"n", 0}})["n"].asInt() + 1;
            seq.record("batch").put(txn, ValueMap{{"n", n}});
            batches.record(QStringLiteral("b%1").arg(n))
                .put(txn, ValueMap{{"productId", round % 2 ? "p2" : "p1"}, {"qty", 1000 * n}});
        });
    }
    // Superseded lines for the compaction to drop.
    db->transaction([&](MireldTransaction& txn) { batches.record("b2").remove(txn); });
    // This writes through the database directly, without a transaction. It replaces b3, which
    // stays p1 and gains a lots list.
    batches.record("b3").put(db,
                             ValueMap{{"productId", "p1"}, {"qty", 3500}, {"lots", ValueList{"L1", "L2"}}});

    EXPECT_EQ(keysOf(batches.find(db, ofP1)), QStringList({"b1", "b3"}));
    // Only b3's lots list contains "L2".
    EXPECT_EQ(keysOf(batches.find(db, Finder(Filter::equals("lots.@", "L2")))), QStringList({"b3"}));
    // Three batches remain: b1, b3 and b4, since b2 was removed.
    EXPECT_EQ(batches.count(db), 3);

    db->compact();
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 0);
    EXPECT_EQ(keysOf(batches.find(db, ofP1)), QStringList({"b1", "b3"}));
    db->close();
    // Once closed, the database refuses store calls with DatabaseException.
    EXPECT_THROW(batches.count(db), DatabaseException);

    db = databaseFactoryIo().openDatabase(path);
    const auto found = batches.find(db, ofP1);
    ASSERT_EQ(keysOf(found), QStringList({"b1", "b3"}));
    EXPECT_EQ(found[1].value(),
              Value(ValueMap{{"productId", "p1"}, {"qty", 3500}, {"lots", ValueList{"L1", "L2"}}}));
    // The removed b2 is absent, leaving b4 as the only non-p1 batch.
    EXPECT_EQ(keysOf(batches.find(db, Finder(Filter::notEquals("productId", "p1")))), QStringList({"b4"}));
    // The counter shows four rounds were committed.
    EXPECT_EQ(seq.record("batch").get(db), Value(ValueMap{{"n", 4}}));
    EXPECT_EQ(batches.record("b2").get(db), std::nullopt);

    // And the reopened database takes new writes.
    EXPECT_EQ(batches.remove(db, ofP1), 2);
    db->close();
    db = databaseFactoryIo().openDatabase(path);
    // A finder-less find lists every record, which confirms the removal persisted across the
    // reopen.
    EXPECT_EQ(keysOf(batches.find(db)), QStringList({"b4"}));
    db->close();
}

}  // namespace
