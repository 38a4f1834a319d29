#include "data/db_helpers.h"

#include "mireld/immutable_record.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "mireld/record_key.h"
#include "mireld/value_check.h"

#include <map>
#include <vector>

namespace data {

using mireld::MireldDatabase;
using mireld::MireldStore;
using mireld::MireldTransaction;
using mireld::Value;
using mireld::ValueMap;

namespace {

// The records the client sees, in key order: the committed ones, overlaid by the running
// transaction's own writes when the client is that transaction.
std::vector<std::pair<Value, Value>> visible(MireldStore& store, const MireldTransaction* txn)
{
    std::vector<std::pair<Value, Value>> out;
    const bool running = txn != nullptr && store.database().runningTransaction() == txn;
    const auto* overlay = running ? store.transactionRecords() : nullptr;
    if (overlay == nullptr) {
        const auto& records = store.currentRecords();
        out.reserve(records.size());
        for (const auto& r : records)
            out.emplace_back(r.key(), r.rawValue());
        return out;
    }
    std::map<mireld::RecordKey, Value, mireld::RecordKeyLess> merged;
    for (const auto& r : store.currentRecords())
        merged.emplace(mireld::RecordKey(r.key()), r.rawValue());
    for (const mireld::TxnRecord& t : *overlay) {
        if (t.deleted())
            merged.erase(mireld::RecordKey(t.key()));
        else
            merged.insert_or_assign(mireld::RecordKey(t.key()), t.value());
    }
    out.reserve(merged.size());
    for (const auto& [key, value] : merged)
        out.emplace_back(key.value(), value);
    return out;
}

QList<ValueMap> all(MireldStore& store, const MireldTransaction* txn, const RecordPredicate& finder)
{
    QList<ValueMap> out;
    for (const auto& [key, value] : visible(store, txn)) {
        const ValueMap& map = value.asMap();
        if (!finder || finder(map))
            out.append(map);
    }
    return out;
}

std::optional<ValueMap> get(MireldStore& store, const MireldTransaction* txn, const QString& key)
{
    const std::optional<Value> v = store.read(Value(key), txn);
    if (!v)
        return std::nullopt;
    return v->asMap();
}

}  // namespace

QList<ValueMap> dbAll(MireldDatabase& client, const QString& store, const RecordPredicate& finder)
{
    return all(client.store(store), nullptr, finder);
}

QList<ValueMap> dbAll(MireldTransaction& client, const QString& store, const RecordPredicate& finder)
{
    return all(client.store(store), &client, finder);
}

std::optional<ValueMap> dbGet(MireldDatabase& client, const QString& store, const QString& key)
{
    return get(client.store(store), nullptr, key);
}

std::optional<ValueMap> dbGet(MireldTransaction& client, const QString& store, const QString& key)
{
    MireldStore& s = client.store(store);
    s.checkTransaction(&client);
    return get(s, &client, key);
}

void dbPut(MireldDatabase& client, const QString& store, const QString& key, const ValueMap& map)
{
    mireld::sanitizeInputValue(map);
    client.transaction([&](MireldTransaction& txn) { dbPut(txn, store, key, map); });
}

void dbPut(MireldTransaction& client, const QString& store, const QString& key, const ValueMap& map)
{
    mireld::sanitizeInputValue(map);
    MireldStore& s = client.store(store);
    s.checkTransaction(&client);
    s.txnPut(client, map, Value(key));
}

void dbDel(MireldDatabase& client, const QString& store, const QString& key)
{
    client.transaction([&](MireldTransaction& txn) { dbDel(txn, store, key); });
}

void dbDel(MireldTransaction& client, const QString& store, const QString& key)
{
    MireldStore& s = client.store(store);
    s.checkTransaction(&client);
    s.txnDelete(client, Value(key));
}

qsizetype dbCount(MireldDatabase& client, const QString& store)
{
    return client.store(store).recordCount();
}

qsizetype dbCount(MireldTransaction& client, const QString& store)
{
    return qsizetype(visible(client.store(store), &client).size());
}

void dbClear(MireldTransaction& client, const QString& store, const RecordPredicate& finder)
{
    MireldStore& s = client.store(store);
    s.checkTransaction(&client);
    // Keys first, then the deletions, so the scan never walks what it is changing.
    std::vector<Value> keys;
    for (const auto& [key, value] : visible(s, &client))
        if (!finder || finder(value.asMap()))
            keys.push_back(key);
    for (const Value& key : keys)
        s.txnDelete(client, key);
}

}  // namespace data
