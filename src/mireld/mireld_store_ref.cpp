/*
 * Builds record references from a store name and runs store-wide finds, counts and deletes through
 * a client. The client resolves the store and its transaction, and StoreQuery does the scan or the
 * count. remove wraps its deletion in one transaction of the client.
 */
#include "mireld/mireld_store_ref.h"

#include "mireld/database_client.h"
#include "mireld/mireld_finder.h"
#include "mireld/mireld_record_ref.h"
#include "mireld/mireld_record_snapshot.h"
#include "mireld/mireld_store.h"
#include "mireld/store_query.h"

namespace mireld {

MireldRecordRef MireldStoreRef::record(const QString& key) const {
    return MireldRecordRef(*this, Value(key));
}

MireldRecordRef MireldStoreRef::record(const char* utf8Key) const {
    return MireldRecordRef(*this, Value(QString::fromUtf8(utf8Key)));
}

MireldRecordRef MireldStoreRef::record(const Value& key) const {
    return MireldRecordRef(*this, key);
}

std::vector<MireldRecordSnapshot> MireldStoreRef::find(const DatabaseClient& client,
                                                       const std::optional<MireldFinder>& finder) const {
    const MireldStore& store = client.store(*this);
    // A present finder is passed as a pointer into the optional; nullptr lets every record match.
    const std::vector<const ImmutableMireldRecord*> found =
        StoreQuery::findRecords(store, client.transaction(), finder ? &*finder : nullptr);
    std::vector<MireldRecordSnapshot> out;
    out.reserve(found.size());
    // Each snapshot pairs a new reference to this store and the record's key with the record's
    // stored value, kept in the key order StoreQuery returns.
    for (const ImmutableMireldRecord* r : found)
        out.emplace_back(MireldRecordRef(*this, r->key()), r->rawValue());
    return out;
}

qsizetype MireldStoreRef::count(const DatabaseClient& client) const {
    return StoreQuery::count(client.store(*this), client.transaction());
}

qsizetype MireldStoreRef::remove(const DatabaseClient& client,
                                 const std::optional<MireldFinder>& finder) const {
    return client.inTransaction([&](MireldTransaction& txn) {
        // The store is looked up through the transaction by this reference's name, so the deletion
        // markers go into that transaction's overlay.
        return StoreQuery::clear(txn.store(_name), txn, finder ? &*finder : nullptr);
    });
}

QString MireldStoreRef::toString() const {
    return QStringLiteral("Store(") + _name + QLatin1Char(')');
}

}  // namespace mireld
