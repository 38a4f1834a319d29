/*
 * These tests pin down what JsonReader produces from one JSON text. Integers stay apart from
 * doubles, map keys keep their order, and a duplicate key keeps its first position but takes the
 * last value. Malformed input, trailing content and nesting past a limit all throw FormatError.
 * They also cover key and short-text storage shared within a reader and across readers, in-place
 * reads of padded buffers, and decoding "@" escapes while reading. Decoding during the read must
 * produce exactly what codec.decode produces on a raw read. Finally, readLinePadded splits a
 * record line into its key, store, deleted and value members.
 */
#include "mireld/json_reader.h"
#include "mireld/errors.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace mireld;

namespace {

// Uses a reader without a codec, so "@" maps come back as plain maps. The length comes from
// strlen, so the text ends at its first NUL byte.
Value readRaw(const char* text) {
    JsonReader reader;
    return reader.read(QByteArrayView(text, qsizetype(std::strlen(text))));
}

TEST(JsonReader, ReadsEveryKindKeepingIntegersApartFromDoubles) {
    struct Case {
        const char* text;
        Value expected;
    };
    // "-0" reads as the int 0, while "-0.0" stays a negative-zero double. "1.0" and "1e2" are
    // doubles even though their values are whole numbers.
    const Case cases[] = {
        {"null", Value()},
        {"true", Value(true)},
        {"false", Value(false)},
        {"0", Value(0)},
        {"-0", Value(0)},
        {"42", Value(42)},
        {"-9223372036854775808", Value(qint64(INT64_MIN))},
        {"9223372036854775807", Value(qint64(INT64_MAX))},
        {"1.0", Value(1.0)},
        {"-0.0", Value(-0.0)},
        {"1e2", Value(100.0)},
        {"2.5E-3", Value(0.0025)},
        // Beyond qint64 an integer reads as the nearest double.
        {"9223372036854775808", Value(9223372036854775808.0)},
        {"18446744073709551615", Value(18446744073709551615.0)},
        {"123456789012345678901234567890", Value(123456789012345678901234567890.0)},
        {"\"\"", Value(QString())},
        {"\"plain\"", Value("plain")},
        {"\"طماطم بلدي\"", Value(QStringLiteral("طماطم بلدي"))},
        {"\"\\u0637\\\"\\\\\\/\\n\\t\\u0001\"", Value(QStringLiteral("ط\"\\/\n\t\u0001"))},
        {"\"\\ud83d\\ude00 😀\"", Value(QStringLiteral("😀 😀"))},
        {"[]", Value(ValueList{})},
        {"[1,2.0,\"x\",null,[true]]", Value(ValueList{1, 2.0, "x", Value(), Value(ValueList{true})})},
        {"{}", Value(ValueMap{})},
        {" {\"b\":1, \"a\":{\"z\":[],\"y\":{}}}\n",
         Value(ValueMap{{"b", 1}, {"a", ValueMap{{"z", ValueList{}}, {"y", ValueMap{}}}}})},
    };
    for (const Case& c : cases) {
        const Value v = readRaw(c.text);
        EXPECT_TRUE(v == c.expected) << c.text << " read as " << v.toString().toStdString();
        // The sign bits are compared directly because numeric equality does not tell -0.0 from
        // 0.0.
        if (v.isDouble() && c.expected.isDouble()) {
            EXPECT_EQ(std::signbit(v.asDouble()), std::signbit(c.expected.asDouble())) << c.text;
        }
    }
}

TEST(JsonReader, KeepsKeyOrderAndADuplicateKeyKeepsItsFirstPlaceWithTheLastValue) {
    // The second "a" updates the entry in second place to 4; it does not add a fourth entry.
    const Value v = readRaw(R"({"z":1,"a":2,"m":3,"a":4})");
    ASSERT_EQ(v.asMap().size(), 3);
    EXPECT_EQ(v.asMap().keys(), (QStringList{"z", "a", "m"}));
    EXPECT_EQ(v["a"].asInt(), 4);
}

TEST(JsonReader, RefusesWhatIsNotOneJsonValue) {
    // Among the refused texts: empty or blank input, trailing commas, a second value after the
    // first, the leading zero in "01", "1." with no digits after the point, exponents that
    // overflow a double, a lone UTF-16 surrogate, and malformed UTF-8 bytes.
    const char* bad[] = {
        "",
        "   ",
        "{",
        "{\"a\":1",
        "{\"a\" 1}",
        "{\"a\":1,}",
        "[1,]",
        "{} {}",
        "{\"a\":1} x",
        "1 2",
        "nul",
        "tru",
        "01",
        "1.",
        "-",
        "1e400",
        "-1e400",
        "\"unterminated",
        "\"bad escape \\x\"",
        "\"lone \\ud800 surrogate\"",
        "{a:1}",
        "'x'",
        "NaN",
        "\"\xff\"",
        "\"\xc0\xaf\"",
    };
    for (const char* text : bad) EXPECT_THROW(readRaw(text), FormatError) << text;
    JsonReader decoding(&mireldDefaultJsonEncodableCodec());
    // Even with a codec decoding escapes, trailing content after the root value is still refused.
    EXPECT_THROW(decoding.read(R"({"@":1} 2)"), FormatError);
    // A stray closing bracket after a decoded escape map is refused just as it would be without
    // one.
    EXPECT_THROW(decoding.read(R"({"@Blob":""}])"), FormatError);
}

TEST(JsonReader, EscapedKeysAreUnescaped) {
    const Value v = readRaw(R"({"a\"b":1,"\u0041":2,"\\":3,"ب\n":4,"A":5})");
    EXPECT_EQ(v.asMap().keys(), (QStringList{"a\"b", "A", "\\", "ب\n"}));
    EXPECT_EQ(v["A"].asInt(), 5);
}

TEST(JsonReader, LongKeysAreNotSharedButDuplicatesStillMerge) {
    // A 300-character key is not stored as a shared key, yet its two occurrences still merge into
    // one entry in first place, holding the last value 3.
    const std::string longKey(300, 'k');
    const std::string text = "{\"" + longKey + "\":1,\"x\":2,\"" + longKey + "\":3}";
    const Value v = readRaw(text.c_str());
    ASSERT_EQ(v.asMap().size(), 2);
    EXPECT_EQ(v.asMap().entryAt(0).key, QString::fromStdString(longKey));
    EXPECT_EQ(v.asMap().entryAt(0).value.asInt(), 3);
}

TEST(JsonReader, KeysAreSharedAcrossReadersAndOutliveThem) {
    Value kept;
    {
        JsonReader a;
        kept = a.read(R"({"sharedKeyName":1})");
    }
    JsonReader b;
    const Value again = b.read(R"({"sharedKeyName":2})");
    // Equal constData pointers show that both readers' keys use the same character storage, which
    // stays valid after reader a is gone.
    EXPECT_EQ(kept.asMap().entryAt(0).key.constData(), again.asMap().entryAt(0).key.constData());
    QString key = kept.asMap().entryAt(0).key;
    // Appending to a copy must not change the key that the other map still holds.
    key.append(QStringLiteral("!"));  // a copy that changes detaches from the shared text
    EXPECT_EQ(key, QStringLiteral("sharedKeyName!"));
    EXPECT_EQ(again.asMap().keys(), QStringList{QStringLiteral("sharedKeyName")});
}

TEST(JsonReader, SharesRepeatedKeysAndShortTexts) {
    JsonReader reader;
    const Value a = reader.read(R"({"unit":"kg","name":"x"})");
    const Value b = reader.read(R"({"unit":"kg","name":"y"})");
    // Within one reader, the repeated key "unit" and the repeated short text "kg" share storage,
    // as the equal data pointers show.
    EXPECT_EQ(a.asMap().entryAt(0).key.constData(), b.asMap().entryAt(0).key.constData());
    EXPECT_EQ(a["unit"].asText().constData(), b["unit"].asText().constData());
    EXPECT_NE(a["name"].asText(), b["name"].asText());
}

TEST(JsonReader, PaddedInputIsReadInPlace) {
    std::string file = "{\"a\":1}\n{\"b\":[2]}\n";
    const std::size_t used = file.size();
    // The buffer is grown by kPadding bytes beyond the text so that readPadded can parse in place.
    file.resize(used + JsonReader::kPadding);
    JsonReader reader;
    // The arguments are the start, the text length and the usable capacity. The first line,
    // {"a":1}, is 7 bytes; the second starts at offset 8, just past the newline, and is 9 bytes
    // long.
    EXPECT_TRUE(reader.readPadded(file.data(), 7, file.size()) == Value(ValueMap{{"a", 1}}));
    EXPECT_TRUE(reader.readPadded(file.data() + 8, 9, file.size() - 8) ==
                Value(ValueMap{{"b", ValueList{2}}}));
    // Too little room after the text: it is copied first.
    EXPECT_TRUE(reader.readPadded(file.data() + 8, 9, 10) == Value(ValueMap{{"b", ValueList{2}}}));
}

TEST(JsonReader, DeepNestingIsRefusedNotOverflowed) {
    // 100000 nested brackets must throw FormatError rather than overflow the stack, while 500
    // levels stay within the limit.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    EXPECT_THROW(readRaw(deep.c_str()), FormatError);
    std::string fine(500, '[');
    fine += std::string(500, ']');
    EXPECT_NO_THROW(readRaw(fine.c_str()));
}

TEST(JsonReader, DecodingWhileReadingMatchesDecodingAfter) {
    const JsonEncodableCodec& codec = mireldDefaultJsonEncodableCodec();
    // Several of these lines hold bad escape payloads, an unknown tag, or duplicate "@" members.
    // Whatever each one becomes, both paths must produce the same value.
    const char* lines[] = {
        R"({"key":"k","value":{"t":{"@Timestamp":"2024-05-01T10:00:00.000Z"},"b":{"@Blob":"AAE="}}})",
        R"({"@":{"@x":{"@Timestamp":"2024-05-01T10:00:00.000Z"}}})",
        R"({"@":{"@Timestamp":"2024-05-01T10:00:00.000Z"},"other":{"@Blob":"AAE="}})",
        R"({"@":1,"@":{"@Blob":"AAE="}})",
        R"({"@Timestamp":"not a time"})",
        R"({"@Timestamp":5})",
        R"({"@Blob":"***"})",
        R"({"@Unknown":{"@Blob":"AAE="}})",
        R"([{"@Blob":""},{"@":{"@Blob":""}},{"a":{"@":{}}}])",
    };
    JsonReader raw;
    JsonReader decoding(&codec);
    for (const char* line : lines) {
        const Value after = codec.decode(raw.read(line));
        const Value during = decoding.read(line);
        EXPECT_TRUE(after == during) << line << "\n"
                                     << after.toString().toStdString() << "\n"
                                     << during.toString().toStdString();
    }
    EXPECT_TRUE(decoding.read(lines[0])["value"]["t"].isTimestamp());
    EXPECT_TRUE(decoding.read(lines[0])["value"]["b"].isBlob());
    // Inside an "@" escape, the nested "@Timestamp" member stays plain text; it is not decoded
    // into a Timestamp.
    EXPECT_TRUE(decoding.read(lines[1])["@x"]["@Timestamp"].isText());
    // The escape hands its member back as it is: a map, not a Blob.
    EXPECT_TRUE(decoding.read(lines[3])["@Blob"].isText());
}

// A line read for its record members gives what the line's whole map holds, and only the root
// object of a line with a non-null "key" is taken apart; every other text reads as readPadded
// reads it. Both with room after the text and without (then it is copied first).
TEST(JsonReader, RecordLineMembersMatchTheWholeLine) {
    const JsonEncodableCodec& codec = mireldDefaultJsonEncodableCodec();
    struct Case {
        const char* line;
        bool isRecord;
    };
    const Case cases[] = {
        {R"({"key":"k","store":"s","value":{"t":{"@Timestamp":"2024-05-01T10:00:00.000Z"},"n":1}})", true},
        {R"({"key":"k","deleted":true,"store":"s"})", true},
        {R"({"key":{"@Timestamp":"2024-05-01T10:00:00.000Z"},"value":{"key":"inner"}})", true},
        {R"({"key":"a","key":"b","value":1,"value":2})", true},    // the last of each wins
        {R"({"key":3,"store":7,"extra":[1,{"key":"x"}]})", true},  // checked later, not here
        {R"({"value":{"key":"k"},"key":"late"})", true},
        {R"({"key":null,"value":1})", false},
        {R"({"value":{"key":"k"}})", false},
        {R"([{"key":"k","value":1}])", false},
        {R"({"version":1,"mireld":1})", false},
        {R"({"@":{"key":"k","value":1}})", true},  // the escape hands back a line's map
        {R"("key")", false},
    };
    JsonReader whole(&codec);
    JsonReader members(&codec);
    for (const Case& c : cases) {
        for (const bool roomAfter : {true, false}) {
            SCOPED_TRACE(std::string(c.line) + (roomAfter ? " (room after)" : " (no room)"));
            std::string text = c.line;
            const std::size_t size = text.size();
            text.resize(size + JsonReader::kPadding);
            const Value expected = whole.read(QByteArrayView(c.line, qsizetype(size)));
            // Every member starts non-null so the checks prove each one was written, including
            // those absent from the line, which must come back as map.value gives them.
            JsonReader::LineMembers got{Value(1), Value(1), Value(1), Value(1)};  // overwritten
            // Returns nothing when the line was split into got; otherwise it returns the whole
            // value, read as readPadded would read it.
            const std::optional<Value> rest =
                members.readLinePadded(text.data(), size, roomAfter ? text.size() : size, got);
            // A record line yields no rest value; any other text yields one.
            EXPECT_EQ(!rest, c.isRecord);
            if (rest) {
                EXPECT_TRUE(*rest == expected) << rest->toString().toStdString();
                continue;
            }
            const ValueMap& map = expected.asMap();  // the escaped line: the inner map
            EXPECT_TRUE(got.key == map.value(u"key"));
            EXPECT_TRUE(got.store == map.value(u"store"));
            EXPECT_TRUE(got.deleted == map.value(u"deleted"));
            EXPECT_TRUE(got.value == map.value(u"value")) << got.value.toString().toStdString();
        }
    }
    // A text that is not JSON fails as read fails.
    std::string bad = R"({"key":"k",)";
    bad.resize(bad.size() + JsonReader::kPadding);
    JsonReader::LineMembers got;
    // 11 is the text's length before padding was added. The line breaks off after a member, so it
    // is not valid JSON.
    EXPECT_THROW(members.readLinePadded(bad.data(), 11, bad.size(), got), FormatError);
    // And the reader is left as it was: a later plain read takes nothing apart.
    const char* plain = R"({"key":"k","value":1})";
    // If the failed call had left record-line mode switched on, this plain read would differ from
    // the whole-line reader's result.
    EXPECT_TRUE(members.read(plain) == whole.read(plain));
}

}  // namespace
