#include "loopback_tree.h"

namespace cloudtest {

using mireld::Value;
using mireld::ValueMap;

Value stored(const Value& written) {
    if (written.isList()) {
        ValueMap asMap;
        const mireld::ValueList& list = written.asList();
        for (qsizetype i = 0; i < list.size(); ++i) {
            const Value kept = stored(list[i]);
            if (!kept.isNull()) asMap.insert(QString::number(i), kept);
        }
        return asMap.isEmpty() ? Value() : Value(asMap);
    }
    if (!written.isMap()) return written;
    ValueMap out;
    for (const auto& e : written.asMap()) {
        const Value kept = stored(e.value);
        if (!kept.isNull()) out.insert(e.key, kept);
    }
    return out.isEmpty() ? Value() : Value(out);
}

Value nodeAt(const Value& tree, const QStringList& path) {
    Value node = tree;
    for (const QString& key : path) {
        if (!node.isMap()) return {};
        node = node.asMap().value(key);
    }
    return node;
}

namespace {

Value replaced(const Value& node, const QStringList& path, qsizetype at, const Value& kept) {
    if (at == path.size()) return kept;
    ValueMap children = node.isMap() ? node.asMap() : ValueMap();
    const Value child = replaced(children.value(path[at]), path, at + 1, kept);
    if (child.isNull()) children.remove(path[at]);
    else children.insert(path[at], child);
    return children.isEmpty() ? Value() : Value(children);
}

}  // namespace

Value withNode(const Value& tree, const QStringList& path, const Value& written) {
    return replaced(tree, path, 0, stored(written));
}

int depthOf(const Value& value) {
    int deepest = 0;
    if (value.isMap()) {
        for (const auto& e : value.asMap()) deepest = std::max(deepest, depthOf(e.value));
        return deepest + 1;
    }
    if (value.isList()) {
        for (const Value& v : value.asList()) deepest = std::max(deepest, depthOf(v));
        return deepest + 1;
    }
    return 0;
}

}  // namespace cloudtest
