#include "mireld/store_query.h"

#include "mireld/mireld_database.h"
#include "mireld/mireld_finder.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"

#include <algorithm>

namespace mireld {

namespace {

// The overlay a read through txn must consult: only the running transaction's.
const std::vector<TxnRecord>* overlayFor(const MireldStore& store, const MireldTransaction* txn) {
    if (!txn || store.database().runningTransaction() != txn)
        return nullptr;
    return store.transactionRecords();
}

}  // namespace

std::vector<const ImmutableMireldRecord*> StoreQuery::findRecords(const MireldStore& store,
                                                                  const MireldTransaction* txn,
                                                                  const MireldFinder* finder) {
    const auto matches = [finder](const ImmutableMireldRecord& r) {
        return !finder || finder->matchesRecord(r.key(), r.rawValue());
    };
    const std::vector<ImmutableMireldRecord>& committed = store.currentRecords();
    std::vector<const ImmutableMireldRecord*> out;
    const std::vector<TxnRecord>* overlay = overlayFor(store, txn);
    if (!overlay) {
        for (const ImmutableMireldRecord& r : committed)
            if (matches(r))
                out.push_back(&r);
        return out;
    }

    // The overlay is in first-write order; in key order it merges with the committed array in
    // one pass, an overlay entry (a write or a deletion marker) hiding the committed record of
    // its key.
    std::vector<const ImmutableMireldRecord*> written;
    written.reserve(overlay->size());
    for (const TxnRecord& t : *overlay)
        written.push_back(&t.record());
    std::sort(written.begin(), written.end(), [](const ImmutableMireldRecord* a, const ImmutableMireldRecord* b) {
        return compareValue(a->key(), b->key()) < 0;
    });
    const auto takeWritten = [&](const ImmutableMireldRecord* w) {
        if (!w->deleted() && matches(*w))
            out.push_back(w);
    };
    auto next = written.begin();
    for (const ImmutableMireldRecord& r : committed) {
        int order = -1;
        while (next != written.end() && (order = compareValue((*next)->key(), r.key())) < 0)
            takeWritten(*next++);
        if (next != written.end() && order == 0) {
            takeWritten(*next++);
            continue;
        }
        if (matches(r))
            out.push_back(&r);
    }
    while (next != written.end())
        takeWritten(*next++);
    return out;
}

qsizetype StoreQuery::count(const MireldStore& store, const MireldTransaction* txn) {
    qsizetype n = store.recordCount();
    if (const std::vector<TxnRecord>* overlay = overlayFor(store, txn)) {
        for (const TxnRecord& t : *overlay) {
            const bool committed = store.containsKey(t.key());
            if (committed && t.deleted())
                --n;
            else if (!committed && !t.deleted())
                ++n;
        }
    }
    return n;
}

qsizetype StoreQuery::clear(MireldStore& store, MireldTransaction& txn, const MireldFinder* finder) {
    store.checkTransaction(&txn);
    // Every record the transaction sees, in key order: the overlay's keys keep their places in
    // it and the committed ones follow, as a delete of the overlay's keys and then of the
    // committed keys would leave them.
    const std::vector<const ImmutableMireldRecord*> found = findRecords(store, &txn, finder);
    std::vector<Value> keys;
    keys.reserve(found.size());
    for (const ImmutableMireldRecord* r : found)
        keys.push_back(r->key());
    return deleteAll(store, txn, keys);
}

qsizetype StoreQuery::deleteAll(MireldStore& store, MireldTransaction& txn, const std::vector<Value>& keys) {
    std::vector<ImmutableMireldRecord> markers;
    markers.reserve(keys.size());
    for (const Value& key : keys) {
        const ImmutableMireldRecord* seen = store.rawRead(key, &txn);
        if (seen && !seen->deleted())
            markers.push_back(ImmutableMireldRecord::deletion(store.name(), key));
    }
    for (const ImmutableMireldRecord& marker : markers)
        store.putTxnRecord(txn, marker);
    return qsizetype(markers.size());
}

}  // namespace mireld
