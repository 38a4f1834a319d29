#pragma once
// One record as a read found it: its reference and its value at that moment.
#include "mireld/mireld_record_ref.h"
#include "mireld/value.h"

namespace mireld {

class MireldRecordSnapshot {
  public:
    MireldRecordSnapshot(MireldRecordRef ref, Value value) : _ref(std::move(ref)), _value(std::move(value)) {}

    const MireldRecordRef& ref() const { return _ref; }
    const Value& key() const { return _ref.key(); }
    // Shared with the stored record; Value never changes, so the store cannot be changed through it.
    const Value& value() const { return _value; }

    // "Record(" + store + ", " + key + ") " + the value's text
    QString toString() const;

  private:
    MireldRecordRef _ref;
    Value _value;
};

}  // namespace mireld
