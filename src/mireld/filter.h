#pragma once
// What a finder selects: one field of each record, addressed by a path, compared with a value.
//
// Field paths: "_key" is the record's key, "_value" its whole value; any other text names a
// position inside the value (a map). A text enclosed in backticks is one map key (it may hold
// dots); otherwise the text is split at each "." and the parts are applied in turn: on a map a
// part is a key, on a list "@" means any element and a decimal number an index from 0.
#include "mireld/value.h"

#include <QString>
#include <memory>

namespace mireld {

class Filter;
using FilterPtr = std::shared_ptr<const Filter>;

class Filter {
  public:
    virtual ~Filter() = default;

    // Records whose field equals value: numbers by numerical value (1 equals 1.0), text by its
    // characters, booleans, Timestamp and Blob by equality. A missing field, null, a list or a
    // map never equals, so a filter value of null matches nothing.
    static FilterPtr equals(const QString& field, const Value& value);
    // Exactly the records that equals(field, value) does not match.
    static FilterPtr notEquals(const QString& field, const Value& value);

    // Whether the record of this key and stored value matches.
    virtual bool matchesRecord(const Value& key, const Value& value) const = 0;
    // field + " == " + value, or field + " != " + value
    virtual QString toString() const = 0;
};

}  // namespace mireld
