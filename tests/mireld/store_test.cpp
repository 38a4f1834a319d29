// Stores in memory: key order, applying committed records, the cached key-ordered array, and
// stores that exist only in memory.
#include "mireld/immutable_record.h"

#include "database_test_support.h"

#include <map>
#include <random>

namespace mireld::testing {
namespace {

using StoreTest = DatabaseTest;

// Eight text keys go in scrambled in one transaction, and keys() must return them in the store's
// order: the empty key first, uppercase "B" before lowercase "a" because its code unit is lower,
// "a" before "ab" because a prefix sorts first, and every non-ASCII key after the ASCII ones.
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
    // The keys are listed in the order the store must keep them: a boolean, then numbers by value
    // (2.5 before 10), then text, then lists compared element by element. {1,1,5} comes before
    // {1,2} because the second element decides, and {1,2} comes before {1,2,0} because the shorter
    // prefix wins.
    const Value keysInOrder[] = {true,
                                 2.5,
                                 10,
                                 QStringLiteral("10"),
                                 Value(ValueList{1, 1, 5}),
                                 Value(ValueList{1, 2}),
                                 Value(ValueList{1, 2, 0})};
    db->transaction([&](MireldTransaction& txn) {
        // Inserting from last to first means keeping insertion order cannot pass the check. Each
        // key's value is its index, so the list {1,2}, at index 5, holds num(5), which is read
        // back after the reopen.
        for (int i = int(std::size(keysInOrder)) - 1; i >= 0; --i)
            txn.store(QStringLiteral("s")).txnPut(txn, num(i), keysInOrder[i]);
    });
    const auto& records = db->store(QStringLiteral("s")).currentRecords();
    ASSERT_EQ(records.size(), std::size(keysInOrder));
    // currentRecords() is the key-ordered array, so slot i must hold keysInOrder[i].
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].key(), keysInOrder[i]) << i;
    // An integer and a double of the same value are one key.
    EXPECT_TRUE(db->store(QStringLiteral("s")).containsKey(10.0));
    // And they survive the file.
    reopen(db);
    // All seven records come back from the file, including the integer 10 and the text "10" as two
    // distinct keys.
    EXPECT_EQ(db->store(QStringLiteral("s")).recordCount(), qsizetype(std::size(keysInOrder)));
    EXPECT_EQ(db->store(QStringLiteral("s")).read(Value(ValueList{1, 2}), nullptr), num(5));
}

TEST_F(StoreTest, SetRecordInMemoryAnswersWhetherTheKeyWasThere) {
    auto db = open();
    MireldStore& s = db->store(QStringLiteral("s"));
    // Each step pairs a record to apply with two expectations: what setRecordInMemory returns
    // (whether the key held a live record before) and the record count afterwards.
    struct Step {
        ImmutableMireldRecord record;
        bool wasPresent;
        qsizetype count;
    };
    // The steps insert a, rewrite it (true, count stays 1), delete the absent b (false, nothing
    // changes), delete a (true, count 0), and delete a again (false).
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
        // The count and the size of the ordered array must agree after each step, so a deletion
        // takes the key out of the array.
        EXPECT_EQ(qsizetype(s.currentRecords().size()), step.count);
    }
}

TEST_F(StoreTest, TheCachedArrayFollowsEveryChange) {
    auto db = open();
    put(*db, QStringLiteral("s"), QStringLiteral("b"), num(1));
    // Two calls with no change between them must return the same array object, so the key-ordered
    // array is cached rather than rebuilt on each call.
    const auto* first = &db->store(QStringLiteral("s")).currentRecords();
    EXPECT_EQ(first, &db->store(QStringLiteral("s")).currentRecords());
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("b")});
    // A key that sorts before the existing one must appear in front, so the cache is refreshed on
    // inserts as well as on deletions.
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(2));
    EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    del(*db, QStringLiteral("s"), QStringLiteral("b"));
    EXPECT_EQ(keys(*db, QStringLiteral("s")), QStringList{QStringLiteral("a")});
}

TEST_F(StoreTest, AStoreReachedOnlyForReadingLeavesNoTraceInTheFile) {
    auto db = open();
    EXPECT_EQ(db->existingStore(QStringLiteral("unused")), nullptr);
    EXPECT_EQ(get(*db, QStringLiteral("unused"), QStringLiteral("a")), std::nullopt);
    // Asking for the store by name creates it in memory, empty, and existingStore finds it from
    // then on.
    EXPECT_TRUE(db->store(QStringLiteral("unused")).currentRecords().empty());
    EXPECT_NE(db->existingStore(QStringLiteral("unused")), nullptr);
    db->compact();
    // After compaction the file holds only the meta line: an empty store writes nothing, so after
    // the reopen the name is unknown again.
    EXPECT_EQ(bytes(), kMetaLine);
    reopen(db);
    EXPECT_EQ(db->existingStore(QStringLiteral("unused")), nullptr);
}

TEST_F(StoreTest, AWriteKeepsTheValueItWasGiven) {
    auto db = open();
    // The value nests a map inside a list inside a map, so the check reaches below the top level.
    ValueMap value{{QStringLiteral("list"), ValueList{Value(ValueMap{{QStringLiteral("x"), 1}})}}};
    put(*db, QStringLiteral("s"), QStringLiteral("a"), value);
    // Rewriting a nested member and adding another to the caller's map after the put must not
    // change the stored record, and the read still returns the value as it was put.
    value.insert(QStringLiteral("list"), ValueList{});
    value.insert(QStringLiteral("more"), 1);
    EXPECT_EQ(
        get(*db, QStringLiteral("s"), QStringLiteral("a")),
        Value(ValueMap{{QStringLiteral("list"), ValueList{Value(ValueMap{{QStringLiteral("x"), 1}})}}}));
}

// A frozen store: the records handed out stay as they were, every read sees the changes made
// since, and thawing folds them in, whether or not the holder has let go of the snapshot. The
// store starts with records read from its file (the base) and one change over them.
TEST_F(StoreTest, AFrozenSnapshotStaysAsItWasWhileReadsSeeLaterChanges) {
    // The scenario runs twice, once releasing the snapshot before the thaw and once keeping it,
    // each on its own file.
    for (const bool holderLetGo : {true, false}) {
        SCOPED_TRACE(holderLetGo ? "holder let go" : "holder still holds");
        const QString name = holderLetGo ? QStringLiteral("a.db") : QStringLiteral("b.db");
        auto db = open(name);
        for (const char* key : {"f", "b", "d"})
            put(*db, QStringLiteral("s"), QString::fromLatin1(key), num(1));
        // The reopen makes b, d and f the base loaded from the file, and the put of e that follows
        // is the one change over that base already present at the freeze.
        reopen(db);
        put(*db, QStringLiteral("s"), QStringLiteral("e"), num(1));
        MireldStore& s = db->store(QStringLiteral("s"));
        auto rec = [](const char* key, qint64 n) {
            return ImmutableMireldRecord(QStringLiteral("s"), QString::fromLatin1(key), num(n));
        };
        auto gone = [](const char* key) {
            return ImmutableMireldRecord::deletion(QStringLiteral("s"), QString::fromLatin1(key));
        };
        // Renders a snapshot as "key=n" strings in its iteration order, taking n from each
        // record's value.
        auto listed = [](const MireldStore::Snapshot& snapshot) {
            QStringList out;
            snapshot.forEach([&](const ImmutableMireldRecord& r) {
                out << r.key().asText() + u'=' + QString::number(r.rawValue()["n"].asInt());
            });
            return out;
        };

        // Once frozen, changes through setRecordInMemory must leave this snapshot's contents as
        // they are.
        MireldStore::Snapshot frozen = s.freeze();
        EXPECT_TRUE(s.frozen());
        struct Step {
            ImmutableMireldRecord record;
            bool wasPresent;
        };
        // Traced over b, d, f plus e: a is added, d becomes 2, f is removed and comes back as 3, c
        // comes and goes, and e is removed, leaving a, b, d, f. The presence answers count changes
        // made since the freeze as well as the base.
        const Step steps[] = {
            {rec("a", 2), false},                     // new, before the first key
            {rec("d", 2), true},                      // rewritten
            {gone("f"), true},                        // taken away
            {gone("f"), false},                       // already gone
            {gone("z"), false},                       // never there
            {rec("f", 3), false},                     // back again
            {rec("c", 2), false},                     // new, then taken away again
            {gone("c"), true},    {gone("e"), true},  // a change made before the freeze, taken away
        };
        for (const Step& step : steps)
            EXPECT_EQ(s.setRecordInMemory(step.record), step.wasPresent)
                << step.record.toString().toStdString();

        const QStringList expected{"a", "b", "d", "f"};
        // This runs both while frozen and after the thaw, so reads, the count and containsKey must
        // agree in both states. c and e must read as absent even though e is in the snapshot.
        auto check = [&] {
            EXPECT_EQ(keys(*db, QStringLiteral("s")), expected);
            EXPECT_EQ(s.recordCount(), 4);
            EXPECT_EQ(s.read(QStringLiteral("d"), nullptr), num(2));
            EXPECT_EQ(s.read(QStringLiteral("f"), nullptr), num(3));
            EXPECT_EQ(s.read(QStringLiteral("c"), nullptr), std::nullopt);
            EXPECT_EQ(s.read(QStringLiteral("e"), nullptr), std::nullopt);
            EXPECT_TRUE(s.containsKey(QStringLiteral("a")));
        };
        check();
        // The snapshot still shows the state at the freeze: e present, d and f at 1, and no a.
        const QStringList atFreeze{"b=1", "d=1", "e=1", "f=1"};
        EXPECT_EQ(listed(frozen), atFreeze);

        // Assigning an empty snapshot drops the holder's reference before the thaw.
        if (holderLetGo) frozen = {};
        s.thaw();
        EXPECT_FALSE(s.frozen());
        check();
        // A snapshot still held must come through the thaw unchanged.
        if (!holderLetGo) {
            EXPECT_EQ(listed(frozen), atFreeze);
        }
        // Changes after the thaw go into the changes themselves.
        EXPECT_TRUE(s.setRecordInMemory(gone("a")));
        EXPECT_TRUE(s.setRecordInMemory(gone("b")));
        EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{"d", "f"}));
        if (!holderLetGo) {
            EXPECT_EQ(listed(frozen), atFreeze);
        }
        // And they reach the file: a reopen reads the same.
        db->compact();
        // After the compaction and reopen, the file gives the thawed state, with f at 3 from its
        // re-addition.
        reopen(db);
        EXPECT_EQ(keys(*db, QStringLiteral("s")), (QStringList{"d", "f"}));
        EXPECT_EQ(get(*db, QStringLiteral("s"), QStringLiteral("f")), num(3));
    }
}

// Reading a file builds each store as applying its lines one by one would: a random file of
// rewrites, deletions (of present and absent keys), out-of-order and non-text keys in three
// stores, checked against that model; then random changes over the loaded records, with
// freezes and thaws between them, against the model again.
TEST_F(StoreTest, LoadedAndChangedStoresMatchLinesAppliedOneByOne) {
    // A fixed seed makes the sequence identical on every run, so a failure repeats.
    std::mt19937 rng(20261214);
    const QString stores[] = {QStringLiteral("_main"), QStringLiteral("s"), QStringLiteral("t")};
    // Multiples of 7 become integer keys and the rest become text padded to three digits, e.g. 14
    // gives the integer 14 and 15 gives "k015". Each k below 120 gives one distinct key.
    auto keyOf = [&](unsigned k) {
        // Mostly text, some integers: keys of two kinds in one store.
        return k % 7 == 0 ? Value(qint64(k)) : Value(QStringLiteral("k%1").arg(k, 3, 10, QChar(u'0')));
    };
    using Model = std::map<QString, std::map<RecordKey, qint64, RecordKeyLess>>;
    Model model;
    // Counts lines that rewrite or delete a live record; after loading, this must equal
    // obsoleteLineCount.
    qint64 superseded = 0;
    QByteArray file = kMetaLine;
    // Store "t" holds rising keys only: the plain case, taken as it stands.
    for (unsigned k = 0; k < 50; ++k) {
        const Value key = QStringLiteral("t%1").arg(k, 3, 10, QChar(u'0'));
        file += "{\"key\":\"" + key.asText().toUtf8() +
                "\",\"store\":\"t\",\"value\":{\"n\":" + QByteArray::number(k) + "}}\n";
        model[QStringLiteral("t")][RecordKey(key)] = k;
    }
    for (int line = 0; line < 3000; ++line) {
        // Only _main and s receive random lines, so t keeps its rising keys.
        const QString& store = stores[rng() % 2];
        const Value key = keyOf(rng() % 120);
        auto& records = model[store];
        const bool present = records.count(RecordKey(key)) > 0;
        // Text keys become quoted JSON strings, and integer keys bare numbers.
        const QByteArray keyJson =
            key.isText() ? "\"" + key.asText().toUtf8() + "\"" : QByteArray::number(key.asInt());
        // Lines for _main carry no store member, while other stores name themselves.
        const QByteArray storeMember =
            store == stores[0] ? QByteArray() : ",\"store\":\"" + store.toUtf8() + "\"";
        // One line in four is a deletion. Deleting an absent key still writes a line but adds
        // nothing to superseded.
        if (rng() % 4 == 0) {
            file += "{\"key\":" + keyJson + ",\"deleted\":true" + storeMember + "}\n";
            if (present) ++superseded;
            records.erase(RecordKey(key));
        } else {
            file += "{\"key\":" + keyJson + storeMember + ",\"value\":{\"n\":" + QByteArray::number(line) +
                    "}}\n";
            if (present) ++superseded;
            records[RecordKey(key)] = line;
        }
    }
    // The file is written directly, so the database first meets these lines when loading.
    writeBytes(path(), file);

    // For each modelled store, this checks the count, the array's order and values, reads, and
    // containsKey over all 120 keys, so absent keys are tested too.
    auto matches = [&](MireldDatabase& db) {
        for (const auto& [store, records] : model) {
            SCOPED_TRACE(store.toStdString());
            const MireldStore& s = db.store(store);
            ASSERT_EQ(s.recordCount(), qsizetype(records.size()));
            const auto& current = s.currentRecords();
            ASSERT_EQ(current.size(), records.size());
            std::size_t i = 0;
            for (const auto& [key, n] : records) {
                EXPECT_EQ(current[i].key(), key.value());
                EXPECT_EQ(current[i].rawValue(), num(n));
                EXPECT_EQ(s.read(key.value(), nullptr), num(n));
                ++i;
            }
            for (unsigned k = 0; k < 120; ++k)
                EXPECT_EQ(s.containsKey(keyOf(k)), records.count(RecordKey(keyOf(k))) > 0) << k;
        }
    };
    // A read-only open means only loading builds the stores checked here.
    auto db =
        factory.openDatabaseWithOptions(path(), DatabaseOpenOptions{std::nullopt, DatabaseMode::readOnly});
    EXPECT_EQ(db->exportStat().obsoleteLineCount, superseded);
    matches(*db);
    db->close();

    db = open();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        // Odd rounds freeze all three stores before changing them, and even rounds change them
        // unfrozen. The thaw below runs in both.
        std::vector<MireldStore::Snapshot> held;
        if (round % 2 == 1)
            for (const QString& store : stores) held.push_back(db->store(store).freeze());
        for (int step = 0; step < 40; ++step) {
            // Now changes reach all three stores, t included: one in three is a deletion, and
            // writes store 1000 + step.
            const QString& store = stores[rng() % 3];
            const Value key = keyOf(rng() % 120);
            MireldStore& s = db->store(store);
            auto& records = model[store];
            const bool present = records.count(RecordKey(key)) > 0;
            if (rng() % 3 == 0) {
                EXPECT_EQ(s.setRecordInMemory(ImmutableMireldRecord::deletion(store, key)), present);
                records.erase(RecordKey(key));
            } else {
                EXPECT_EQ(s.setRecordInMemory(ImmutableMireldRecord(store, key, num(1000 + step))), present);
                records[RecordKey(key)] = 1000 + step;
            }
        }
        matches(*db);
        // Only the last round drops its snapshots before thawing; the other odd rounds thaw while
        // the snapshots are still held.
        if (round == 5) held.clear();
        for (const QString& store : stores) db->store(store).thaw();
        matches(*db);
    }
    // What memory holds is what the file gets.
    db->compact();
    reopen(db);
    matches(*db);
}

}  // namespace
}  // namespace mireld::testing
