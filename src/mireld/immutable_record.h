#pragma once
// One version of one record: never changed once made; a write makes a new one.
#include "mireld/value.h"

namespace mireld {

class ImmutableMireldRecord {
  public:
    // The store of record lines that name none.
    static const QString& mainStoreName();

    // A live record; `value` must not be null.
    ImmutableMireldRecord(QString storeName, Value key, Value value);
    // A deletion marker: the key no longer exists.
    static ImmutableMireldRecord deletion(QString storeName, Value key);
    // From the decoded map of a record line. Throws StateError ("Invalid map key in map",
    // "Invalid map value in ...") and TypeError for a "store" that is not text.
    static ImmutableMireldRecord fromDatabaseRowMap(const ValueMap& map);
    // The same from the line's members (null where the line has none), with the same checks;
    // the errors' texts do not show the line.
    static ImmutableMireldRecord fromLineMembers(Value key, const Value& store, const Value& deleted,
                                                 Value value);

    const QString& storeName() const { return _store; }
    const Value& key() const { return _key; }
    // The stored value; null for a deletion marker.
    const Value& rawValue() const { return _value; }
    bool deleted() const { return _deleted; }
    // From one process-wide counter, one step per record made; diagnostics only.
    qint64 revision() const { return _revision; }

    // The record line's map: "key", "deleted" (deletions only), "store" (unless the main
    // store), "value" (live records only).
    ValueMap toDatabaseRowMap() const;
    // The line's map followed by a "revision" entry.
    QString toString() const;

    // Records are the same record when their keys are equal.
    bool operator==(const ImmutableMireldRecord& other) const;

  private:
    ImmutableMireldRecord(QString storeName, Value key, Value value, bool deleted);

    QString _store;
    Value _key;
    Value _value;
    qint64 _revision;
    bool _deleted;
};

}  // namespace mireld
