/*
 * Pins down the Value model: the kind and type name each constructor yields, and what accessors
 * return for a mismatched kind. It also covers how == treats ints and doubles, the independence of
 * copied nested data, and the ordered ValueMap. The rest covers Null answers from missed lookups,
 * the diagnostic text and the fields of the error types.
 */
#include "mireld/errors.h"
#include "mireld/value.h"

#include <gtest/gtest.h>

using namespace mireld;

namespace {

// long and long long both become Int, and nullptr becomes Null. A char literal and even a null
// QString become Text.
TEST(ValueModel, KindsAccessorsAndTypeNames) {
    struct Case {
        Value value;
        Value::Type type;
        const char* typeName;
    };
    const Case cases[] = {
        {Value(), Value::Type::Null, "Null"},
        {Value(nullptr), Value::Type::Null, "Null"},
        {Value(true), Value::Type::Bool, "bool"},
        {Value(7), Value::Type::Int, "int"},
        {Value(7L), Value::Type::Int, "int"},
        {Value(7LL), Value::Type::Int, "int"},
        {Value(2.5), Value::Type::Double, "double"},
        {Value(QStringLiteral("x")), Value::Type::Text, "String"},
        {Value("نص"), Value::Type::Text, "String"},
        {Value(QString()), Value::Type::Text, "String"},
        {Value(Timestamp(1, 2)), Value::Type::Timestamp, "Timestamp"},
        {Value(Blob(QByteArray("ab"))), Value::Type::Blob, "Blob"},
        {Value(ValueList{1, 2}), Value::Type::List, "List"},
        {Value(ValueMap{{"a", 1}}), Value::Type::Map, "Map"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.type(), c.type) << c.typeName;
        EXPECT_EQ(c.value.typeName(), QString::fromLatin1(c.typeName));
    }
    EXPECT_EQ(Value(QStringLiteral("abc")).asText(), QStringLiteral("abc"));
    EXPECT_EQ(Value("طماطم").asText(), QStringLiteral("طماطم"));
    EXPECT_EQ(Value(Timestamp(5, 6)).asTimestamp(), Timestamp(5, 6));
    EXPECT_EQ(Value(Blob(QByteArray("\x01\xff", 2))).asBlob().bytes(), QByteArray("\x01\xff", 2));
    // asDouble widens an Int, unlike the accessors below, which return their kind's empty value on
    // a mismatch.
    EXPECT_EQ(Value(3).asDouble(), 3.0);
    // Accessors of another kind answer that kind's empty value.
    EXPECT_EQ(Value(2.5).asInt(), 0);
    EXPECT_FALSE(Value(1).asBool());
    EXPECT_TRUE(Value(1).asText().isEmpty());
    EXPECT_TRUE(Value("x").asList().isEmpty());
    EXPECT_TRUE(Value(1).asMap().isEmpty());
    EXPECT_EQ(Value("x").asTimestamp(), Timestamp(0, 0));
    EXPECT_EQ(Value(1).asBlob().size(), 0);
}

// Equality keeps the kind: Int 1 differs from Double 1.0, though compareValue ranks them equal. An
// empty text equals a null QString, yet differs from the Null value.
TEST(ValueModel, IntAndDoubleAreDifferentValues) {
    EXPECT_FALSE(Value(1) == Value(1.0));
    EXPECT_TRUE(Value(1) == Value(1LL));
    EXPECT_TRUE(Value(ValueList{1, "a"}) == Value(ValueList{1, "a"}));
    EXPECT_FALSE(Value(ValueList{1, "a"}) == Value(ValueList{1, "b"}));
    EXPECT_TRUE(Value("") == Value(QString()));
    EXPECT_FALSE(Value("") == Value());
}

// A value's text must stay fixed while the source string, or a string read back from it, is
// edited.
TEST(ValueModel, TextSharesTheBufferAndSurvivesItsSource) {
    QString source = QStringLiteral("شاي العروسة");
    Value v(source);
    source[0] = QLatin1Char('X');  // the caller's copy detaches; the value keeps its text
    EXPECT_EQ(v.asText(), QStringLiteral("شاي العروسة"));
    QString out = v.asText();
    out.append(QStringLiteral("!"));
    EXPECT_EQ(v.asText(), QStringLiteral("شاي العروسة"));
    // Text whose buffer does not start at its allocation (a removed prefix), or raw data.
    QString chopped = QStringLiteral("0123456789");
    chopped.remove(0, 3);
    EXPECT_EQ(Value(chopped).asText(), QStringLiteral("3456789"));
    static const QChar raw[] = {u'r', u'a', u'w'};
    EXPECT_EQ(Value(QString::fromRawData(raw, 3)).asText(), QStringLiteral("raw"));
    QString roomy = QStringLiteral("x");
    roomy.reserve(1000);
    EXPECT_EQ(Value(roomy).asText(), QStringLiteral("x"));
    // The stored text must not keep the reserved spare room: 1000 was reserved, yet the capacity
    // read back stays under 100.
    EXPECT_LT(Value(roomy).asText().capacity(), 100);
    Value moved(QString(QStringLiteral("moved")));
    Value copy = moved;
    Value taken = std::move(moved);
    // Moving leaves the source Null, while the copy taken before the move still reads the text.
    EXPECT_TRUE(moved.isNull());
    EXPECT_EQ(copy.asText(), QStringLiteral("moved"));
    EXPECT_EQ(taken.asText(), QStringLiteral("moved"));
}

// Edits are made on extracted copies at three levels and written back only into top. Both stored
// and the map inner it was built from keep quantity 1000.
TEST(ValueModel, ChangingACopyNeverReachesTheOriginal) {
    ValueMap inner{{"qty", 1000}};
    const Value stored(ValueMap{{"lines", ValueList{Value(inner)}}, {"name", "x"}});

    ValueMap top = stored.asMap();
    top.insert("name", "y");
    ValueList lines = top.value(u"lines").asList();
    ValueMap line = lines[0].asMap();
    line.insert("qty", 2000);
    lines[0] = line;
    top.insert("lines", lines);

    EXPECT_EQ(stored["name"].asText(), QStringLiteral("x"));
    EXPECT_EQ(stored["lines"].at(0)["qty"].asInt(), 1000);
    EXPECT_EQ(Value(top)["lines"].at(0)["qty"].asInt(), 2000);
    EXPECT_EQ(inner.value(u"qty").asInt(), 1000);
}

TEST(ValueModel, MapKeepsInsertionOrderReplacesInPlaceAndRemoves) {
    ValueMap m;
    EXPECT_TRUE(m.isEmpty());
    EXPECT_EQ(m.begin(), m.end());
    for (int i = 0; i < 20; ++i) m.insert(QStringLiteral("k%1").arg(i), i);
    // Replacing k3 keeps its slot, so entryAt(3) still names k3 and the size stays 20.
    m.insert("k3", "three");
    EXPECT_EQ(m.size(), 20);
    EXPECT_EQ(m.entryAt(3).key, QStringLiteral("k3"));
    EXPECT_EQ(m.entryAt(3).value.asText(), QStringLiteral("three"));
    m.remove(u"k0");
    // Removing a missing key changes nothing, so the size drops by one, for k0 only.
    m.remove(u"absent");
    EXPECT_EQ(m.size(), 19);
    EXPECT_EQ(m.keys().first(), QStringLiteral("k1"));
    EXPECT_EQ(m.keys().last(), QStringLiteral("k19"));
    EXPECT_FALSE(m.contains(u"k0"));
    EXPECT_EQ(m.find(u"k0"), nullptr);
    EXPECT_TRUE(m[u"k0"].isNull());
    EXPECT_EQ(m[u"k5"].asInt(), 5);

    qsizetype n = 0;
    for (const auto& e : m) {
        EXPECT_FALSE(e.key.isEmpty());
        ++n;
    }
    EXPECT_EQ(n, 19);

    ValueMap a{{"x", 1}, {"y", 2}};
    ValueMap b{{"y", 2}, {"x", 1}};
    EXPECT_FALSE(a == b);  // order is part of a map
    b.remove(u"y");
    // Removing and re-inserting y moves it to the end, so b's order now matches a's and the maps
    // compare equal.
    b.insert("y", 2);
    EXPECT_TRUE(a == b);
    ValueMap c = a;
    // c and d start as copies of a; growing them must leave a with its two keys.
    c.reserve(10);
    c.insert("z", 3);
    EXPECT_EQ(a.size(), 2);
    EXPECT_EQ(c.size(), 3);
    ValueMap d = a;  // appended without a search, still on a copy of its own
    // Every key given to appendNew is new to d, because appendNew adds without looking for an
    // existing key.
    for (int i = 0; i < 5; ++i) d.appendNew(QStringLiteral("n%1").arg(i), i);
    EXPECT_EQ(a.keys(), (QStringList{"x", "y"}));
    EXPECT_EQ(d.keys(), (QStringList{"x", "y", "n0", "n1", "n2", "n3", "n4"}));
    EXPECT_EQ(d[u"n3"].asInt(), 3);
}

// m already holds four entries, and the first insert must grow it while its arguments are read
// from m's own entries. The second insert replaces a's list with b's text, so the size ends at 5.
TEST(ValueModel, InsertingAnEntryOfTheSameMapIsSafe) {
    ValueMap m{{"a", ValueList{1, 2}}, {"b", "x"}, {"c", 3}, {"d", 4}};  // full: the next insert grows
    m.insert(m.entryAt(1).key + QStringLiteral("2"), m.entryAt(0).value);
    m.insert(m.entryAt(0).key, m.entryAt(1).value);
    EXPECT_EQ(m.size(), 5);
    EXPECT_TRUE(m[u"b2"] == Value(ValueList{1, 2}));
    EXPECT_EQ(m[u"a"].asText(), QStringLiteral("x"));
}

// An index past either end, a key on a list, an index on a map and a key on an int all answer
// Null.
TEST(ValueModel, LookupsOnOtherKindsAnswerNull) {
    const Value list(ValueList{1, 2});
    EXPECT_EQ(list.at(1).asInt(), 2);
    EXPECT_TRUE(list.at(2).isNull());
    EXPECT_TRUE(list.at(-1).isNull());
    EXPECT_TRUE(list["a"].isNull());
    EXPECT_TRUE(Value(ValueMap{{"a", 1}}).at(0).isNull());
    EXPECT_TRUE(Value(5)["a"].isNull());
}

// Ints print bare, doubles keep .0, text is unquoted and null prints as null. Timestamps print
// their ISO form, blobs only their length, and map entries follow insertion order.
TEST(ValueModel, DiagnosticText) {
    const Value v(ValueMap{
        {"a", ValueList{1, 2.0, "x", Value()}}, {"t", Timestamp(0, 0)}, {"b", Blob(QByteArray(3, 'z'))}});
    EXPECT_EQ(
        v.toString(),
        QStringLiteral("{a: [1, 2.0, x, null], t: Timestamp(1970-01-01T00:00:00.000Z), b: Blob(len: 3)}"));
}

// what() gives the message, a one-argument ArgumentError carries Null, and DatabaseException
// formats as [code] message.
TEST(Errors, CarryMessageNameAndValue) {
    const ArgumentError e(QStringLiteral("not supported"), QStringLiteral("Blob in x"), Value(3));
    EXPECT_STREQ(e.what(), "not supported");
    EXPECT_EQ(e.name(), QStringLiteral("Blob in x"));
    EXPECT_EQ(e.invalidValue().asInt(), 3);
    EXPECT_TRUE(ArgumentError(QStringLiteral("m")).invalidValue().isNull());
    EXPECT_EQ(DatabaseException(3, QStringLiteral("database is closed")).toString(),
              QStringLiteral("[3] database is closed"));
    EXPECT_STREQ(StateError(QStringLiteral("read only")).what(), "read only");
}

}  // namespace
