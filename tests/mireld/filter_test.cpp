/*
 * These tests check how Filter::equals and Filter::notEquals resolve a dotted field path inside a
 * record's value, how filters and finders print, and that a Finder matches through its filter.
 * Each PathCase row is run twice against the same record with the key "k1", so every row also
 * proves that notEquals is the exact negation of equals. This holds for missing and null fields
 * too, which fail equals and therefore pass notEquals. The table covers list wildcards and
 * indexes, backtick-quoted keys, the "_key" and "_value" paths, and how values of different kinds
 * compare.
 */
#include "mireld/filter.h"
#include "mireld/errors.h"
#include "mireld/mireld_finder.h"
#include "mireld/value.h"

#include <gtest/gtest.h>

#include <limits>

using namespace mireld;

namespace {

// One table row: a record value, a field path into it, the value the filter compares against, and
// whether equals should match.
struct PathCase {
    const char* name;
    Value record;  // the stored value
    QString field;
    Value wanted;
    bool equals;  // whether Filter::equals matches; notEquals must say the opposite
};

// Builds a record whose "lines" field is a list of two maps. Paths use it to step through a list
// into map fields: "lines.@.productId" finds p2 in the second map, while "lines.0.productId" reads
// only p1.
ValueMap lines() {
    return ValueMap{{"lines", ValueList{ValueMap{{"productId", "p1"}, {"qty", 1}},
                                        ValueMap{{"productId", "p2"}, {"qty", 2}}}}};
}

// A value-parameterized fixture with no state of its own; each row of kPathCases becomes one test.
class FilterPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(FilterPath, EqualsAndItsOpposite) {
    const PathCase& c = GetParam();
    // The key only matters to the "_key" rows: "_key" equals "k1" matches and "k2" does not.
    const Value key(QStringLiteral("k1"));
    EXPECT_EQ(Filter::equals(c.field, c.wanted)->matchesRecord(key, c.record), c.equals) << c.name;
    EXPECT_EQ(Filter::notEquals(c.field, c.wanted)->matchesRecord(key, c.record), !c.equals) << c.name;
}

const ValueMap kTwoIds{{"productId", ValueList{"p1", "p2"}}};
// Holds both a literal key "a.b" and a nested a→b, with different values (1 and 2), so each row
// shows which of the two a path reaches.
const ValueMap kDotted{{"a.b", 1}, {"a", ValueMap{{"b", 2}}}};
// A list of lists: "m.1.0" is 3, "m.1.1" is past the end of the inner list [3].
const ValueMap kGrid{{"m", ValueList{ValueList{1, 2}, ValueList{3}}}};

// Equality here is kind-aware. An int and a double compare by exact numeric value, so 2^53+1 does
// not equal the double 2^53 it rounds to. Text never equals a number, true never equals 1, and a
// null never equals anything, not even a null field. A list or map as a whole never equals
// anything; only its scalars can be reached through a path.
const PathCase kPathCases[] = {
    // One top-level field.
    {"same text", ValueMap{{"productId", "p1"}}, "productId", "p1", true},
    {"other text", ValueMap{{"productId", "p2"}}, "productId", "p1", false},
    {"missing field", ValueMap{{"note", "x"}}, "productId", "p1", false},
    {"null field", ValueMap{{"productId", nullptr}}, "productId", "p1", false},
    {"case counts", ValueMap{{"role", "Owner"}}, "role", "owner", false},
    // Lists: a whole list never equals; "@" is any element; a number is an index.
    {"list is not its element", kTwoIds, "productId", "p1", false},
    {"any element, first", kTwoIds, "productId.@", "p1", true},
    {"any element, last", kTwoIds, "productId.@", "p2", true},
    {"any element, none", kTwoIds, "productId.@", "p3", false},
    {"index 1", kTwoIds, "productId.1", "p2", true},
    {"index 0 is another", kTwoIds, "productId.0", "p2", false},
    {"index past the end", kTwoIds, "productId.2", "p2", false},
    {"negative index", kTwoIds, "productId.-1", "p2", false},
    {"signed index", kTwoIds, "productId.+1", "p2", false},
    {"index with leading zero", kTwoIds, "productId.01", "p2", true},
    {"huge index", kTwoIds, "productId.99999999999999999999", "p2", false},
    {"list equals list", ValueMap{{"a", ValueList{1}}}, "a", ValueList{1}, false},
    {"empty list, any element", ValueMap{{"a", ValueList{}}}, "a.@", 1, false},
    // Maps inside lists, lists inside lists.
    {"field of any line", lines(), "lines.@.productId", "p2", true},
    {"field of line 0", lines(), "lines.0.productId", "p2", false},
    {"field of line 1, int against double", lines(), "lines.1.qty", 2.0, true},
    {"any line quantity absent", lines(), "lines.@.qty", 3, false},
    {"any of any", kGrid, "m.@.@", 3, true},
    {"index of index", kGrid, "m.1.0", 3, true},
    {"index of index, out of range", kGrid, "m.1.1", 3, false},
    // "@" and digits on a map are plain keys.
    {"at-sign key of a map", ValueMap{{"@", 5}}, "@", 5, true},
    {"digit key of a map", ValueMap{{"0", "x"}}, "0", "x", true},
    // Dots and backticks.
    {"backticks take the dotted key whole", kDotted, "`a.b`", 1, true},
    {"backticks, nested value is not it", kDotted, "`a.b`", 2, false},
    {"dots walk into the nested map", kDotted, "a.b", 2, true},
    {"dots do not read the dotted key", kDotted, "a.b", 1, false},
    {"one backtick is a plain key", ValueMap{{"`", 1}}, "`", 1, true},
    {"two backticks are the empty key", ValueMap{{"", 1}}, "``", 1, true},
    {"empty path is the empty key", ValueMap{{"", 1}}, "", 1, true},
    {"a scalar on the way", ValueMap{{"a", 5}}, "a.b", 5, false},
    {"a text on the way", ValueMap{{"a", "xy"}}, "a.0", "x", false},
    // What equals means.
    {"int and equal double", ValueMap{{"n", 1}}, "n", 1.0, true},
    {"double and equal int", ValueMap{{"n", 1.0}}, "n", 1, true},
    {"double and other int", ValueMap{{"n", 1.5}}, "n", 1, false},
    {"large int and the double it rounds to", ValueMap{{"n", 9007199254740993LL}}, "n", 9007199254740992.0,
     false},
    {"int64 max and 2^63", ValueMap{{"n", std::numeric_limits<qint64>::max()}}, "n", 9223372036854775808.0,
     false},
    {"text holding a number", ValueMap{{"n", "1"}}, "n", 1, false},
    {"number against text", ValueMap{{"n", 1}}, "n", "1", false},
    {"booleans", ValueMap{{"b", true}}, "b", true, true},
    {"boolean against 1", ValueMap{{"b", true}}, "b", 1, false},
    {"null filter value on a null field", ValueMap{{"a", nullptr}}, "a", Value(), false},
    {"null filter value on a missing field", ValueMap{}, "a", Value(), false},
    {"map against map", ValueMap{{"a", ValueMap{}}}, "a", ValueMap{}, false},
    {"timestamps", ValueMap{{"t", Timestamp(10, 5)}}, "t", Timestamp(10, 5), true},
    {"other timestamp", ValueMap{{"t", Timestamp(10, 5)}}, "t", Timestamp(10, 6), false},
    {"blobs", ValueMap{{"b", Blob(QByteArray("ab"))}}, "b", Blob(QByteArray("ab")), true},
    {"Arabic text", ValueMap{{"name", "سكر"}}, "name", "سكر", true},
    // The key and the whole value.
    {"key", ValueMap{{"a", 1}}, "_key", "k1", true},
    {"other key", ValueMap{{"a", 1}}, "_key", "k2", false},
    {"whole map value never equals", ValueMap{{"a", 1}}, "_value", ValueMap{{"a", 1}}, false},
    {"whole scalar value", 5, "_value", 5, true},
    // A record value that is not a map has no fields.
    {"scalar record, path", 5, "a", 5, false},
    {"list record, any element", ValueList{5}, "@", 5, false},
};

// ValuesIn creates one test per row; the row's name is streamed with every failed expectation so
// the failing case can be identified.
INSTANTIATE_TEST_SUITE_P(Cases, FilterPath, ::testing::ValuesIn(kPathCases));

TEST(FilterText, FiltersAndFinders) {
    EXPECT_EQ(Filter::equals("productId", "p1")->toString(), "productId == p1");
    EXPECT_EQ(Filter::notEquals("role", "owner")->toString(), "role != owner");
    // A double prints in its shortest form, so 2.5 prints as "2.5".
    EXPECT_EQ(Filter::equals("n", 2.5)->toString(), "n == 2.5");
    // A finder prints its filter inside a "Finder({filter: ...})" wrapper.
    EXPECT_EQ(MireldFinder(Filter::notEquals("role", "owner")).toString(), "Finder({filter: role != owner})");
}

TEST(FilterText, FinderWithoutFilterIsRefused) {
    // A finder built from a null filter is refused at construction rather than failing later when
    // it is matched.
    EXPECT_THROW(MireldFinder(nullptr), ArgumentError);
}

TEST(FilterText, FinderMatchesThroughItsFilter) {
    // The key passed to matchesRecord plays no part here, because the filter reads only the
    // "partyId" field.
    const Finder finder(Filter::equals("partyId", "c1"));
    EXPECT_TRUE(finder.matchesRecord("x", ValueMap{{"partyId", "c1"}}));
    EXPECT_FALSE(finder.matchesRecord("x", ValueMap{{"partyId", "c2"}}));
}

}  // namespace
