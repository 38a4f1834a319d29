#pragma once
// A reference to one record: its store and its key. Reads or writes nothing until one of its
// operations is given a client (the database or one of its running transactions).
#include "mireld/mireld_store_ref.h"
#include "mireld/value.h"

#include <QString>
#include <optional>

namespace mireld {

class DatabaseClient;

class MireldRecordRef {
  public:
    MireldRecordRef(MireldStoreRef store, Value key) : _store(std::move(store)), _key(std::move(key)) {}

    const MireldStoreRef& store() const { return _store; }
    const Value& key() const { return _key; }

    // The value as the client sees it, or none when there is no such record.
    std::optional<Value> get(const DatabaseClient& client) const;
    // Replaces the whole value of the record (nothing is merged) in a transaction of the client
    // and answers the stored value. The value is checked before any transaction is requested:
    // an unsupported value throws ArgumentError and nothing is written.
    Value put(const DatabaseClient& client, const ValueMap& value) const;
    // Deletes the record in a transaction of the client; answers its key, or none when there
    // was no such record (then nothing is written).
    std::optional<Value> remove(const DatabaseClient& client) const;

    // "Record(" + store name + ", " + key + ")"
    QString toString() const;

    bool operator==(const MireldRecordRef& other) const;

  private:
    MireldStoreRef _store;
    Value _key;
};

size_t qHash(const MireldRecordRef& ref, size_t seed = 0);

}  // namespace mireld
