/*
 * Tests the conversion of records and meta maps to and from single JSON lines using the default
 * codec. toLine passes a map through the codec and then JsonWriter, and fromLine parses text back
 * into a map through JsonReader with the same codec. The record tests write a row map, compare it
 * with the expected line, read the line back, and compare every field. Other tests check how loose
 * lines are read, which errors bad lines raise, and how revisions, text forms and equality behave.
 * Meta lines are checked the same way.
 */
#include "mireld/errors.h"
#include "mireld/immutable_record.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/meta.h"

#include <gtest/gtest.h>

using namespace mireld;

namespace {

// The codec runs first, so special values such as a Timestamp key or "@"-prefixed map keys reach
// JsonWriter in their wrapped form.
QByteArray toLine(const ValueMap& m) {
    return JsonWriter::write(mireldDefaultJsonEncodableCodec().encode(Value(m)));
}

// The reader uses the same codec, so wrapped forms come back as the original values; asMap expects
// the parsed text to be a JSON object.
ValueMap fromLine(const char* text) {
    JsonReader reader(&mireldDefaultJsonEncodableCodec());
    return reader.read(QByteArrayView(text, qsizetype(strlen(text)))).asMap();
}

// Each case is one record and its exact line. Keys appear in the order key, deleted, store, value.
// The store "_main" is left out of the line, and a deletion has "deleted":true and no value. A
// Timestamp key becomes an {"@Timestamp": ...} map, and a value map with an "@"-prefixed key is
// wrapped under "@". Reading the line back must give the same fields and the same text.
TEST(RecordRow, RowMapsInLineOrder) {
    struct Case {
        ImmutableMireldRecord record;
        const char* line;
    };
    const Case cases[] = {
        {ImmutableMireldRecord("products", "p1", ValueMap{{"name", "شاي"}}),
         R"({"key":"p1","store":"products","value":{"name":"شاي"}})"},
        {ImmutableMireldRecord("_main", "k", ValueMap{{"a", 1}}), R"({"key":"k","value":{"a":1}})"},
        {ImmutableMireldRecord::deletion("sales", "s1"), R"({"key":"s1","deleted":true,"store":"sales"})"},
        {ImmutableMireldRecord::deletion("_main", 7), R"({"key":7,"deleted":true})"},
        {ImmutableMireldRecord("s", Timestamp(0, 0), ValueMap{{"@x", 1}}),
         R"({"key":{"@Timestamp":"1970-01-01T00:00:00.000Z"},"store":"s","value":{"@":{"@x":1}}})"},
    };
    for (const Case& c : cases) {
        const QByteArray text = toLine(c.record.toDatabaseRowMap());
        EXPECT_EQ(text, QByteArray(c.line));
        const ImmutableMireldRecord back = ImmutableMireldRecord::fromDatabaseRowMap(fromLine(c.line));
        EXPECT_EQ(back.storeName(), c.record.storeName());
        EXPECT_TRUE(back.key() == c.record.key());
        EXPECT_EQ(back.deleted(), c.record.deleted());
        EXPECT_TRUE(back.rawValue() == c.record.rawValue());
        EXPECT_EQ(toLine(back.toDatabaseRowMap()), text);
    }
}

// A missing or null store reads as "_main". Only a literal true marks a deletion; the string
// "true" and the number 1 do not. A deletion's value, even 5, reads as null.
TEST(RecordRow, ReadingLines) {
    struct Case {
        const char* line;
        const char* store;
        bool deleted;
    };
    const Case cases[] = {
        {R"({"key":"a","value":1})", "_main", false},
        {R"({"key":"a","store":"_main","value":1})", "_main", false},
        {R"({"key":"a","store":null,"value":1})", "_main", false},
        {R"({"key":"a","deleted":true,"store":"x"})", "x", true},
        {R"({"key":"a","deleted":true,"value":5})", "_main", true},
        {R"({"key":"a","deleted":false,"value":1})", "_main", false},
        {R"({"key":"a","deleted":"true","value":1})", "_main", false},
        {R"({"key":"a","deleted":1,"value":1})", "_main", false},
    };
    for (const Case& c : cases) {
        const ImmutableMireldRecord r = ImmutableMireldRecord::fromDatabaseRowMap(fromLine(c.line));
        EXPECT_EQ(r.storeName(), QString::fromLatin1(c.store)) << c.line;
        EXPECT_EQ(r.deleted(), c.deleted) << c.line;
        EXPECT_EQ(r.rawValue().isNull(), c.deleted) << c.line;
    }
}

// A store that is not a string raises TypeError. A null key and a non-deleted row without a value
// raise StateError, and the message quotes the whole row map.
TEST(RecordRow, BadLinesFailWithTheirErrors) {
    EXPECT_THROW(ImmutableMireldRecord::fromDatabaseRowMap(fromLine(R"({"key":"a","store":5,"value":1})")),
                 TypeError);
    try {
        ImmutableMireldRecord::fromDatabaseRowMap(fromLine(R"({"key":null,"value":1})"));
        ADD_FAILURE();
    } catch (const StateError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid map key in map"));
    }
    struct Case {
        const char* line;
        const char* message;
    };
    const Case cases[] = {
        {R"({"key":"a","deleted":false})", "Invalid map value in {key: a, deleted: false}"},
        {R"({"key":"a","deleted":"yes","value":null})",
         "Invalid map value in {key: a, deleted: yes, value: null}"},
        {R"({"key":"a","store":"s"})", "Invalid map value in {key: a, store: s}"},
    };
    for (const Case& c : cases) {
        try {
            ImmutableMireldRecord::fromDatabaseRowMap(fromLine(c.line));
            ADD_FAILURE() << c.line;
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
}

// Records get increasing revisions in creation order. a == b holds although their values are 1 and
// 2, so equality here ignores the value and the revision. c differs from a in both key and
// deletion.
TEST(RecordRow, RevisionsTextAndEquality) {
    const ImmutableMireldRecord a("s", "k", 1);
    const ImmutableMireldRecord b("s", "k", 2);
    const ImmutableMireldRecord c = ImmutableMireldRecord::deletion("s", "other");
    EXPECT_GT(b.revision(), a.revision());
    EXPECT_GT(c.revision(), b.revision());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c);
    EXPECT_EQ(a.toString(), QStringLiteral("{key: k, store: s, value: 1, revision: %1}").arg(a.revision()));
    EXPECT_EQ(c.toString(),
              QStringLiteral("{key: other, deleted: true, store: s, revision: %1}").arg(c.revision()));
}

// version and mireld are always written, as null when unset, and codec is written only when given.
// On reading, a version of 0, a missing version or the string "2" gives no usable version.
TEST(MetaLine, WritesVersionAndRevisionAlwaysAndCodecOnlyWhenSet) {
    struct Case {
        Meta meta;
        const char* line;
    };
    const Case cases[] = {
        {Meta::forVersion(1), R"({"version":1,"mireld":1})"},
        {Meta(3, std::nullopt), R"({"version":3,"mireld":null})"},
        {Meta(std::nullopt, std::nullopt), R"({"version":null,"mireld":null})"},
        {Meta(1, 1, "sig"), R"({"version":1,"mireld":1,"codec":"sig"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toLine(c.meta.toMap()), QByteArray(c.line));
        EXPECT_TRUE(Meta::fromMap(fromLine(c.line)) == c.meta) << c.line;
    }
    EXPECT_FALSE(Meta::fromMap(fromLine(R"({"version":0})")).hasVersion());
    EXPECT_FALSE(Meta::fromMap(fromLine(R"({})")).hasVersion());
    EXPECT_TRUE(Meta::fromMap(fromLine(R"({"version":2,"mireld":1})")).hasVersion());
    EXPECT_FALSE(Meta::fromMap(fromLine(R"({"version":"2"})")).version.has_value());
}

}  // namespace
