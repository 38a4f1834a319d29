#include "loopback_tree.h"

#include <QHash>
#include <memory>
#include <vector>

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

// A map on the written paths while one request's writes go in: its keys found through an
// index, a removed entry left as a gap, stored again once the last write is in.
class DraftMap {
  public:
    explicit DraftMap(const Value& node) {
        if (!node.isMap()) return;
        const ValueMap& map = node.asMap();
        _slots.reserve(map.size());
        _index.reserve(map.size());
        for (const auto& e : map) {
            _index.insert(e.key, qsizetype(_slots.size()));
            _slots.push_back(Slot{e.key, e.value, nullptr});
        }
        _live = map.size();
    }

    // Puts kept (as stored) at path[at] and below; answers whether the map still holds anything.
    bool write(const QStringList& path, qsizetype at, const Value& kept) {
        const QString& key = path[at];
        const bool here = at + 1 == path.size();
        const auto found = _index.constFind(key);
        if (found == _index.cend()) {
            Slot slot{key, here ? kept : Value(), nullptr};
            if (!here) {
                slot.draft = std::make_unique<DraftMap>(Value());
                if (!slot.draft->write(path, at + 1, kept)) return _live > 0;
            } else if (kept.isNull()) {
                return _live > 0;
            }
            _index.insert(key, qsizetype(_slots.size()));
            _slots.push_back(std::move(slot));
            ++_live;
            return true;
        }
        Slot& slot = _slots[*found];
        bool holds = false;
        if (here) {
            slot.value = kept;
            slot.draft.reset();
            holds = !kept.isNull();
        } else {
            // A scalar in the way is replaced by a map, as the service does.
            if (!slot.draft) slot.draft = std::make_unique<DraftMap>(slot.value);
            slot.value = Value();
            holds = slot.draft->write(path, at + 1, kept);
        }
        if (!holds) {
            // Its place is lost: written again later, it goes last.
            _index.erase(found);
            slot.value = Value();
            slot.draft.reset();
            --_live;
        }
        return _live > 0;
    }

    // The map as stored; null when nothing is left.
    Value stored() const {
        if (_live == 0) return {};
        ValueMap out;
        out.reserve(_live);
        for (const Slot& s : _slots) {
            const Value kept = s.draft ? s.draft->stored() : s.value;
            if (!kept.isNull()) out.appendNew(s.key, kept);
        }
        return out;
    }

  private:
    // A live entry has a value or a draft; a removed one has neither.
    struct Slot {
        QString key;
        Value value;
        std::unique_ptr<DraftMap> draft;
    };
    std::vector<Slot> _slots;
    QHash<QString, qsizetype> _index;
    qsizetype _live = 0;
};

}  // namespace

Value withNodes(const Value& tree, const QList<QStringList>& paths, const QList<Value>& written) {
    // The tree is the one child of a parent of its own, so that a write at the root is a write
    // like any other.
    DraftMap top(tree.isNull() ? Value() : Value(ValueMap{{QString(), tree}}));
    for (qsizetype i = 0; i < paths.size(); ++i) top.write(QStringList{QString()} + paths[i], 0, stored(written[i]));
    return nodeAt(top.stored(), {QString()});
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
