// The loopback cloud's tree under writes: a request's keys go in one after another, with the
// places of keys kept as the service's answers show them, whether a merge writes one key or
// thousands into a large map.
#include "loopback_tree.h"
#include "mireld/json_reader.h"

#include <gtest/gtest.h>

namespace cloudtest {
namespace {

using mireld::Value;
using mireld::ValueMap;

Value tree(const char* text) {
    return mireld::JsonReader().read(QByteArray(text));
}

QStringList pathOf(const char* text) {
    return QString::fromLatin1(text).split(u'/', Qt::SkipEmptyParts);
}

TEST(LoopbackTree, WritesGoInOneAfterAnother) {
    struct Case {
        const char* what;
        const char* tree;
        QList<std::pair<const char*, const char*>> writes;  // path, JSON value
        const char* after;
    };
    const QList<Case> cases{
        {"a key already there keeps its place, new ones go last in the order written",
         R"({"a":{"x":1,"y":2,"z":3},"b":1})",
         {{"a/w", "4"}, {"a/y", "20"}, {"a/v", "5"}},
         R"({"a":{"x":1,"y":20,"z":3,"w":4,"v":5},"b":1})"},
        {"null removes, and the maps left empty above go with it", R"({"a":{"b":{"c":1}},"d":1})",
         {{"a/b/c", "null"}}, R"({"d":1})"},
        {"removed and written again in the same request, it goes last", R"({"a":{"x":1},"b":2})",
         {{"a/x", "null"}, {"c", "3"}, {"a/y", "1"}}, R"({"b":2,"c":3,"a":{"y":1}})"},
        {"a value in the way becomes a map", R"({"a":5,"b":1})", {{"a/b", "1"}}, R"({"a":{"b":1},"b":1})"},
        {"a list is kept as a map of its indices, nulls and empty maps are not kept", R"({"k":1})",
         {{"l", "[1,null,3]"}, {"e", "{}"}, {"m", R"({"n":null,"o":{}})"}}, R"({"k":1,"l":{"0":1,"2":3}})"},
        {"into nothing", "null", {{"a/b", "1"}, {"a/c", "2"}}, R"({"a":{"b":1,"c":2}})"},
        {"the root replaced", R"({"a":1})", {{"", R"({"q":[7]})"}}, R"({"q":{"0":7}})"},
        {"the root removed", R"({"a":1})", {{"", "null"}}, "null"},
        {"the last key removed leaves nothing", R"({"a":{"b":1}})", {{"a/b", "null"}}, "null"},
        {"a node written whole, then below it", R"({"a":{"x":1}})", {{"a", R"({"y":2})"}, {"a/z", "3"}},
         R"({"a":{"y":2,"z":3}})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QList<QStringList> paths;
        QList<Value> values;
        for (const auto& [path, value] : c.writes) {
            paths.append(pathOf(path));
            values.append(tree(value));
        }
        const Value before = tree(c.tree);
        const Value kept = before;
        EXPECT_EQ(withNodes(before, paths, values), tree(c.after));
        EXPECT_EQ(before, kept);  // the tree written into is a value: it never changes
    }
}

TEST(LoopbackTree, ThousandsOfKeysInALargeMapLandAsOneAtATimeWould) {
    // A map far larger than any record, and a merge of replaced, new and removed keys.
    ValueMap stock;
    for (int i = 0; i < 5'000; ++i) stock.appendNew(QStringLiteral("p%1").arg(i), Value(ValueMap{{"q", i}}));
    const Value tree(ValueMap{{"stock", ValueMap{{"D1", stock}}}, {"meta", 1}});
    QList<QStringList> paths;
    QList<Value> values;
    ValueMap expected = stock;  // the one-map meaning, key by key
    const auto write = [&](const QString& key, const Value& v) {
        paths.append(QStringList{"stock", "D1", key});
        values.append(v);
        if (v.isNull()) expected.remove(key);
        else expected.insert(key, v);
    };
    for (int i = 0; i < 1'500; ++i) {
        write(QStringLiteral("p%1").arg(i * 3), Value(ValueMap{{"q", -i}}));
        write(QStringLiteral("n%1").arg(i), Value(ValueMap{{"q", i}}));
        if (i % 3 == 0) write(QStringLiteral("p%1").arg(i * 3 + 1), Value());
    }
    const Value after = withNodes(tree, paths, values);
    EXPECT_EQ(after, Value(ValueMap{{"stock", ValueMap{{"D1", expected}}}, {"meta", 1}}));
    EXPECT_EQ(nodeAt(after, {"stock", "D1"}).asMap().size(), 5'000 + 1'500 - 500);
}

}  // namespace
}  // namespace cloudtest
