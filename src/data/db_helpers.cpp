/*
 * Implements the store helpers as thin forwards to the engine: st names a store through the
 * string-map store factory, and each other helper builds a store or record reference from it and
 * runs one read, write, delete or count on the client passed in, so a transaction given as client
 * carries the call.
 */
#include "data/db_helpers.h"

#include "mireld/mireld_record_ref.h"
#include "mireld/mireld_record_snapshot.h"
#include "mireld/string_map_store_factory.h"

namespace data {

using mireld::DatabaseClient;
using mireld::MireldStoreRef;
using mireld::ValueMap;

MireldStoreRef st(const QString& name) {
    return mireld::stringMapStoreFactory.store(name);
}

QList<ValueMap> dbAll(const DatabaseClient& client, const MireldStoreRef& store,
                      const std::optional<mireld::MireldFinder>& finder) {
    const auto snapshots = store.find(client, finder);
    QList<ValueMap> out;
    // Sized to the snapshot count once, so the appends below never reallocate.
    out.reserve(qsizetype(snapshots.size()));
    for (const auto& s : snapshots) out.append(s.value().asMap());
    return out;
}

std::optional<ValueMap> dbGet(const DatabaseClient& client, const MireldStoreRef& store, const QString& key) {
    const auto value = store.record(key).get(client);
    // A missing record answers nullopt rather than an empty map, so callers can tell absent from
    // empty.
    if (!value) return std::nullopt;
    return value->asMap();
}

void dbPut(const DatabaseClient& client, const MireldStoreRef& store, const QString& key,
           const ValueMap& map) {
    store.record(key).put(client, map);
}

void dbDel(const DatabaseClient& client, const MireldStoreRef& store, const QString& key) {
    store.record(key).remove(client);
}

qsizetype dbCount(const DatabaseClient& client, const MireldStoreRef& store) {
    return store.count(client);
}

}  // namespace data
