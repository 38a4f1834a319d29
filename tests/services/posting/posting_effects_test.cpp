// The effects of a posting as its pending record stores them, read back by recovery.
#include "services/posting/engine.h"

#include <gtest/gtest.h>

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using services::Effects;

// Stored forms are compared rather than the Effects themselves, so every field set here must
// survive toMap and then fromMap; one dropped on either side changes the compared map.
TEST(PostingEffectsTest, StoredFormReadsBackToTheSameEffects) {
    const Effects full{
        .id = QStringLiteral("s1:sale"),
        .stock = {services::StockEffect{QStringLiteral("A"), -1500},
                  services::StockEffect{QStringLiteral("B"), 2000, true, 725, 1'780'000'000'000}},
        .cust = Effects::Party{QStringLiteral("c1"), 3000, -7},
        .sup = Effects::Party{QStringLiteral("v1"), -4000, 0},
        .index = Effects::Index{QStringLiteral("01-P1-000009"), QStringLiteral("s1"), 1'770'000'000'000},
        .outbox = Effects::Outbox{QStringLiteral("sale"), QStringLiteral("s1"), 1'770'000'000'000,
                                  QStringLiteral("2026-02")},
        .returned = Effects::Returned{QStringLiteral("s0"), QStringLiteral("s1"), 1'769'990'000'000},
    };
    // Two cases: every optional part set, including a receipt with cost and expiry, and an id
    // alone, whose absent parts must read back absent.
    for (const Effects& e : {full, Effects{.id = QStringLiteral("adj:1")}}) {
        SCOPED_TRACE(e.id.toStdString());
        EXPECT_EQ(Effects::fromMap(e.toMap()).toMap(), e.toMap());
    }
}

// A malformed item or part is skipped rather than failing the record: the string in stock is
// dropped, leaving two items, and a sup that is not a map reads as no supplier.
TEST(PostingEffectsTest, AnyBuildsStoredFormIsReadLeniently) {
    const ValueMap stored{
        {"id", "e1"},
        {"stock", ValueList{Value(ValueMap{{"p", "A"}, {"d", -1499.6}}), Value("not an item"),
                            Value(ValueMap{{"p", "B"}, {"d", 10}, {"recv", "yes"}, {"cost", 2.5}})}},
        {"cust", ValueMap{{"id", "c1"}, {"bal", "ten"}}},
        {"sup", "not a party"},
        {"index", ValueMap{{"no", "01-P1-000001"}}},
    };
    const Effects e = Effects::fromMap(stored);
    EXPECT_EQ(e.id, "e1");
    ASSERT_EQ(e.stock.size(), 2);
    EXPECT_EQ(e.stock[0].p, "A");
    EXPECT_EQ(e.stock[0].d, -1500);  // rounded half away from zero
    EXPECT_FALSE(e.stock[1].recv);    // only a true flag is a receipt
    // 2.5 rounds to 3, the same rule as the quantity above.
    EXPECT_EQ(e.stock[1].cost, 3);
    ASSERT_TRUE(e.cust.has_value());
    // A non-numeric balance reads as 0 while the party itself is kept.
    EXPECT_EQ(e.cust->bal, 0);
    EXPECT_FALSE(e.sup.has_value());
    ASSERT_TRUE(e.index.has_value());
    // An index with no id is still present, with the id empty.
    EXPECT_EQ(e.index->id, "");
    EXPECT_FALSE(e.outbox.has_value());
    EXPECT_FALSE(e.returned.has_value());
}

}  // namespace
