#pragma once
// The store helpers: the only way the services read and write records. A client is a database
// or one of its running transactions; inside a transaction every helper sees (and joins) it.
// Every store has text keys and map values. Database errors reach the caller unchanged.
#include "mireld/value.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace mireld {
class MireldDatabase;
class MireldTransaction;
}  // namespace mireld

namespace data {

using RecordPredicate = std::function<bool(const mireld::ValueMap&)>;

// Every record of the store that passes the predicate (all when none), in key order.
QList<mireld::ValueMap> dbAll(mireld::MireldDatabase& client, const QString& store, const RecordPredicate& finder = {});
QList<mireld::ValueMap> dbAll(mireld::MireldTransaction& client, const QString& store, const RecordPredicate& finder = {});

// The record, or nothing when it does not exist.
std::optional<mireld::ValueMap> dbGet(mireld::MireldDatabase& client, const QString& store, const QString& key);
std::optional<mireld::ValueMap> dbGet(mireld::MireldTransaction& client, const QString& store, const QString& key);

// Stores map as the record's whole value. A value the engine cannot store fails before any
// transaction starts.
void dbPut(mireld::MireldDatabase& client, const QString& store, const QString& key, const mireld::ValueMap& map);
void dbPut(mireld::MireldTransaction& client, const QString& store, const QString& key, const mireld::ValueMap& map);

// Deletes the record; nothing happens when it does not exist.
void dbDel(mireld::MireldDatabase& client, const QString& store, const QString& key);
void dbDel(mireld::MireldTransaction& client, const QString& store, const QString& key);

// The number of records of the store.
qsizetype dbCount(mireld::MireldDatabase& client, const QString& store);
qsizetype dbCount(mireld::MireldTransaction& client, const QString& store);

// Deletes every record of the store that passes the predicate (all when none).
void dbClear(mireld::MireldTransaction& client, const QString& store, const RecordPredicate& finder = {});

}  // namespace data
