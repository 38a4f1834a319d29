#pragma once
// A reference to a named store: a plain value that reads or writes nothing until one of its
// operations is given a client (the database or one of its running transactions).
#include "mireld/mireld_finder.h"
#include "mireld/value.h"

#include <QHashFunctions>
#include <QString>
#include <optional>
#include <vector>

namespace mireld {

class DatabaseClient;
class MireldRecordRef;
class MireldRecordSnapshot;

class MireldStoreRef {
  public:
    explicit MireldStoreRef(QString name) : _name(std::move(name)) {}

    const QString& name() const { return _name; }

    // The reference of one record of this store.
    MireldRecordRef record(const QString& key) const;
    MireldRecordRef record(const char* utf8Key) const;
    MireldRecordRef record(const Value& key) const;

    // The records the client sees (a transaction sees its own writes) that match the finder's
    // filter, every record when no finder is given; always in key order.
    std::vector<MireldRecordSnapshot> find(const DatabaseClient& client,
                                           const std::optional<MireldFinder>& finder = std::nullopt) const;
    // The number of records the client sees.
    qsizetype count(const DatabaseClient& client) const;
    // Deletes the records the client sees that match the finder (all of them when none is
    // given), in one transaction of the client; answers how many were deleted.
    qsizetype remove(const DatabaseClient& client,
                     const std::optional<MireldFinder>& finder = std::nullopt) const;

    // "Store(" + name + ")"
    QString toString() const;

    bool operator==(const MireldStoreRef& other) const { return _name == other._name; }

  private:
    QString _name;
};

inline size_t qHash(const MireldStoreRef& ref, size_t seed = 0) {
    return qHash(ref.name(), seed);
}

}  // namespace mireld
