// Record and store operations given the database or a running transaction: what each client
// sees, what is written, and the errors of ended transactions and closed databases.
#include "database_test_support.h"
#include "mireld/database_client.h"
#include "mireld/errors.h"
#include "mireld/mireld_finder.h"
#include "mireld/mireld_record_ref.h"
#include "mireld/mireld_record_snapshot.h"
#include "mireld/string_map_store_factory.h"

#include <cmath>
#include <limits>
#include <map>
#include <random>

using namespace mireld;

namespace {

// SetUp opens db before each test. Tests work on the "items" store through db or through a
// transaction, and some close or reopen db along the way.
class QueryTest : public mireld::testing::DatabaseTest {
  protected:
    void SetUp() override { db = open(); }

    // Keeps the order in which find returned the snapshots, so comparing with a QStringList checks
    // key order as well as membership.
    static QStringList keysOf(const std::vector<MireldRecordSnapshot>& found) {
        QStringList out;
        for (const auto& s : found) out << s.key().asText();
        return out;
    }
    // The records {productId: p} of the store under the given keys, written in one transaction.
    void seed(const QList<std::pair<QString, QString>>& keyAndProduct) {
        // All pairs are written in one transaction and commit together before the test's own
        // transaction starts, so they count as committed data there.
        db->transaction([&](MireldTransaction& txn) {
            for (const auto& [key, product] : keyAndProduct)
                items.record(key).put(txn, ValueMap{{"productId", product}});
        });
    }

    std::shared_ptr<MireldDatabase> db;
    const MireldStoreRef items = stringMapStoreFactory.store("items");
};

// Reading or removing an absent key through the database returns nullopt. The file bytes and the
// export line count stay unchanged, so no commit is written.
TEST_F(QueryTest, GetAndDeleteOfAMissingKeyAnswerNoneAndWriteNothing) {
    const QByteArray before = bytes();
    const qint64 lines = db->exportStat().lineCount;
    EXPECT_EQ(items.record("nope").get(*db), std::nullopt);
    EXPECT_EQ(items.record("nope").remove(*db), std::nullopt);
    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(db->exportStat().lineCount, lines);
}

// A second put with {a: 1} drops b instead of merging, returns the stored value, and survives a
// reopen.
TEST_F(QueryTest, PutReplacesTheWholeValue) {
    const auto ref = items.record("k1");
    ref.put(*db, ValueMap{{"a", 0}, {"b", 2}});
    const Value stored = ref.put(*db, ValueMap{{"a", 1}});
    EXPECT_EQ(stored, Value(ValueMap{{"a", 1}}));
    EXPECT_EQ(ref.get(*db), Value(ValueMap{{"a", 1}}));
    reopen(db);
    EXPECT_EQ(ref.get(*db), Value(ValueMap{{"a", 1}}));
}

// Changing the caller's map after put, including replacing its nested list, does not change what
// get returns.
TEST_F(QueryTest, ChangingThePassedMapLaterLeavesTheRecord) {
    ValueMap m{{"tags", ValueList{ValueMap{{"x", 1}}}}};
    items.record("k1").put(*db, m);
    m.insert("tags", ValueList{});
    m.insert("extra", true);
    EXPECT_EQ(items.record("k1").get(*db), Value(ValueMap{{"tags", ValueList{ValueMap{{"x", 1}}}}}));
}

// Invalid values (an infinite double nested in a map, or a null key) are refused with
// ArgumentError before any transaction request. The count stays 0 and the bytes stay the same.
TEST_F(QueryTest, RefusedValueRequestsNoTransaction) {
    const ValueMap bad{{"nested", ValueMap{{"x", std::numeric_limits<double>::infinity()}}}};
    const QByteArray before = bytes();
    EXPECT_THROW(items.record("k1").put(*db, bad), ArgumentError);
    // Given the database inside another transaction's action, a put that reached the
    // transaction request would fail with StateError instead.
    db->transaction(
        [&](MireldTransaction&) { EXPECT_THROW(items.record("k1").put(*db, bad), ArgumentError); });
    EXPECT_THROW(stringMapStoreFactory.store("s").record(Value()).put(*db, ValueMap{{"a", 1}}),
                 ArgumentError);
    EXPECT_EQ(items.count(*db), 0);
    EXPECT_EQ(bytes(), before);
}

// Inside an action, writing through the database instead of the transaction is refused with
// StateError, both for a single put and for a whole-store remove.
TEST_F(QueryTest, WriteGivenTheDatabaseInsideAnActionIsRefused) {
    db->transaction([&](MireldTransaction&) {
        EXPECT_THROW(items.record("k1").put(*db, ValueMap{{"a", 1}}), StateError);
        EXPECT_THROW(items.remove(*db), StateError);
    });
}

// A sequence of operations inside one transaction, and what the transaction and the database
// read for the key at the end.
struct OverlayCase {
    const char* name;
    bool committedBefore;                    // {v: 0} committed under "k" before the transaction
    std::vector<std::optional<int>> writes;  // a put of {v: n}, or none for a delete
    // The v the transaction reads after all its writes, or none if the record is absent; the
    // database must read the same value after the commit.
    std::optional<int> txnReads;
};

class QueryOverlay : public mireld::testing::DatabaseTest,
                     public ::testing::WithParamInterface<OverlayCase> {};

// Inside the action the transaction reads its own last write while db still reads the committed
// value. For example, "delete committed, put again" reads 2 through txn, still reads 0 through db
// with a count of 1, and reads 2 through db after the commit.
TEST_P(QueryOverlay, TransactionSeesItsWritesDatabaseSeesCommitted) {
    const OverlayCase& c = GetParam();
    auto db = open();
    const auto ref = stringMapStoreFactory.store("s").record("k");
    if (c.committedBefore) ref.put(*db, ValueMap{{"v", 0}});
    // Maps a read to its v field, or to none when the record is absent.
    const auto asV = [](const std::optional<Value>& v) -> std::optional<int> {
        return v ? std::optional<int>(int((*v)["v"].asInt())) : std::nullopt;
    };
    // The value db reads during the whole action: 0 if it was committed before, otherwise none.
    const std::optional<int> committed = c.committedBefore ? std::optional<int>(0) : std::nullopt;
    db->transaction([&](MireldTransaction& txn) {
        for (const auto& w : c.writes) {
            if (w)
                ref.put(txn, ValueMap{{"v", *w}});
            else
                ref.remove(txn);
        }
        EXPECT_EQ(asV(ref.get(txn)), c.txnReads) << c.name;
        EXPECT_EQ(asV(ref.get(*db)), committed) << c.name;
        EXPECT_EQ(stringMapStoreFactory.store("s").count(txn), c.txnReads ? 1 : 0) << c.name;
        EXPECT_EQ(stringMapStoreFactory.store("s").count(*db), c.committedBefore ? 1 : 0) << c.name;
    });
    EXPECT_EQ(asV(ref.get(*db)), c.txnReads) << c.name;
}

const OverlayCase kOverlayCases[] = {
    {"put then read", false, {1}, 1},
    {"put over committed", true, {1}, 1},
    {"put, delete, read", false, {1, std::nullopt}, std::nullopt},
    {"delete committed", true, {std::nullopt}, std::nullopt},
    {"delete committed, put again", true, {std::nullopt, 2}, 2},
    {"delete of a key never written", false, {std::nullopt}, std::nullopt},
    {"three puts, last wins", false, {1, 2, 3}, 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, QueryOverlay, ::testing::ValuesIn(kOverlayCases));

// Deleting an absent key adds no commit line. Removing "a" through db returns its key, appends one
// deletion line, and marks the earlier put line as obsolete (count 1).
TEST_F(QueryTest, DeleteOfAKeyNeverWrittenAddsNothingToTheCommit) {
    items.record("a").put(*db, ValueMap{{"v", 1}});
    const qint64 lines = db->exportStat().lineCount;
    db->transaction(
        [&](MireldTransaction& txn) { EXPECT_EQ(items.record("nope").remove(txn), std::nullopt); });
    EXPECT_EQ(db->exportStat().lineCount, lines);
    EXPECT_EQ(items.record("a").remove(*db), Value("a"));
    EXPECT_EQ(db->exportStat().lineCount, lines + 1);
    EXPECT_EQ(db->exportStat().obsoleteLineCount, 1);
}

// b, d and h are committed with p1, and f with p2. The merged p1 view drops d (deleted) and h (now
// p2), adds f (now p1), and adds the new a and g, all in key order. The count is 4 committed,
// minus d, plus a, g and z, giving 6; db still sees b, d, h and 4.
TEST_F(QueryTest, FindInsideATransactionMergesItsWritesInKeyOrder) {
    seed({{"b", "p1"}, {"d", "p1"}, {"f", "p2"}, {"h", "p1"}});
    const Finder p1(Filter::equals("productId", "p1"));
    db->transaction([&](MireldTransaction& txn) {
        items.record("g").put(txn, ValueMap{{"productId", "p1"}});  // new, matching
        items.record("a").put(txn, ValueMap{{"productId", "p1"}});  // new, first of all
        items.record("d").remove(txn);                              // committed match deleted
        items.record("f").put(txn, ValueMap{{"productId", "p1"}});  // committed non-match now matches
        items.record("h").put(txn, ValueMap{{"productId", "p2"}});  // committed match no longer
        items.record("z").put(txn, ValueMap{{"productId", "p2"}});  // new, not matching
        EXPECT_EQ(keysOf(items.find(txn, p1)), QStringList({"a", "b", "f", "g"}));
        EXPECT_EQ(keysOf(items.find(txn)), QStringList({"a", "b", "f", "g", "h", "z"}));
        EXPECT_EQ(keysOf(items.find(*db, p1)), QStringList({"b", "d", "h"}));
        EXPECT_EQ(items.count(txn), 6);
        EXPECT_EQ(items.count(*db), 4);
    });
    EXPECT_EQ(keysOf(items.find(*db, p1)), QStringList({"a", "b", "f", "g"}));
}

// Overlays of every size against a store, checked against a plain ordered map: the merge must
// keep key order, hide committed records behind writes and deletions, and filter both.
TEST_F(QueryTest, FindInsideATransactionAgreesWithAModel) {
    // A fixed seed makes every run produce the same keys and choices.
    std::mt19937 random(20261214);
    // Keys are "k" plus a number below range, padded to three digits, so text order matches the
    // std::map model; a range of 20 gives k000 to k019.
    const auto key = [&](int range) {
        return QStringLiteral("k%1").arg(int(random() % unsigned(range)), 3, 10, QLatin1Char('0'));
    };
    const Finder even(Filter::equals("even", true));
    struct Shape {
        int committed;
        int writes;
        int keyRange;
    };
    // Small key ranges force repeats: for example {5, 40, 10} makes 40 overlay writes over 10
    // keys, so puts overwrite and deletes hit existing records.
    const Shape shapes[] = {{0, 5, 20},     {50, 0, 100},  {50, 1, 100}, {200, 3, 400},
                            {200, 60, 300}, {30, 200, 60}, {5, 40, 10}};
    for (const Shape& shape : shapes) {
        // Empties the store before each shape, so it starts empty like the new model.
        items.remove(*db);
        std::map<QString, bool> model;  // key -> even
        db->transaction([&](MireldTransaction& txn) {
            for (int i = 0; i < shape.committed; ++i) {
                const QString k = key(shape.keyRange);
                const bool e = random() % 2;
                items.record(k).put(txn, ValueMap{{"even", e}});
                model[k] = e;
            }
        });
        db->transaction([&](MireldTransaction& txn) {
            for (int i = 0; i < shape.writes; ++i) {
                const QString k = key(shape.keyRange);
                // About one write in three is a delete, possibly of a key never written;
                // model.erase then does nothing, just as the remove should.
                if (random() % 3 == 0) {
                    items.record(k).remove(txn);
                    model.erase(k);
                } else {
                    const bool e = random() % 2;
                    items.record(k).put(txn, ValueMap{{"even", e}});
                    model[k] = e;
                }
            }
            // std::map iterates in key order, so all and evens are the expected find results.
            QStringList all, evens;
            for (const auto& [k, e] : model) {
                all << k;
                if (e) evens << k;
            }
            EXPECT_EQ(keysOf(items.find(txn)), all) << shape.committed << "/" << shape.writes;
            EXPECT_EQ(keysOf(items.find(txn, even)), evens) << shape.committed << "/" << shape.writes;
            EXPECT_EQ(items.count(txn), qsizetype(model.size())) << shape.committed << "/" << shape.writes;
        });
    }
}

// 3 committed records plus x and y gives 5. Replacing a leaves 5, removing b gives 4, and removing
// the new y gives 3, while db keeps counting 3 until the commit.
TEST_F(QueryTest, CountThroughTheTransactionAndTheDatabase) {
    seed({{"a", "p"}, {"b", "p"}, {"c", "p"}});
    db->transaction([&](MireldTransaction& txn) {
        items.record("x").put(txn, ValueMap{{"n", 1}});
        items.record("y").put(txn, ValueMap{{"n", 2}});
        EXPECT_EQ(items.count(txn), 5);
        EXPECT_EQ(items.count(*db), 3);
        items.record("a").put(txn, ValueMap{{"n", 3}});  // replaces, does not add
        items.record("b").remove(txn);
        items.record("y").remove(txn);  // a new record deleted again
        EXPECT_EQ(items.count(txn), 3);
        EXPECT_EQ(items.count(*db), 3);
    });
    EXPECT_EQ(items.count(*db), 3);
    EXPECT_EQ(keysOf(items.find(*db)), QStringList({"a", "c", "x"}));
}

TEST_F(QueryTest, DeleteByFinderInsideATransaction) {
    seed({{"a", "p1"}, {"b", "p2"}, {"c", "p1"}});
    const Finder p1(Filter::equals("productId", "p1"));
    db->transaction([&](MireldTransaction& txn) {
        items.record("d").put(txn, ValueMap{{"productId", "p1"}});
        // The removal counts what the transaction sees: committed a and c plus the new d, so 3. A
        // second removal finds none left and returns 0.
        EXPECT_EQ(items.remove(txn, p1), 3);
        EXPECT_EQ(keysOf(items.find(txn)), QStringList({"b"}));
        EXPECT_EQ(items.count(txn), 1);
        // Still there for readers of the database until the commit.
        EXPECT_EQ(keysOf(items.find(*db, p1)), QStringList({"a", "c"}));
        EXPECT_EQ(items.remove(txn, p1), 0);
    });
    EXPECT_EQ(keysOf(items.find(*db)), QStringList({"b"}));
    reopen(db);
    EXPECT_EQ(keysOf(items.find(*db)), QStringList({"b"}));
}

TEST_F(QueryTest, DeleteWithoutFinderEmptiesWhatTheClientSees) {
    seed({{"a", "p1"}, {"b", "p2"}});
    db->transaction([&](MireldTransaction& txn) {
        items.record("c").put(txn, ValueMap{{"productId", "p3"}});
        items.record("a").put(txn, ValueMap{{"productId", "p9"}});
        items.record("b").remove(txn);
        // Counts what the transaction sees; the committed a now has p9 but still goes, and the
        // deletion of b is not counted again.
        EXPECT_EQ(items.remove(txn), 2);  // a and c; b is already gone
        EXPECT_EQ(items.count(txn), 0);
        EXPECT_EQ(items.count(*db), 2);
    });
    EXPECT_EQ(items.count(*db), 0);
    // Given the database, in a transaction of its own; an empty store deletes nothing.
    seed({{"x", "p"}});
    // Given the database, the removal runs in a transaction of its own and commits at once.
    EXPECT_EQ(items.remove(*db), 1);
    EXPECT_EQ(items.remove(*db), 0);
    reopen(db);
    EXPECT_EQ(items.count(*db), 0);
}

TEST_F(QueryTest, DeleteByFinderGivenTheDatabaseKeepsTheOthers) {
    const auto users = stringMapStoreFactory.store("users");
    db->transaction([&](MireldTransaction& txn) {
        users.record("u1").put(txn, ValueMap{{"role", "owner"}});
        users.record("u2").put(txn, ValueMap{{"role", "cashier"}});
        users.record("u3").put(txn, ValueMap{});
    });
    // u3 has no role at all and still matches notEquals, so 2 records go and only u1 is left.
    EXPECT_EQ(users.remove(*db, Finder(Filter::notEquals("role", "owner"))), 2);
    const auto left = users.find(*db);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].key(), Value("u1"));
}

// The exception leaves transaction(), and neither the put of b nor the deletion of a is committed.
TEST_F(QueryTest, AFailedActionLeavesNoTrace) {
    seed({{"a", "p1"}});
    EXPECT_THROW(db->transaction([&](MireldTransaction& txn) {
        items.record("b").put(txn, ValueMap{{"productId", "p1"}});
        items.remove(txn, Finder(Filter::equals("productId", "p1")));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(keysOf(items.find(*db)), QStringList({"a"}));
}

TEST_F(QueryTest, AnEndedTransactionRefusesRecordOperationsAndFindsCommitted) {
    seed({{"a", "p1"}});
    MireldTransaction* kept = nullptr;
    // hold shares ownership of the transaction, so kept stays valid after the action ends.
    std::shared_ptr<MireldTransaction> hold;
    db->transaction([&](MireldTransaction& txn) {
        hold = txn.shared_from_this();
        kept = &txn;
        items.record("b").put(txn, ValueMap{{"productId", "p1"}});
    });
    const QString ended =
        "The transaction is no longer active. Make sure you (a)wait all pending operations in your "
        "transaction block";
    // Fails if op returns and checks the message of a StateError; any other exception leaves the
    // lambda and fails the test.
    const auto expectEnded = [&](const std::function<void()>& op) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), ended);
        }
    };
    expectEnded([&] { items.record("a").get(*kept); });
    expectEnded([&] { items.record("c").put(*kept, ValueMap{{"x", 1}}); });
    expectEnded([&] { items.record("a").remove(*kept); });
    expectEnded([&] { items.remove(*kept); });
    expectEnded([&] { items.remove(*kept, Finder(Filter::equals("productId", "nothing"))); });
    // Even while a newer transaction is running.
    db->transaction([&](MireldTransaction& txn) {
        items.record("c").put(txn, ValueMap{{"productId", "p1"}});
        expectEnded([&] { items.record("a").get(*kept); });
        // The ended transaction reads committed data only, so the newer transaction's c is not
        // visible until that transaction commits.
        EXPECT_EQ(keysOf(items.find(*kept)), QStringList({"a", "b"}));
        EXPECT_EQ(items.count(*kept), 2);
    });
    EXPECT_EQ(keysOf(items.find(*kept)), QStringList({"a", "b", "c"}));
}

// After close, every operation through that database throws DatabaseException with
// kErrDatabaseClosed, and a new open still counts the committed a.
TEST_F(QueryTest, AClosedDatabaseRefusesEveryOperation) {
    seed({{"a", "p1"}});
    auto closed = db;
    closed->close();
    const auto expectClosed = [&](const std::function<void()>& op) {
        try {
            op();
            ADD_FAILURE() << "no error";
        } catch (const DatabaseException& e) {
            EXPECT_EQ(e.code(), DatabaseException::kErrDatabaseClosed);
        }
    };
    expectClosed([&] { items.record("a").get(*closed); });
    expectClosed([&] { items.record("a").put(*closed, ValueMap{{"x", 1}}); });
    expectClosed([&] { items.record("a").remove(*closed); });
    expectClosed([&] { items.find(*closed); });
    expectClosed([&] { items.count(*closed); });
    expectClosed([&] { items.remove(*closed); });
    db = open();
    EXPECT_EQ(items.count(*db), 1);
}

// Reading a store never written to, with or without a filter, returns nothing and never puts the
// store's name into the file.
TEST_F(QueryTest, NeverUsedStoreFindsNothingAndLeavesNoTrace) {
    const auto fresh = stringMapStoreFactory.store("fresh");
    EXPECT_TRUE(fresh.find(*db).empty());
    EXPECT_TRUE(fresh.find(*db, Finder(Filter::notEquals("a", 1))).empty());
    EXPECT_EQ(fresh.count(*db), 0);
    EXPECT_EQ(bytes().count("fresh"), 0);
}

// A snapshot's ref equals a new ref built from the same store and key, and its text adds the value
// to the ref's text.
TEST_F(QueryTest, SnapshotsCarryTheQueriedReference) {
    items.record("k1").put(*db, ValueMap{{"a", 1}});
    const auto found = items.find(*db);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].ref(), items.record("k1"));
    EXPECT_EQ(found[0].ref().store(), items);
    EXPECT_EQ(found[0].toString(), "Record(items, k1) {a: 1}");
    EXPECT_EQ(found[0].ref().toString(), "Record(items, k1)");
    EXPECT_EQ(items.toString(), "Store(items)");
}

}  // namespace
