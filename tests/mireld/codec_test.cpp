/*
 * Checks the default JSON-encodable codec against exact JSON text. Engine types are written as
 * one-member maps tagged with the "@" prefix and an adapter name. A one-member map whose key
 * starts with "@" is wrapped under a bare "@" key so it decodes as a map, and a tagged member its
 * adapter cannot read decodes as a plain map. The helpers line and back run every case through the
 * one shared default codec. The last two tests require JsonWriter::appendEncoded to give the same
 * bytes and the same ArgumentError as encode followed by write, on fixed and on random values.
 */
#include "mireld/errors.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <random>

using namespace mireld;

namespace {

const JsonEncodableCodec& codec() {
    return mireldDefaultJsonEncodableCodec();
}

QByteArray line(const Value& v) {
    return JsonWriter::write(codec().encode(v));
}

// The reader is given the codec, so tagged maps come back as engine values and back(line(v)) is a
// full round trip through text.
Value back(const QByteArray& text) {
    JsonReader reader(&codec());
    return reader.read(text);
}

TEST(Codec, EncodesEngineTypesAndEscapesLookalikeMaps) {
    struct Case {
        Value value;
        const char* line;
    };
    // Timestamp(0, 0) prints three fractional digits, while Timestamp(1, 1) needs all nine to keep
    // its one nanosecond. Only one-member maps are wrapped: {"@a":1,"@b":...} has two members and
    // stays as it is, its Timestamp member still tagged, and "x@" does not start with the prefix.
    const Case cases[] = {
        {Value(ValueMap{{"a", 1}, {"b", "x"}}), R"({"a":1,"b":"x"})"},
        {Value(Timestamp(0, 0)), R"({"@Timestamp":"1970-01-01T00:00:00.000Z"})"},
        {Value(Blob(QByteArray("\x00\x01", 2))), R"({"@Blob":"AAE="})"},
        {Value(ValueMap{{"@x", 1}}), R"({"@":{"@x":1}})"},
        {Value(ValueMap{{"@", 1}}), R"({"@":{"@":1}})"},
        {Value(ValueMap{{"@Timestamp", "2024-01-01T00:00:00.000Z"}}),
         R"({"@":{"@Timestamp":"2024-01-01T00:00:00.000Z"}})"},
        {Value(ValueMap{{"@a", 1}, {"@b", Timestamp(0, 0)}}),
         R"({"@a":1,"@b":{"@Timestamp":"1970-01-01T00:00:00.000Z"}})"},
        {Value(ValueMap{{"x@", 1}}), R"({"x@":1})"},
        {Value(ValueList{Blob(), ValueMap{{"t", Timestamp(1, 1)}}}),
         R"([{"@Blob":""},{"t":{"@Timestamp":"1970-01-01T00:00:01.000000001Z"}}])"},
    };
    // Each case makes three checks: the exact text, a decode equal to the value, and a re-encode
    // of the decoded value giving the same text again.
    for (const Case& c : cases) {
        EXPECT_EQ(line(c.value), QByteArray(c.line));
        const Value decoded = back(line(c.value));
        EXPECT_TRUE(decoded == c.value) << c.line << " -> " << decoded.toString().toStdString();
        EXPECT_EQ(line(decoded), QByteArray(c.line));
    }
}

TEST(Codec, TaggedMembersItsAdapterCannotReadStayMaps) {
    struct Case {
        const char* line;
        Value expected;
    };
    // A tag decodes only when its adapter accepts the member: an unparsable time, a five-digit
    // year, a number, bad base64, a list or an unknown adapter name each leave a plain map. The
    // "@" wrapper is removed once and what it holds is not decoded, so {"@":{"@Blob":"AA=="}}
    // yields a map holding a string and {"@":5} yields 5.
    const Case cases[] = {
        {R"({"@Timestamp":"2024-05-01T10:00:00.000Z"})", Value(Timestamp(1714557600, 0))},
        {R"({"@Timestamp":"not a time"})", Value(ValueMap{{"@Timestamp", "not a time"}})},
        {R"({"@Timestamp":"10000-01-01T00:00:00.000Z"})",
         Value(ValueMap{{"@Timestamp", "10000-01-01T00:00:00.000Z"}})},
        {R"({"@Timestamp":12})", Value(ValueMap{{"@Timestamp", 12}})},
        {R"({"@Blob":"%%"})", Value(ValueMap{{"@Blob", "%%"}})},
        {R"({"@Blob":["AA=="]})", Value(ValueMap{{"@Blob", ValueList{"AA=="}}})},
        {R"({"@Other":"x"})", Value(ValueMap{{"@Other", "x"}})},
        {R"({"@":{"@Blob":"AA=="}})", Value(ValueMap{{"@Blob", "AA=="}})},
        {R"({"@":[{"@Blob":"AA=="}]})", Value(ValueList{ValueMap{{"@Blob", "AA=="}}})},
        {R"({"@":5})", Value(5)},
    };
    for (const Case& c : cases) {
        const Value v = back(QByteArray(c.line));
        EXPECT_TRUE(v == c.expected) << c.line << " -> " << v.toString().toStdString();
    }
}

TEST(Codec, UnchangedMapsAreReturnedShared) {
    const ValueMap m{{"a", ValueList{1, 2}}, {"b", ValueMap{{"c", "d"}}}};
    const Value v(m);
    // Equal begin iterators mean the result shares the input map's storage: a map with nothing to
    // encode or decode, even when nested, is expected back without being rebuilt.
    EXPECT_EQ(codec().encode(v).asMap().begin(), m.begin());
    EXPECT_EQ(codec().decode(v).asMap().begin(), m.begin());
    EXPECT_EQ(codec().toJsonEncodable(v).asMap().begin(), m.begin());
    EXPECT_TRUE(codec().fromJsonEncodable(codec().toJsonEncodable(Value(Timestamp(3, 0)))) ==
                Value(Timestamp(3, 0)));
}

TEST(Codec, AdaptersAndRefusals) {
    EXPECT_TRUE(codec().supportsType(Value(Timestamp(0, 0))));
    EXPECT_TRUE(codec().supportsType(Value(Blob())));
    // Plain maps and numbers need no adapter, so supportsType is false for them.
    EXPECT_FALSE(codec().supportsType(Value(ValueMap{})));
    EXPECT_FALSE(codec().supportsType(Value(1)));
    EXPECT_EQ(codec().prefix(), QStringLiteral("@"));
    ASSERT_NE(codec().adapterNamed(u"Timestamp"), nullptr);
    ASSERT_NE(codec().adapterNamed(u"Blob"), nullptr);
    EXPECT_EQ(codec().adapterNamed(u"Other"), nullptr);

    // A codec without adapters cannot encode the engine's own types.
    const JsonEncodableCodec bare({});
    // ADD_FAILURE fails the test if encode returns instead of throwing. The error's name locates
    // the value: its type, then "in" and the start of the enclosing map.
    try {
        bare.encode(Value(ValueMap{{"t", Timestamp(0, 0)}}));
        ADD_FAILURE();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("not supported"));
        EXPECT_TRUE(e.name().startsWith(QStringLiteral("Timestamp in {t: ")));
        EXPECT_TRUE(e.invalidValue().isTimestamp());
    }
}

// The one-pass writer of record lines against the codec followed by the plain writer: the same
// bytes for every value, the same refusals, and the bytes already in the buffer kept.
QString refusal(const std::function<void()>& f) {
    // Only ArgumentError becomes text; any other exception escapes and fails the test. Joining
    // message and name makes both the reason and the value's location part of the comparison.
    try {
        f();
    } catch (const ArgumentError& e) {
        return e.message() + u'|' + e.name();
    }
    return QStringLiteral("none");
}

TEST(Codec, OnePassEncodingWritesTheCodecsBytes) {
    const Value nested(ValueMap{{"@Timestamp", Timestamp(5, 6)}});
    const Value cases[] = {
        Value(),
        Value(QStringLiteral("نص عربي \"مقتبس\" \\ \t\n\r\b\f\x01\x1f")),
        Value(QString(QChar(0xD83D)) + QStringLiteral("x")),  // a lone surrogate
        Value(QStringLiteral("😀") + QString(QChar(0xDE00))),
        Value(QString(5000, QChar(u'\u0645'))),  // past the first room made
        Value(ValueList{Timestamp(-62135596800LL, 0), Blob(QByteArray(300, '\xff')), 1.5, qint64(-7)}),
        Value(ValueMap{{"@", ValueMap{{"t", 1}}}}),
        Value(ValueMap{{"a", ValueMap{{"@Blob", "AA=="}}}, {"b", ValueList{ValueMap{{"@x", ValueList{}}}}}}),
        Value(ValueMap{{"@a", 1}, {"@b", Blob(QByteArray("x"))}}),
        Value(ValueMap{{"@only", ValueMap{{"@inner", 2}}}}),
        // The codec leaves an escaped map's members as they are: a Timestamp in it is refused.
        nested,
        Value(ValueList{Value(ValueMap{{"d", std::numeric_limits<double>::quiet_NaN()}})}),
        Value(ValueMap{{"k", -std::numeric_limits<double>::infinity()}}),
    };
    for (const Value& v : cases) {
        QByteArray oldWay;
        // The buffer starts with the seven bytes "prefix,", so the test sees that appending keeps
        // what is already there, even on a refusal, and mid(7) is just the appended line.
        QByteArray oneWay = "prefix,";
        const QString oldRefusal = refusal([&] { oldWay = JsonWriter::write(codec().encode(v)); });
        const QString newRefusal = refusal([&] { JsonWriter::appendEncoded(oneWay, v); });
        EXPECT_EQ(newRefusal, oldRefusal) << v.toString().toStdString();
        EXPECT_TRUE(oneWay.startsWith("prefix,")) << v.toString().toStdString();
        if (oldRefusal == QStringLiteral("none")) {
            EXPECT_EQ(oneWay.mid(7), oldWay) << v.toString().toStdString();
        }
    }
}

TEST(Codec, OnePassEncodingOfRandomValues) {
    // A fixed seed makes the 3000 values the same on every run, so a failure can be reproduced.
    std::mt19937 rng(20261214);
    const QString texts[] = {
        QStringLiteral("@"),   QStringLiteral("@Timestamp"), QStringLiteral("@Blob"), QStringLiteral("a"),
        QStringLiteral("كود"), QStringLiteral("\"q\"\n"),    QStringLiteral("😀"),     QString()};
    std::function<Value(int)> make = [&](int depth) -> Value {
        // Past depth 3 only cases 0 to 6 are drawn, none a list or map, so values nest at most
        // five levels and each container holds zero to three members.
        switch (rng() % (depth > 3 ? 7 : 9)) {
            case 0:
                return Value();
            case 1:
                return Value(bool(rng() % 2));
            case 2:
                // Subtracting a multiple of 4096 gives negatives and magnitudes past 32 bits.
                return Value(qint64(rng()) - qint64(rng()) * 4096);
            case 3:
                // Multiples of 1/64 are exact in binary, so the doubles span -156.25 to 156.25
                // with no rounding in the text.
                return Value(double(int(rng() % 20001) - 10000) / 64.0);
            case 4:
                return Value(texts[rng() % 8] + QString::number(rng() % 3));
            case 5:
                return Value(Timestamp(qint64(rng() % 4000000000u), qint64(rng() % 1000000000)));
            case 6:
                return Value(Blob(QByteArray(int(rng() % 9), char(rng()))));
            case 7: {
                ValueList l;
                for (int n = int(rng() % 4); n > 0; --n) l.append(make(depth + 1));
                return Value(l);
            }
            default: {
                ValueMap m;
                // Map keys are drawn without a digit suffix, so keys such as "@", "@Timestamp",
                // "@Blob" and the empty text give one-member maps that exercise escaping.
                for (int n = int(rng() % 4); n > 0; --n) m.insert(texts[rng() % 8], make(depth + 1));
                return Value(m);
            }
        }
    };
    for (int i = 0; i < 3000; ++i) {
        const Value v = make(0);
        QByteArray oldWay;
        QByteArray oneWay;
        const QString oldRefusal = refusal([&] { oldWay = JsonWriter::write(codec().encode(v)); });
        const QString newRefusal = refusal([&] { JsonWriter::appendEncoded(oneWay, v); });
        ASSERT_EQ(newRefusal, oldRefusal) << v.toString().toStdString();
        if (oldRefusal == QStringLiteral("none")) {
            // Here the buffer starts empty, so the whole output must equal the two-step result.
            ASSERT_EQ(oneWay, oldWay) << v.toString().toStdString();
        }
    }
}

}  // namespace
