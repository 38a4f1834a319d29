#pragma once
// A filter's field path, split once when the filter is made so that a scan only walks it.
#include "mireld/internal_only.h"
#include "mireld/value.h"

#include <QString>
#include <vector>

namespace mireld {

class FieldPath {
  public:
    explicit FieldPath(const QString& field);

    // Whether the value this path reaches in the record satisfies pred. A path through a list
    // with "@" is satisfied when the rest of the path is satisfied from any element. A path
    // that reaches nothing (a missing key, an index out of range, a scalar on the way, a
    // record value that is not a map) is not satisfied.
    template <typename Pred>
    bool test(const Value& key, const Value& value, const Pred& pred) const;

  private:
    enum class Kind { Key, WholeValue, Inside };
    struct Part {
        QString text;
        bool any = false;      // "@": any element of a list
        qsizetype index = -1;  // the part as a list index, -1 when it is not one
    };

    template <typename Pred>
    bool walk(const Value& at, std::size_t part, const Pred& pred) const;

    Kind _kind;
    std::vector<Part> _parts;
};

template <typename Pred>
bool FieldPath::test(const Value& key, const Value& value, const Pred& pred) const {
    switch (_kind) {
        case Kind::Key:
            return pred(key);
        case Kind::WholeValue:
            return pred(value);
        case Kind::Inside:
            return value.isMap() && walk(value, 0, pred);
    }
    return false;
}

template <typename Pred>
bool FieldPath::walk(const Value& at, std::size_t part, const Pred& pred) const {
    if (part == _parts.size()) return pred(at);
    const Part& p = _parts[part];
    switch (at.type()) {
        case Value::Type::Map: {
            const Value* next = at.asMap().find(p.text);
            return next && walk(*next, part + 1, pred);
        }
        case Value::Type::List: {
            const ValueList& list = at.asList();
            if (p.any) {
                for (const Value& element : list)
                    if (walk(element, part + 1, pred)) return true;
                return false;
            }
            return p.index >= 0 && p.index < list.size() && walk(list.at(p.index), part + 1, pred);
        }
        default:
            return false;
    }
}

}  // namespace mireld
