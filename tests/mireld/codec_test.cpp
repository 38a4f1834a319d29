#include "mireld/errors.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"

#include <gtest/gtest.h>

using namespace mireld;

namespace {

const JsonEncodableCodec& codec() {
    return mireldDefaultJsonEncodableCodec();
}

QByteArray line(const Value& v) {
    return JsonWriter::write(codec().encode(v));
}

Value back(const QByteArray& text) {
    JsonReader reader(&codec());
    return reader.read(text);
}

TEST(Codec, EncodesEngineTypesAndEscapesLookalikeMaps) {
    struct Case {
        Value value;
        const char* line;
    };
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
    EXPECT_EQ(codec().encode(v).asMap().begin(), m.begin());
    EXPECT_EQ(codec().decode(v).asMap().begin(), m.begin());
    EXPECT_EQ(codec().toJsonEncodable(v).asMap().begin(), m.begin());
    EXPECT_TRUE(codec().fromJsonEncodable(codec().toJsonEncodable(Value(Timestamp(3, 0)))) ==
                Value(Timestamp(3, 0)));
}

TEST(Codec, AdaptersAndRefusals) {
    EXPECT_TRUE(codec().supportsType(Value(Timestamp(0, 0))));
    EXPECT_TRUE(codec().supportsType(Value(Blob())));
    EXPECT_FALSE(codec().supportsType(Value(ValueMap{})));
    EXPECT_FALSE(codec().supportsType(Value(1)));
    EXPECT_EQ(codec().prefix(), QStringLiteral("@"));
    ASSERT_NE(codec().adapterNamed(u"Timestamp"), nullptr);
    ASSERT_NE(codec().adapterNamed(u"Blob"), nullptr);
    EXPECT_EQ(codec().adapterNamed(u"Other"), nullptr);

    // A codec without adapters cannot encode the engine's own types.
    const JsonEncodableCodec bare({});
    try {
        bare.encode(Value(ValueMap{{"t", Timestamp(0, 0)}}));
        ADD_FAILURE();
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("not supported"));
        EXPECT_TRUE(e.name().startsWith(QStringLiteral("Timestamp in {t: ")));
        EXPECT_TRUE(e.invalidValue().isTimestamp());
    }
}

}  // namespace
