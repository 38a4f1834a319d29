// The lenient readers: every mistyped or missing value falls back, nothing throws.
#include "data/lenient.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using namespace Qt::Literals::StringLiterals;

namespace {

// Builds a failure label from the value's type name and text form, so a failing row shows which
// input it was.
std::string show(const Value& v) {
    return (v.typeName() + u" "_s + v.toString()).toStdString();
}

// A list and a map shared as inputs by the kind-based rows below.
const Value kList = ValueList{Value(1), Value(u"a"_s)};
const Value kMap = ValueMap{{u"k"_s, Value(1)}};

struct TextCase {
    Value in;
    QString fallback;
    QString want;
};

TEST(LenientText, EveryValueGivesItsTextFormAndOnlyNullTheFallback) {
    // Only null takes the fallback. The other rows, even an empty text, give their text form: 3.0
    // keeps its decimal point, the qint64 minimum is written in full, and lists and maps give
    // their own toString.
    const TextCase cases[] = {
        {Value(), {}, {}},
        {Value(), u"x"_s, u"x"_s},
        {Value(u""_s), u"x"_s, u""_s},  // an empty text is a text, not a missing one
        {Value(u"abc"_s), u"x"_s, u"abc"_s},
        {Value(u"نقدي"_s), {}, u"نقدي"_s},
        {Value(42), u"x"_s, u"42"_s},
        {Value(-5), {}, u"-5"_s},
        {Value(std::numeric_limits<qint64>::min()), {}, u"-9223372036854775808"_s},
        {Value(12.5), {}, u"12.5"_s},
        {Value(3.0), {}, u"3.0"_s},
        {Value(true), u"x"_s, u"true"_s},
        {Value(false), u"x"_s, u"false"_s},
        {kList, u"x"_s, kList.toString()},
        {kMap, u"x"_s, kMap.toString()},
    };
    for (const TextCase& c : cases) EXPECT_EQ(data::_s(c.in, c.fallback), c.want) << show(c.in);
}

struct IntCase {
    Value in;
    qint64 want;  // with fallback 99
};

TEST(LenientInt, IntegersRealsAndNumericTexts) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    // Texts are trimmed and may carry one sign and leading zeros, but must hold only digits that
    // fit 64 bits. 9223372036854775808, one past the maximum, falls back to 99 rather than
    // saturating.
    const IntCase cases[] = {
        {Value(42), 42},
        {Value(-7), -7},
        {Value(0), 0},
        {Value(kMax), kMax},
        {Value(kMin), kMin},
        // Reals round to the nearest integer, halves away from zero.
        {Value(12.5), 13},
        {Value(-12.5), -13},
        {Value(12.4), 12},
        {Value(-12.6), -13},
        {Value(0.5), 1},
        {Value(-0.5), -1},
        {Value(2.5), 3},
        {Value(1500.0), 1500},
        // Texts holding a whole decimal integer.
        {Value(u"1500"_s), 1500},
        {Value(u" 42 "_s), 42},
        {Value(u"\t-7\n"_s), -7},
        {Value(u"+7"_s), 7},
        {Value(u"007"_s), 7},
        {Value(u"9223372036854775807"_s), kMax},
        {Value(u"-9223372036854775808"_s), kMin},
        // Texts that are not whole integers fall back.
        {Value(u"15.0"_s), 99},
        {Value(u"abc"_s), 99},
        {Value(u""_s), 99},
        {Value(u"   "_s), 99},
        {Value(u"+"_s), 99},
        {Value(u"-"_s), 99},
        {Value(u"- 5"_s), 99},
        {Value(u"1 000"_s), 99},
        {Value(u"1,000"_s), 99},
        {Value(u"1e3"_s), 99},
        {Value(u"0x10"_s), 99},
        {Value(u"12abc"_s), 99},
        {Value(u"٥"_s), 99},
        {Value(u"9223372036854775808"_s), 99},  // beyond 64 bits
        {Value(u"-9223372036854775809"_s), 99},
        {Value(u"99999999999999999999999"_s), 99},
        // Other kinds fall back.
        {Value(), 99},
        {Value(true), 99},
        {Value(false), 99},
        {kList, 99},
        {kMap, 99},
    };
    for (const IntCase& c : cases) EXPECT_EQ(data::_i(c.in, 99), c.want) << show(c.in);
}

TEST(LenientInt, DefaultFallbackIsZero) {
    EXPECT_EQ(data::_i(Value()), 0);
    EXPECT_EQ(data::_i(Value(u"abc"_s)), 0);
}

// Unlike overflowing texts, huge reals saturate: 1e300 gives the maximum and -1e300 the minimum.
// NaN and both infinities have no nearest integer and fall back.
TEST(LenientInt, RealsThatAreNoNumberFallBackAndHugeOnesSaturate) {
    EXPECT_EQ(data::_i(Value(std::nan("")), 99), 99);
    EXPECT_EQ(data::_i(Value(std::numeric_limits<double>::infinity()), 99), 99);
    EXPECT_EQ(data::_i(Value(-std::numeric_limits<double>::infinity()), 99), 99);
    EXPECT_EQ(data::_i(Value(1e300), 99), std::numeric_limits<qint64>::max());
    EXPECT_EQ(data::_i(Value(-1e300), 99), std::numeric_limits<qint64>::min());
    // 9223372036854775808.0 is 2^63, one past the maximum, and still saturates to it; its negative
    // is exactly the minimum.
    EXPECT_EQ(data::_i(Value(9223372036854775808.0), 99), std::numeric_limits<qint64>::max());
    EXPECT_EQ(data::_i(Value(-9223372036854775808.0), 99), std::numeric_limits<qint64>::min());
}

struct BoolCase {
    Value in;
    bool fallback;
    bool want;
};

TEST(LenientBool, BoolsAndNumbersOnly) {
    // Non-zero numbers are true, including -1 and 0.5 with no rounding; texts, null, lists and
    // maps give the fallback whatever they say.
    const BoolCase cases[] = {
        {Value(true), false, true},
        {Value(false), true, false},
        {Value(0), true, false},
        {Value(2), false, true},
        {Value(-1), false, true},
        {Value(0.0), true, false},
        {Value(0.5), false, true},
        // Texts never convert, whatever they say.
        {Value(u"false"_s), true, true},
        {Value(u"true"_s), false, false},
        {Value(u"1"_s), false, false},
        {Value(u"0"_s), true, true},
        {Value(), true, true},
        {Value(), false, false},
        {kList, true, true},
        {kMap, false, false},
    };
    for (const BoolCase& c : cases) EXPECT_EQ(data::_b(c.in, c.fallback), c.want) << show(c.in);
    // With no fallback given, _b falls back to false.
    EXPECT_FALSE(data::_b(Value()));
}

TEST(LenientMaps, AListGivesItsMapsAnythingElseNothing) {
    const ValueMap a{{u"method"_s, Value(u"cash"_s)}, {u"amount"_s, Value(5000)}};
    const ValueMap b{{u"method"_s, Value(u"card"_s)}};
    // A list gives its maps in their order. Any other value gives an empty result, including a
    // lone map, the text [] and an empty list.
    const QList<ValueMap> both = data::_lm(Value(ValueList{Value(a), Value(b)}));
    ASSERT_EQ(both.size(), 2);
    EXPECT_EQ(both[0], a);
    EXPECT_EQ(both[1], b);

    for (const Value& v : {Value(), Value(u"[]"_s), Value(3), Value(true), kMap, Value(ValueList{})})
        EXPECT_TRUE(data::_lm(v).isEmpty()) << show(v);
}

TEST(LenientMaps, ElementsThatAreNotMapsAreSkipped) {
    const ValueMap a{{u"qty"_s, Value(1000)}};
    const ValueMap b{{u"qty"_s, Value(2000)}};
    // The number, text, null, nested list and bool between the maps are dropped without ending the
    // read, and the two maps keep their order.
    const Value mixed =
        ValueList{Value(a), Value(5), Value(u"line"_s), Value(), kList, Value(b), Value(true)};
    const QList<ValueMap> got = data::_lm(mixed);
    ASSERT_EQ(got.size(), 2);
    EXPECT_EQ(got[0], a);
    EXPECT_EQ(got[1], b);
}

TEST(LenientTexts, AListGivesTheTextFormOfEachElement) {
    // Each element gives its text form, and a null element becomes an empty text rather than being
    // dropped. A non-list, even a single text, gives nothing.
    EXPECT_EQ(data::_ls(Value(ValueList{Value(123), Value(u"456"_s)})), (QStringList{u"123"_s, u"456"_s}));
    EXPECT_EQ(data::_ls(Value(ValueList{Value(true), Value(1.5), Value()})),
              (QStringList{u"true"_s, u"1.5"_s, u""_s}));
    for (const Value& v : {Value(), Value(u"6221000000017"_s), Value(7), kMap})
        EXPECT_TRUE(data::_ls(v).isEmpty()) << show(v);
}

TEST(LenientTexts, TextListWritesTextsInOrder) {
    // textList keeps the given order, b before a, and reading the result back with _ls returns the
    // same list.
    const ValueList written = data::textList({u"b"_s, u"a"_s});
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0], Value(u"b"_s));
    EXPECT_EQ(written[1], Value(u"a"_s));
    EXPECT_EQ(data::_ls(Value(written)), (QStringList{u"b"_s, u"a"_s}));
}

}  // namespace
