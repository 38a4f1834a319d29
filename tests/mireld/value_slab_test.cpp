// Values made while a large file is read come from per-thread slabs: they must read and change
// like any other value, outlive the reading thread and the database, be let go from any thread,
// and give every block back once the last of its values has gone.
#include "mireld/value_slab.h"
#include "database_snapshot.h"
#include "database_test_support.h"
#include "mireld/parallel_line_reader.h"

#include <thread>
#include <vector>

namespace mireld::testing {
namespace {

// The shapes a record takes: small and nested maps, lists of maps, an empty map and list, and a
// map too large for a slab piece.
Value shape(int kind, int n) {
    switch (kind) {
        case 0:
            return ValueMap{{"id", QStringLiteral("p%1").arg(n)}, {"price", n}};
        case 1:
            return ValueMap{{"lines", ValueList{ValueMap{{"qty", n}}, ValueMap{{"qty", n + 1}}}},
                            {"status", "posted"}};
        case 2:
            return ValueMap{{"empty", ValueMap{}}, {"none", ValueList{}}, {"n", n}};
        default: {
            static const ValueMap wide = [] {
                ValueMap m;
                m.reserve(600);
                for (int i = 0; i < 600; ++i) m.insert(QStringLiteral("f%1").arg(i), i);
                return m;
            }();
            ValueMap big = wide;
            big.insert(QStringLiteral("n"), n);
            return big;
        }
    }
}

TEST(ValueSlab, ValuesFromASlabReadChangeAndOutliveTheirThread) {
    const long long before = ValueSlabScope::blocksInUse();
    constexpr int kCount = 60000;  // several blocks on one thread
    std::vector<Value> made;
    std::thread maker([&] {
        const ValueSlabScope slab;
        made.reserve(kCount);
        for (int n = 0; n < kCount; ++n) made.push_back(shape(n % 4, n));
    });
    maker.join();
    if (ValueSlabScope::enabled()) {
        EXPECT_GT(ValueSlabScope::blocksInUse(), before + 1);
    }

    for (int n = 0; n < kCount; n += 997) {
        SCOPED_TRACE(n);
        EXPECT_EQ(made[std::size_t(n)], shape(n % 4, n));
    }
    {
        // A change detaches into ordinary memory and leaves the slab's value as it was.
        ValueMap m = made[0].asMap();
        m.insert(QStringLiteral("price"), 1);
        m.remove(u"id");
        EXPECT_EQ(made[0], shape(0, 0));
        EXPECT_EQ(Value(m), Value(ValueMap{{"price", 1}}));
        ValueList lines = made[1]["lines"].asList();
        lines.append(Value(3));
        EXPECT_EQ(made[1]["lines"].asList().size(), 2);
        EXPECT_EQ(lines.size(), 3);
    }

    // Let go from several threads at once; one value kept holds its block alone.
    const Value kept = made[kCount - 2];
    std::vector<std::thread> droppers;
    for (int t = 0; t < 4; ++t) {
        droppers.emplace_back([&made, t] {
            for (std::size_t i = std::size_t(t); i < made.size(); i += 4) made[i] = Value();
        });
    }
    for (std::thread& t : droppers) t.join();
    made.clear();
    EXPECT_EQ(ValueSlabScope::blocksInUse(), before + (ValueSlabScope::enabled() ? 1 : 0));
    EXPECT_EQ(kept, shape((kCount - 2) % 4, kCount - 2));
}

TEST(ValueSlab, NestedScopesKeepOneBlockAndValuesMadeOutsideUseTheHeap) {
    const long long before = ValueSlabScope::blocksInUse();
    Value inner, outer, after;
    {
        const ValueSlabScope a;
        {
            const ValueSlabScope b;
            inner = shape(1, 1);
        }
        outer = shape(0, 2);  // the same block: the outer scope still cuts from it
        if (ValueSlabScope::enabled()) {
            EXPECT_EQ(ValueSlabScope::blocksInUse(), before + 1);
        }
    }
    after = shape(2, 3);
    inner = Value();
    EXPECT_EQ(outer, shape(0, 2));
    outer = Value();
    EXPECT_EQ(ValueSlabScope::blocksInUse(), before);
    EXPECT_EQ(after, shape(2, 3));
}

class SlabOpenTest : public DatabaseTest {
  protected:
    void TearDown() override { setOpenThreadCount(0); }
};

TEST_F(SlabOpenTest, RecordsOfALargeFileOutliveTheDatabaseAndGiveTheirBlocksBack) {
    // About 5 MB: past the size from which a reading uses slabs.
    QByteArray file = kMetaLine;
    for (int i = 0; i < 30000; ++i) {
        file += "{\"key\":\"s" + QByteArray::number(i) +
                "\",\"store\":\"sales\",\"value\":{\"no\":" + QByteArray::number(i) +
                ",\"lines\":[{\"name\":\"جبنة\",\"qty\":" + QByteArray::number(i % 7) + "}],\"pad\":\"" +
                QByteArray(100, 'x') + "\"}}\n";
    }
    ASSERT_GT(file.size(), 4 << 20);
    const long long before = ValueSlabScope::blocksInUse();
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        writeBytes(path(), file);
        setOpenThreadCount(threads);
        snapshot::State state;
        {
            auto db = open();
            state = snapshot::read(*db);
            db->close();
        }
        ASSERT_EQ(state.at(QStringLiteral("sales")).size(), 30000u);
        const Value sale = state.at(QStringLiteral("sales")).at(QStringLiteral("s29999"));
        EXPECT_EQ(sale["no"], Value(29999));
        EXPECT_EQ(sale["lines"].at(0)["name"].asText(), QStringLiteral("جبنة"));
        EXPECT_EQ(sale["lines"].at(0)["qty"], Value(29999 % 7));
        state.clear();
        EXPECT_EQ(sale["pad"].asText().size(), 100);
        // The one sale kept holds its block (two, where its line began at a block's end).
        if (ValueSlabScope::enabled()) {
            EXPECT_GE(ValueSlabScope::blocksInUse(), before + 1);
            EXPECT_LE(ValueSlabScope::blocksInUse(), before + 2);
        }
    }
    EXPECT_EQ(ValueSlabScope::blocksInUse(), before);
}

}  // namespace
}  // namespace mireld::testing
