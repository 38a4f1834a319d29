/*
 * Checks JsonWriter::write's exact compact text for null, booleans, integers, strings and
 * containers, and checks which values it refuses with ArgumentError. Doubles are also read back
 * through a plain JsonReader to confirm they stay doubles with the same value and sign.
 * doubleText's text for NaN and infinity, which write refuses, is checked separately.
 */
#include "mireld/json_writer.h"
#include "mireld/errors.h"
#include "mireld/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace mireld;

namespace {

// Map members come out in insertion order, "z" before "a" before "m", not sorted, with no spaces
// anywhere.
TEST(JsonWriter, WritesCompactTextInOrder) {
    struct Case {
        Value value;
        const char* expected;
    };
    const Case cases[] = {
        {Value(), "null"},
        {Value(true), "true"},
        {Value(false), "false"},
        {Value(0), "0"},
        {Value(-12), "-12"},
        {Value(qint64(INT64_MIN)), "-9223372036854775808"},
        {Value(""), "\"\""},
        {Value(ValueList{}), "[]"},
        {Value(ValueMap{}), "{}"},
        {Value(ValueMap{{"z", 1}, {"a", ValueList{1, "b", Value()}}, {"m", ValueMap{{"x", false}}}}),
         R"({"z":1,"a":[1,"b",null],"m":{"x":false}})"},
    };
    for (const Case& c : cases) EXPECT_EQ(JsonWriter::write(c.value), QByteArray(c.expected)) << c.expected;
}

// Every double gets ".0" or an exponent so it reads back as a double, not an integer.
// 9007199254740993.0 is 2^53+1, which has no exact double, so the literal is 2^53 and is written
// as 9007199254740992.0.
TEST(JsonWriter, DoublesInShortestFormThatReadsBackAsDouble) {
    struct Case {
        double value;
        const char* expected;
    };
    const Case cases[] = {
        {1.0, "1.0"},
        {-1.0, "-1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1, "0.1"},
        {2.5, "2.5"},
        {100.0, "100.0"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {123456789012.25, "123456789012.25"},
        {9007199254740993.0, "9007199254740992.0"},
        {0.30000000000000004, "0.30000000000000004"},
    };
    JsonReader reader;
    for (const Case& c : cases) {
        const QByteArray text = JsonWriter::write(Value(c.value));
        EXPECT_EQ(text, QByteArray(c.expected));
        const Value back = reader.read(text);
        ASSERT_TRUE(back.isDouble()) << c.expected;
        EXPECT_EQ(back.asDouble(), c.value) << c.expected;
        EXPECT_EQ(std::signbit(back.asDouble()), std::signbit(c.value)) << c.expected;
    }
}

TEST(JsonWriter, TextIsUtf8WithOnlyTheEscapesJsonNeeds) {
    struct Case {
        QString text;
        QByteArray expected;
    };
    const Case cases[] = {
        {QStringLiteral("طماطم 1كجم"), QByteArray("\"طماطم 1كجم\"")},
        {QStringLiteral("a\"b\\c/d"), QByteArray(R"("a\"b\\c/d")")},
        {QStringLiteral("\n\r\t\b\f"), QByteArray(R"("\n\r\t\b\f")")},
        {QString(QChar(0)) + QChar(0x1f) + QChar(0x7f), QByteArray("\"\\u0000\\u001f\x7f\"")},
        {QStringLiteral("\u2028\u00e9€😀"), QByteArray("\"\u2028\u00e9€😀\"")},
        // A lone surrogate cannot be UTF-8: it becomes U+FFFD, never invalid bytes.
        {QString(QChar(0xD800)) + QStringLiteral("x"), QByteArray("\"\xEF\xBF\xBDx\"")},
        {QStringLiteral("x") + QChar(0xDC00), QByteArray("\"x\xEF\xBF\xBD\"")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JsonWriter::write(Value(c.text)), c.expected) << c.expected.toStdString();
    // Keys follow the same rules.
    EXPECT_EQ(JsonWriter::write(Value(ValueMap{{QStringLiteral("اسم\n"), 1}})), QByteArray("{\"اسم\\n\":1}"));
}

// NaN and infinities are refused wherever they sit in the tree, and so are Timestamps and Blobs,
// which write takes only as already-encoded Values.
TEST(JsonWriter, RefusesWhatJsonCannotHold) {
    const Value bad[] = {
        Value(std::numeric_limits<double>::quiet_NaN()),
        Value(std::numeric_limits<double>::infinity()),
        Value(ValueList{Value(-std::numeric_limits<double>::infinity())}),
        Value(Timestamp(0, 0)),
        Value(ValueMap{{"b", Blob(QByteArray("x"))}}),
    };
    for (const Value& v : bad)
        EXPECT_THROW(JsonWriter::write(v), ArgumentError) << v.toString().toStdString();
}

// doubleText gives text for every double, including NaN and the infinities that write refuses.
TEST(JsonWriter, DiagnosticDoubleText) {
    EXPECT_EQ(JsonWriter::doubleText(3.0), QStringLiteral("3.0"));
    EXPECT_EQ(JsonWriter::doubleText(std::nan("")), QStringLiteral("NaN"));
    EXPECT_EQ(JsonWriter::doubleText(-HUGE_VAL), QStringLiteral("-Infinity"));
}

}  // namespace
