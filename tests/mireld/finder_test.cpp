// Finds through the database: which records a finder selects and the order they come in.
#include "database_test_support.h"
#include "mireld/database_client.h"
#include "mireld/mireld_finder.h"
#include "mireld/mireld_record_ref.h"
#include "mireld/mireld_record_snapshot.h"
#include "mireld/string_map_store_factory.h"

#include <QSet>

using namespace mireld;

namespace {

// Each test gets a freshly opened database from DatabaseTest::open() in SetUp. The test reaches
// the "batches" store by name through the string-map factory.
class FinderTest : public mireld::testing::DatabaseTest {
  protected:
    void SetUp() override { db = open(); }

    // Returns the keys of the records store.find yields, in the order it yields them. std::nullopt
    // stands for no finder and selects every record.
    QStringList find(const std::optional<Finder>& finder) const {
        QStringList out;
        for (const auto& s : store.find(*db, finder)) out << s.key().asText();
        return out;
    }

    std::shared_ptr<MireldDatabase> db;
    const MireldStoreRef store = stringMapStoreFactory.store("batches");
};

TEST_F(FinderTest, EqualsAndNotEqualsSplitTheStore) {
    db->transaction([&](MireldTransaction& txn) {
        store.record("r1").put(txn, ValueMap{{"productId", "p1"}, {"qty", 5}});
        store.record("r2").put(txn, ValueMap{{"productId", "p2"}});
        store.record("r3").put(txn, ValueMap{{"note", "x"}});
        store.record("r4").put(txn, ValueMap{{"productId", nullptr}});
    });
    EXPECT_EQ(find(Finder(Filter::equals("productId", "p1"))), QStringList({"r1"}));
    EXPECT_EQ(find(Finder(Filter::notEquals("productId", "p1"))), QStringList({"r2", "r3", "r4"}));
    // A null filter value matches no record, not even r4, whose productId is stored as null.
    EXPECT_EQ(find(Finder(Filter::equals("productId", Value()))), QStringList());
    // Since a null equals nothing, notEquals with a null selects every record, including r3, which
    // lacks the field.
    EXPECT_EQ(find(Finder(Filter::notEquals("productId", Value()))), QStringList({"r1", "r2", "r3", "r4"}));
    EXPECT_EQ(find(Finder(Filter::equals("_key", "r3"))), QStringList({"r3"}));
    EXPECT_EQ(find(std::nullopt), QStringList({"r1", "r2", "r3", "r4"}));
    // The int 5 stored in qty is matched by the double 5.0. The snapshot hands back the stored
    // value unchanged, with qty still an int.
    const auto found = store.find(*db, Finder(Filter::equals("qty", 5.0)));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].value(), Value(ValueMap{{"productId", "p1"}, {"qty", 5}}));
}

TEST_F(FinderTest, ResultsComeInKeyOrderWhateverTheWriteOrder) {
    for (const char* key : {"b", "a", "B", "ab"}) store.record(key).put(*db, ValueMap{{"k", "x"}});
    // Keys come back sorted no matter what order they were written in. "B" precedes the lowercase
    // keys, and "a" precedes "ab" because a prefix sorts first.
    EXPECT_EQ(find(std::nullopt), QStringList({"B", "a", "ab", "b"}));
    EXPECT_EQ(find(Finder(Filter::equals("k", "x"))), QStringList({"B", "a", "ab", "b"}));
}

TEST_F(FinderTest, RecordsWhoseValueIsNotAMapHaveNoFields) {
    // Such a record can only come from a file written elsewhere.
    db->transaction([&](MireldTransaction& txn) {
        // Writes record "x" directly through the transaction's store, giving it the list ["p1"] as
        // its value instead of a map.
        txn.store("batches").txnPut(txn, Value(ValueList{"p1"}), Value("x"));
        store.record("y").put(txn, ValueMap{{"productId", "p1"}});
    });
    EXPECT_EQ(find(Finder(Filter::equals("productId", "p1"))), QStringList({"y"}));
    // The list-valued record "x" has no productId, so it fails equals and passes notEquals.
    EXPECT_EQ(find(Finder(Filter::notEquals("productId", "p1"))), QStringList({"x"}));
    // "@" applied to a value that is not a map is not an element wildcard. Both records fail
    // equals on it, so both pass notEquals.
    EXPECT_EQ(find(Finder(Filter::notEquals("@", "p1"))), QStringList({"x", "y"}));
}

TEST_F(FinderTest, ReferencesAreEqualByNameAndKey) {
    const auto a = stringMapStoreFactory.store("s");
    EXPECT_EQ(a, stringMapStoreFactory.store("s"));
    EXPECT_FALSE(a == stringMapStoreFactory.store("t"));
    EXPECT_EQ(a.record("k"), stringMapStoreFactory.store("s").record("k"));
    EXPECT_FALSE(a.record("k") == a.record("K"));
    EXPECT_FALSE(a.record("k") == stringMapStoreFactory.store("t").record("k"));
    // The numeric keys 1 and 1.0 name the same record. Their hashes agree as well, which QSet
    // relies on to merge equal references.
    EXPECT_EQ(a.record(Value(1)), a.record(Value(1.0)));
    EXPECT_EQ(qHash(a.record(Value(1))), qHash(a.record(Value(1.0))));
    // The two "k" references merge into one entry, leaving "k" and "j".
    const QSet<MireldRecordRef> refs{a.record("k"), a.record("k"), a.record("j")};
    EXPECT_EQ(refs.size(), 2);
    const QSet<MireldStoreRef> stores{a, stringMapStoreFactory.store("s")};
    EXPECT_EQ(stores.size(), 1);
}

}  // namespace
