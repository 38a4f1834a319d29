/*
 * Tests compareValue, a total order over values. Kinds rank Null, Bool, numbers, Timestamp, Text,
 * Blob, List, Map, and within a kind the contents decide. The same order serves as a std::sort
 * comparator.
 */
#include "mireld/value.h"
#include "mireld/value_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace mireld;

namespace {

// Reduces a comparison result to -1, 0 or 1, because the tests check only its sign.
int sgn(int v) {
    return (v > 0) - (v < 0);
}

// Every case is checked both ways, so swapping the pair must also flip the sign.
TEST(ValueOrder, PairsCompareAsTheOrderOfKeysSays) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        Value a, b;
        int sign;
    };
    // Ints and doubles compare exactly: 2^53 + 1 ranks above the double 2^53, INT64_MAX below
    // 2^63, and INT64_MIN equals -2^63. Integer 0 ranks above -0.0, which ranks below 0.0. NaN
    // sits above every number and equals itself. Timestamps go by seconds first, and blobs and
    // lists put a prefix first. List elements compare across int and double, and any two maps are
    // equal.
    const Case cases[] = {
        // Numbers by value, integers against doubles exactly.
        {Value(1), Value(2), -1},
        {Value(2), Value(1.5), 1},
        {Value(1), Value(1.0), 0},
        {Value(qint64(9007199254740993)), Value(9007199254740992.0), 1},
        {Value(qint64(INT64_MAX)), Value(9223372036854775808.0), -1},
        {Value(qint64(INT64_MIN)), Value(-9223372036854775808.0), 0},
        {Value(-1), Value(-0.5), -1},
        {Value(0), Value(-0.0), 1},
        {Value(-0.0), Value(0.0), -1},
        {Value(1e300), Value(nan), -1},
        {Value(nan), Value(nan), 0},
        // Text by UTF-16 code units: case counts, a prefix first, no locale.
        {Value("B"), Value("a"), -1},
        {Value("a"), Value("ab"), -1},
        {Value("ab"), Value("b"), -1},
        {Value("z"), Value("ا"), -1},
        {Value("\uFFFF"), Value("😀"), 1},  // a surrogate unit is below U+FFFF
        {Value(""), Value(""), 0},
        {Value(false), Value(true), -1},
        {Value(Timestamp(1, 0)), Value(Timestamp(0, 5)), 1},
        {Value(Blob(QByteArray("a"))), Value(Blob(QByteArray("ab"))), -1},
        // Lists element by element, a prefix first.
        {Value(ValueList{1, 2}), Value(ValueList{1, 2, 0}), -1},
        {Value(ValueList{1, 2}), Value(ValueList{1, 1, 5}), 1},
        {Value(ValueList{}), Value(ValueList{Value()}), -1},
        {Value(ValueList{"a", 1}), Value(ValueList{"a", 1.0}), 0},
        // Maps are all equal; otherwise the kind decides.
        {Value(ValueMap{{"a", 1}}), Value(ValueMap{{"b", 2}, {"c", 3}}), 0},
        {Value(), Value(false), -1},
        {Value(true), Value(-5), -1},
        {Value(1e300), Value(Timestamp(0, 0)), -1},
        {Value(Timestamp(0, 0)), Value(""), -1},
        {Value("zzz"), Value(Blob()), -1},
        {Value(Blob(QByteArray("\xff"))), Value(ValueList{}), -1},
        {Value(ValueList{}), Value(ValueMap{}), -1},
        {Value(), Value(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sgn(compareValue(c.a, c.b)), c.sign)
            << c.a.toString().toStdString() << " vs " << c.b.toString().toStdString();
        EXPECT_EQ(sgn(compareValue(c.b, c.a)), -c.sign)
            << c.b.toString().toStdString() << " vs " << c.a.toString().toStdString();
    }
}

// Mixed kinds sort by kind first, so the text "10" lands after every number. Text keys sort by
// UTF-16 unit, uppercase before lowercase and a prefix before its extensions.
TEST(ValueOrder, SortsMixedValuesAndTextKeys) {
    std::vector<Value> values{Value(10), Value(2.5), Value("10"), Value(), Value(true)};
    std::sort(values.begin(), values.end(),
              [](const Value& a, const Value& b) { return compareValue(a, b) < 0; });
    const std::vector<Value> expected{Value(), Value(true), Value(2.5), Value(10), Value("10")};
    EXPECT_TRUE(values == expected);

    std::vector<Value> keys{Value("b"), Value("a"), Value("B"), Value("ab")};
    std::sort(keys.begin(), keys.end(),
              [](const Value& a, const Value& b) { return compareValue(a, b) < 0; });
    const std::vector<Value> expectedKeys{Value("B"), Value("a"), Value("ab"), Value("b")};
    EXPECT_TRUE(keys == expectedKeys);
}

}  // namespace
