/*
 * Cleans and edits the mirrored tree, copying only what an edit touches. cleaned answers nothing
 * for a value that is already clean, so its maps stay shared; putAt rebuilds just the maps along
 * one path and drops any it leaves empty; applyPut cleans the value and runs putAt, and applyPatch
 * runs applyPut once per member.
 */
#include "services/sync/stream/tree_mirror.h"

#include <QStringList>
#include <optional>

namespace cloud {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

namespace {

// None when the value is already clean (the caller keeps sharing it), else its clean form.
std::optional<Value> cleaned(const Value& value) {
    if (value.isMap()) {
        const ValueMap& map = value.asMap();
        if (map.isEmpty()) return Value();
        // The copy is made only at the first child that changes; a map whose children are all
        // clean is answered as nothing, so the caller keeps the original.
        std::optional<ValueMap> out;
        for (const auto& entry : map) {
            auto c = cleaned(entry.value);
            if (!c) continue;
            if (!out) out = map;
            if (c->isNull()) out->remove(entry.key);
            else out->insert(entry.key, *c);
        }
        if (!out) return std::nullopt;
        return out->isEmpty() ? Value() : Value(std::move(*out));
    }
    if (value.isList()) {
        // A list is never clean: it always becomes a map keyed by index text, with its null items
        // skipped, so [null, 5] becomes {"1": 5}.
        const ValueList& list = value.asList();
        ValueMap out;
        out.reserve(list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            const auto c = cleaned(list[i]);
            const Value& v = c ? *c : list[i];
            if (!v.isNull()) out.insert(QString::number(i), v);
        }
        return out.isEmpty() ? Value() : Value(std::move(out));
    }
    if (value.isNull()) return Value();
    return std::nullopt;
}

QStringList segmentsOf(const QString& path) {
    return path.split(u'/', Qt::SkipEmptyParts);
}

// The node with the clean value at segments[i...]; null when nothing is left of it.
Value putAt(const Value& node, const QStringList& segments, qsizetype i, const Value& value) {
    // A value on the way that is not a map is treated as an empty map: a put beneath a scalar
    // replaces it, and a removal beneath one removes the scalar too.
    if (i == segments.size()) return value;
    ValueMap map = node.isMap() ? node.asMap() : ValueMap();
    const QString& key = segments[i];
    const Value* child = map.find(key);
    const Value next = putAt(child ? *child : Value(), segments, i + 1, value);
    if (next.isNull()) {
        if (!child) return map.isEmpty() ? Value() : node.isMap() ? node : Value(std::move(map));
        map.remove(key);
    } else {
        map.insert(key, next);
    }
    return map.isEmpty() ? Value() : Value(std::move(map));
}

}  // namespace

Value cleanValue(const Value& value) {
    auto c = cleaned(value);
    return c ? *c : value;
}

Value applyPut(const Value& tree, const QString& path, const Value& value) {
    // Empty segments are skipped, so "/a//b/" gives a, b, and "/" gives none, which replaces the
    // whole tree.
    const QStringList segments = segmentsOf(path);
    const Value clean = cleanValue(value);
    if (segments.isEmpty()) return clean;
    return putAt(tree.isMap() ? tree : Value(), segments, 0, clean);
}

Value applyPatch(const Value& tree, const QString& path, const Value& value) {
    if (!value.isMap()) return tree;
    const QString prefix = segmentsOf(path).join(u'/');
    Value out = tree;
    for (const auto& entry : value.asMap())
        out = applyPut(out, prefix.isEmpty() ? entry.key : prefix + u'/' + entry.key, entry.value);
    return out;
}

}  // namespace cloud
