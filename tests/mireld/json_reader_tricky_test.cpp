// The reader's answers on the texts that trip parsers up: escapes, surrogate pairs, numbers at
// and past the 64-bit edges, nesting at the limit, repeated keys, and texts that are not JSON.
// Each text is read alone, inside a list and as a member of a map, since scalars at the root,
// in lists and in maps take different paths through the reader.
#include "mireld/errors.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

using namespace mireld;

namespace {

// Pairs a JSON text with the Value it must read as. expectTrickyEverywhere also places the text
// inside lists and maps and builds the matching expected Value around it.
struct TrickyCase {
    std::string text;
    std::optional<Value> expected;  // none: refused as not JSON
};

// Reads the text with the given reader and checks the result in one of two ways. An empty expected
// means the read must throw FormatError. Otherwise the read must succeed and give an equal Value,
// and when both sides are doubles their sign bits must match too.
void expectTrickyRead(JsonReader& reader, const std::string& text, const std::optional<Value>& expected) {
    // One helper runs hundreds of texts, so every failure is labelled with the text that caused
    // it.
    SCOPED_TRACE(text);
    if (!expected) {
        // The view takes the exact byte count of the std::string, so the reader sees every byte of
        // the text and nothing past it.
        EXPECT_THROW(reader.read(QByteArrayView(text.data(), qsizetype(text.size()))), FormatError);
        return;
    }
    Value got;
    // ASSERT ends the helper on an unexpected throw, so a `got` that was never set is not compared
    // below.
    ASSERT_NO_THROW(got = reader.read(QByteArrayView(text.data(), qsizetype(text.size()))));
    // On a mismatch, both Values are printed as text so the failure shows what was read.
    EXPECT_TRUE(got == *expected) << got.toString().toStdString() << " instead of "
                                  << expected->toString().toStdString();
    // For doubles, -0.0 == 0.0, so equality alone may not notice "-0.0" reading as 0.0. The sign
    // bit catches that case.
    if (got.isDouble() && expected->isDouble()) {
        EXPECT_EQ(std::signbit(got.asDouble()), std::signbit(expected->asDouble()));
    }
}

// Every case alone, as a list's element and as a map's member, with and without the codec.
void expectTrickyEverywhere(const std::vector<TrickyCase>& cases) {
    // A reader with no codec. Every case runs through both readers and must give the same answer
    // each time.
    JsonReader raw;
    JsonReader decoding(&mireldDefaultJsonEncodableCodec());
    for (JsonReader* reader : {&raw, &decoding}) {
        for (const TrickyCase& c : cases) {
            expectTrickyRead(*reader, c.text, c.expected);
            // The text as a list's only element. A refused text must make the whole list refused.
            expectTrickyRead(*reader, "[" + c.text + "]",
                        c.expected ? std::optional<Value>(ValueList{*c.expected}) : std::nullopt);
            // The text sits between two elements, with spaces on both sides. The reader must end
            // the value at the space, so "[0, 1e ,1]" is still refused and "[0, 7 ,1]" reads as
            // [0,7,1].
            expectTrickyRead(*reader, "[0, " + c.text + " ,1]",
                        c.expected ? std::optional<Value>(ValueList{0, *c.expected, 1}) : std::nullopt);
            // The text as a map's only member.
            expectTrickyRead(*reader, "{\"m\":" + c.text + "}",
                        c.expected ? std::optional<Value>(ValueMap{{"m", *c.expected}}) : std::nullopt);
            // The text as the middle member, after a tab and before a newline, with members on
            // both sides. For "7" the input is {"a":true,"m":\t7\n,"z":null}.
            expectTrickyRead(*reader, "{\"a\":true,\"m\":\t" + c.text + "\n,\"z\":null}",
                        c.expected ? std::optional<Value>(ValueMap{{"a", true}, {"m", *c.expected}, {"z", Value()}})
                                   : std::nullopt);
        }
    }
}

// Integers that fit in qint64 stay integers. Larger positive integers become doubles, while larger
// negative ones are refused. "-0" reads as integer 0, but "-0.0" keeps its sign. 1e-400 underflows
// to 0.0, yet 1e400 is refused. Leading zeros, a plus sign, a bare dot, hex, and Infinity or NaN
// are all refused.
TEST(JsonReaderTricky, Numbers) {
    // The edge traced: 9223372036854775807 is INT64_MAX and stays an integer. One more,
    // 9223372036854775808, reads as that double. -9223372036854775808 is INT64_MIN and fits, but
    // -9223372036854775809 is refused.
    expectTrickyEverywhere({
        {"0", Value(0)},
        {"-0", Value(0)},
        {"7", Value(7)},
        {"-7", Value(-7)},
        {"123456789012345678", Value(qint64(123456789012345678))},
        {"999999999999999999", Value(qint64(999999999999999999))},
        {"1000000000000000000", Value(qint64(1000000000000000000))},
        {"-999999999999999999", Value(qint64(-999999999999999999))},
        {"9223372036854775807", Value(qint64(INT64_MAX))},
        {"-9223372036854775807", Value(qint64(-INT64_MAX))},
        {"-9223372036854775808", Value(qint64(INT64_MIN))},
        {"9223372036854775808", Value(9223372036854775808.0)},
        {"18446744073709551615", Value(18446744073709551615.0)},
        {"18446744073709551616", Value(18446744073709551616.0)},
        {"99999999999999999999999", Value(99999999999999999999999.0)},
        // A negative integer past 64 bits is refused, unlike a positive one.
        {"-9223372036854775809", std::nullopt},
        {"-99999999999999999999999", std::nullopt},
        {"0.5", Value(0.5)},
        {"-0.5", Value(-0.5)},
        {"-0.0", Value(-0.0)},
        {"0.0", Value(0.0)},
        {"1.0", Value(1.0)},
        {"0.1", Value(0.1)},
        {"3.141592653589793", Value(3.141592653589793)},
        {"1e2", Value(100.0)},
        {"1E+2", Value(100.0)},
        {"-1e-2", Value(-0.01)},
        {"1.5e300", Value(1.5e300)},
        {"4.9e-324", Value(4.9e-324)},
        {"1e-400", Value(0.0)},
        {"1.7976931348623157e308", Value(1.7976931348623157e308)},
        {"00", std::nullopt},
        {"01", std::nullopt},
        {"-01", std::nullopt},
        {"+1", std::nullopt},
        {".5", std::nullopt},
        {"1.", std::nullopt},
        {"1.e5", std::nullopt},
        {"1e", std::nullopt},
        {"1e+", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"0x10", std::nullopt},
        {"1a", std::nullopt},
        {"12-3", std::nullopt},
        {"Infinity", std::nullopt},
        {"-Infinity", std::nullopt},
        {"NaN", std::nullopt},
        {"1e400", std::nullopt},
        {"-1e400", std::nullopt},
    });
}

TEST(JsonReaderTricky, TextsAndEscapes) {
    // The case R"("\)" is a quote followed by a backslash, so the escape is cut off at the end of
    // the input.
    expectTrickyEverywhere({
        {R"("")", Value(QString())},
        {R"("a")", Value("a")},
        {R"("\"\\\/\b\f\n\r\t")", Value(QStringLiteral("\"\\/\b\f\n\r\t"))},
        {R"("\u0041\u00e9\u0637\uFFFF")", Value(QString::fromUtf8("Aé\u0637\uFFFF"))},
        {R"("\u0000x")", Value(QString(QChar(0)) + QStringLiteral("x"))},
        {R"("\ud83d\ude00")", Value(QString::fromUtf8("😀"))},
        {R"("x\uD83D\uDE00y😀")", Value(QString::fromUtf8("x😀y😀"))},
        {"\"طماطم بلدي ١٢\"", Value(QString::fromUtf8("طماطم بلدي ١٢"))},
        {"\"\xF0\x9F\x8D\x85 tomato\"", Value(QString::fromUtf8("\xF0\x9F\x8D\x85 tomato"))},
        {"\"" + std::string(41, 'x') + "\"", Value(QString(41, u'x'))},
        {"\"" + std::string(3000, 'y') + "\\n\"", Value(QString(3000, u'y') + u'\n')},
        {R"("\ud800")", std::nullopt},
        {R"("\ud800x")", std::nullopt},
        {R"("\ud800\u0041")", std::nullopt},
        {R"("\x")", std::nullopt},
        {R"("\u12")", std::nullopt},
        {R"("\u12G4")", std::nullopt},
        {R"("\)", std::nullopt},
        {"\"tab\there\"", std::nullopt},
        {"\"new\nline\"", std::nullopt},
        {"\"\x01\"", std::nullopt},
        {"\"\xff\"", std::nullopt},
        {"\"\xc0\xaf\"", std::nullopt},
        {"\"\xed\xa0\x80\"", std::nullopt},  // a surrogate written as UTF-8
        {"\"open", std::nullopt},
        {"'single'", std::nullopt},
    });
}

// Covers literals, empty containers with and without inner spaces, and a mixed nesting. Refused
// cases include misspelt or prefixed literals, extra letters after a literal, missing separators,
// leading or trailing commas, unbalanced or mismatched brackets, members without values and
// non-string keys.
TEST(JsonReaderTricky, AtomsListsAndMaps) {
    // When wrapped, "]" becomes "[]]", so that case is refused only if the reader rejects text
    // left over after a complete value.
    expectTrickyEverywhere({
        {"true", Value(true)},
        {"false", Value(false)},
        {"null", Value()},
        {"[]", Value(ValueList{})},
        {"[ ]", Value(ValueList{})},
        {"{}", Value(ValueMap{})},
        {"{ }", Value(ValueMap{})},
        {R"([1,[2,[3]],{"a":[]}])", Value(ValueList{1, ValueList{2, ValueList{3}}, ValueMap{{"a", ValueList{}}}})},
        {"tru", std::nullopt},
        {"True", std::nullopt},
        {"nul", std::nullopt},
        {"nulls", std::nullopt},
        {"[falsey]", std::nullopt},
        {"{\"f\":falsey}", std::nullopt},
        {"[1 2]", std::nullopt},
        {"[1,]", std::nullopt},
        {"[,1]", std::nullopt},
        {"[", std::nullopt},
        {"]", std::nullopt},
        {R"({"a"})", std::nullopt},
        {R"({"a":})", std::nullopt},
        {R"({"a":1 "b":2})", std::nullopt},
        {R"({"a":1,})", std::nullopt},
        {R"({1:2})", std::nullopt},
        {R"({"a":1]})", std::nullopt},
    });
}

// Each case compares the map's key list in order, so a repeated key must keep the place of its
// first appearance. Its value must come from its last appearance.
TEST(JsonReaderTricky, RepeatedKeysKeepTheFirstPlaceAndTheLastValue) {
    struct KeyCase {
        std::string text;
        // The keys the read map must list, in this order.
        QStringList keys;
        Value last;  // the value of the key "a"
    };
    // Past sixteen members a map looks for repeats another way: both sides of that edge.
    std::string wide = "{";
    QStringList wideKeys;
    for (int i = 0; i < 20; ++i) {
        wide += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
        wideKeys << QStringLiteral("k%1").arg(i);
    }
    const KeyCase cases[] = {
        {R"({"a":1,"a":2})", {"a"}, Value(2)},
        {R"({"a":1,"b":2,"a":[3]})", {"a", "b"}, Value(ValueList{3})},
        {R"({"a":1,"\u0061":2})", {"a"}, Value(2)},  // the same key once unescaped
        {R"({"":1,"a":2,"":3})", {"", "a"}, Value(2)},
        {R"({"a":{"a":1,"a":2},"b":0})", {"a", "b"}, Value(ValueMap{{"a", 2}})},
        {wide + R"("a":1,"k3":"x","a":5,"k19":null})", wideKeys + QStringList{"a"}, Value(5)},
        {wide + R"("a":1,"\u0061":5})", wideKeys + QStringList{"a"}, Value(5)},
    };
    JsonReader raw;
    JsonReader decoding(&mireldDefaultJsonEncodableCodec());
    for (JsonReader* reader : {&raw, &decoding}) {
        for (const KeyCase& c : cases) {
            SCOPED_TRACE(c.text);
            const Value v = reader->read(QByteArrayView(c.text.data(), qsizetype(c.text.size())));
            // QStringList equality depends on order, so this checks first-place ordering, not only
            // membership.
            EXPECT_EQ(v.asMap().keys(), c.keys);
            EXPECT_TRUE(v[u"a"] == c.last) << v[u"a"].toString().toStdString();
        }
    }
    // Drops wide's trailing comma and closes the map. This gives twenty distinct members with no
    // repeat, so the wide path must keep every member and its value.
    const std::string closed = wide.substr(0, wide.size() - 1) + "}";
    const Value w = raw.read(QByteArrayView(closed.data(), qsizetype(closed.size())));
    EXPECT_EQ(w.asMap().keys(), wideKeys);
    EXPECT_EQ(w[u"k3"].asInt(), 3);
}

// The limit counts the levels below the root: a commit refuses values deeper than 1,000, so a
// line's root map holding such a value is 1,001 deep.
TEST(JsonReaderTricky, NestingUpToTheLimitReadsAndOneDeeperIsRefused) {
    // lists(2) gives "[[]]": depth opening brackets, then depth closing ones.
    const auto lists = [](int depth) { return std::string(std::size_t(depth), '[') + std::string(std::size_t(depth), ']'); };
    // maps(2) gives {"a":{"a":1}}, with the innermost value 1.
    const auto maps = [](int depth) {
        std::string s;
        for (int i = 0; i < depth; ++i) s += "{\"a\":";
        s += "1";
        return s + std::string(std::size_t(depth), '}');
    };
    JsonReader raw;
    JsonReader decoding(&mireldDefaultJsonEncodableCodec());
    for (JsonReader* reader : {&raw, &decoding}) {
        // Both the list nesting and the map nesting are exactly at the limit and must read.
        for (const std::string& ok : {lists(1001), maps(1001)}) {
            Value v;
            ASSERT_NO_THROW(v = reader->read(QByteArrayView(ok.data(), qsizetype(ok.size()))));
            int depth = 0;
            // Steps one level down per list or map: through element 0 of a list or member "a" of a
            // map. It counts levels until it reaches a value that is neither.
            for (; v.isList() || v.isMap(); ++depth) v = v.isList() ? v.at(0) : v[u"a"];
            EXPECT_EQ(depth, 1001);
        }
        // One level more must be refused by both readers.
        for (const std::string& deep : {lists(1002), maps(1002)})
            EXPECT_THROW(reader->read(QByteArrayView(deep.data(), qsizetype(deep.size()))), FormatError);
    }
}

}  // namespace
