/*
 * Checks sanitizeInputValue and cloneValue. The first must accept every value the store can write
 * back, and throw an ArgumentError carrying the innermost offending value for anything else. The
 * second must give a copy that later edits of the source maps and lists never reach.
 */
#include "mireld/value_check.h"
#include "mireld/errors.h"
#include "mireld/value.h"

#include <gtest/gtest.h>

#include <limits>

using namespace mireld;

namespace {

// Covers null, every scalar kind, nested lists and maps, and keys starting with "@" that hold
// plain values.
TEST(ValueCheck, AcceptsEveryStorableValue) {
    const Value ok[] = {
        Value(),
        Value(ValueMap{{"name", "طماطم"}, {"price", 1250}, {"w", 0.5}, {"on", true}, {"none", Value()}}),
        Value(ValueMap{
            {"t", Timestamp(1, 2)}, {"b", Blob(QByteArray("x"))}, {"l", ValueList{Timestamp(0, 0)}}}),
        Value(ValueMap{{"@x", 1}}),
        Value(ValueMap{{"@x", ValueMap{{"@y", ValueList{1, "a"}}}}}),
        // Two members starting with "@" are written member by member, so an encoded value inside is fine.
        Value(ValueMap{{"@a", Timestamp(0, 0)}, {"@b", Blob()}}),
        Value(QStringLiteral("😀 paired surrogates")),
        Value(-0.0),
    };
    for (const Value& v : ok) EXPECT_NO_THROW(sanitizeInputValue(v)) << v.toString().toStdString();
}

// Each case pairs an input with the value the error must name. A null offending value marks the
// NaN case, which is checked only as being a double, not by equality.
TEST(ValueCheck, RefusesTheInnermostValueThatCannotBeWrittenBack) {
    const double inf = std::numeric_limits<double>::infinity();
    const QString lone = QStringLiteral("a") + QChar(0xD83D);
    struct Case {
        Value value;
        Value offending;
    };
    // A map whose only member starts with "@" and holds a timestamp or blob is refused. So are
    // lone or reversed UTF-16 surrogates, in text or in a key.
    const Case cases[] = {
        {Value(ValueMap{{"a", ValueList{1, std::numeric_limits<double>::quiet_NaN()}}}), Value()},
        {Value(ValueMap{{"a", ValueMap{{"b", inf}}}}), Value(inf)},
        {Value(ValueList{-inf}), Value(-inf)},
        {Value(ValueMap{{"@x", Timestamp(5, 0)}}), Value(Timestamp(5, 0))},
        {Value(ValueMap{{"v", ValueMap{{"@Timestamp", ValueMap{{"in", ValueList{Blob(QByteArray("z"))}}}}}}}),
         Value(Blob(QByteArray("z")))},
        {Value(ValueMap{{"@", ValueMap{{"x", Timestamp(0, 0)}, {"y", 1}}}}), Value(Timestamp(0, 0))},
        {Value(ValueMap{{"name", lone}}), Value(lone)},
        {Value(ValueMap{{lone, 1}}), Value(lone)},
        {Value(QString(QChar(0xDC00)) + QChar(0xD800)), Value(QString(QChar(0xDC00)) + QChar(0xD800))},
    };
    for (const Case& c : cases) {
        try {
            sanitizeInputValue(c.value);
            ADD_FAILURE() << c.value.toString().toStdString();
        } catch (const ArgumentError& e) {
            // The message must start with "type <kind> not supported", where the kind is taken
            // from the value the error carries.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("type ") + e.invalidValue().typeName() +
                                               QStringLiteral(" not supported")))
                << e.what();
            if (!c.offending.isNull())
                EXPECT_TRUE(e.invalidValue() == c.offending) << e.what();
            else
                EXPECT_TRUE(e.invalidValue().isDouble()) << e.what();
        }
    }
}

// After cloning, the source is edited at every level, including a nested map that is appended
// again. The stored copy must keep its original name, its single line and quantity 1000.
TEST(ValueCheck, AStoredCopyNeverSeesTheCallersLaterChanges) {
    ValueMap line{{"qty", 1000}};
    ValueMap record{{"lines", ValueList{Value(line)}}, {"name", "x"}};
    const Value stored = cloneValue(Value(record));

    record.insert("name", "changed");
    ValueList lines = record.value(u"lines").asList();
    line.insert("qty", 5);
    lines.append(Value(line));
    record.insert("lines", lines);

    EXPECT_EQ(stored["name"].asText(), QStringLiteral("x"));
    EXPECT_EQ(stored["lines"].asList().size(), 1);
    EXPECT_EQ(stored["lines"].at(0)["qty"].asInt(), 1000);
}

}  // namespace
