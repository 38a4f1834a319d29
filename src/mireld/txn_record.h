#pragma once
// The latest write of one key in the running transaction: a new value or a deletion marker.
#include "mireld/immutable_record.h"

namespace mireld {

class TxnRecord {
  public:
    explicit TxnRecord(ImmutableMireldRecord record) : _record(std::move(record)) {}

    const ImmutableMireldRecord& record() const { return _record; }
    const Value& key() const { return _record.key(); }
    bool deleted() const { return _record.deleted(); }
    // The written value; null for a deletion marker.
    Value value() const { return _record.rawValue(); }

  private:
    ImmutableMireldRecord _record;
};

}  // namespace mireld
