#pragma once
// The store helpers: the only way the services read and write records. The client is a
// database or one of its running transactions (inside a transaction every helper sees and
// joins it); every store has text keys and map values. Database errors reach the caller
// unchanged.
#include "mireld/database_client.h"
#include "mireld/mireld_finder.h"
#include "mireld/mireld_store_ref.h"
#include "mireld/value.h"

#include <QList>
#include <QString>
#include <optional>

namespace data {

// The reference of a store (no input or output).
mireld::MireldStoreRef st(const QString& name);

// Every record of the store that matches the finder (all when none), in key order; each is
// the caller's own map.
QList<mireld::ValueMap> dbAll(const mireld::DatabaseClient& client, const mireld::MireldStoreRef& store,
                              const std::optional<mireld::MireldFinder>& finder = std::nullopt);
// The record, or nothing when it does not exist.
std::optional<mireld::ValueMap> dbGet(const mireld::DatabaseClient& client,
                                      const mireld::MireldStoreRef& store, const QString& key);
// Stores map as the record's whole value; a value the engine cannot store fails before any
// transaction starts.
void dbPut(const mireld::DatabaseClient& client, const mireld::MireldStoreRef& store, const QString& key,
           const mireld::ValueMap& map);
// Deletes the record; nothing happens when it does not exist.
void dbDel(const mireld::DatabaseClient& client, const mireld::MireldStoreRef& store, const QString& key);
// The number of records of the store.
qsizetype dbCount(const mireld::DatabaseClient& client, const mireld::MireldStoreRef& store);

}  // namespace data
