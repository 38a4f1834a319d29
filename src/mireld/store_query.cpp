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
    if (!txn || store.database().runningTransaction() != txn) return nullptr;
    return store.transactionRecords();
}

// The first index at or after `from` whose key is not before `key`, in records in key order:
// steps of 1, 2, 4... from `from`, then a binary search in the last step.
std::size_t seek(const std::vector<ImmutableMireldRecord>& records, std::size_t from, const Value& key) {
    std::size_t lo = from;
    std::size_t hi = from;
    std::size_t step = 1;
    while (hi < records.size() && compareValue(records[hi].key(), key) < 0) {
        lo = hi + 1;
        hi += step;
        step *= 2;
    }
    hi = std::min(hi, records.size());
    const auto before = [](const ImmutableMireldRecord& r, const Value& k) {
        return compareValue(r.key(), k) < 0;
    };
    return std::size_t(
        std::lower_bound(records.begin() + qsizetype(lo), records.begin() + qsizetype(hi), key, before) -
        records.begin());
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
            if (matches(r)) out.push_back(&r);
        return out;
    }

    // The overlay is in first-write order; sorted by key it merges with the committed array in
    // one pass, an overlay entry (a write or a deletion marker) hiding the committed record of
    // its key. Each entry's place is found by galloping from the previous one, so the few
    // writes of a usual transaction cost a few comparisons, not one per committed record.
    std::vector<const ImmutableMireldRecord*> written;
    written.reserve(overlay->size());
    for (const TxnRecord& t : *overlay) written.push_back(&t.record());
    std::sort(written.begin(), written.end(),
              [](const ImmutableMireldRecord* a, const ImmutableMireldRecord* b) {
                  return compareValue(a->key(), b->key()) < 0;
              });
    std::size_t i = 0;
    for (const ImmutableMireldRecord* w : written) {
        const std::size_t at = seek(committed, i, w->key());
        for (; i < at; ++i)
            if (matches(committed[i])) out.push_back(&committed[i]);
        if (!w->deleted() && matches(*w)) out.push_back(w);
        if (at < committed.size() && compareValue(committed[at].key(), w->key()) == 0) i = at + 1;
    }
    for (; i < committed.size(); ++i)
        if (matches(committed[i])) out.push_back(&committed[i]);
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
    for (const ImmutableMireldRecord* r : found) keys.push_back(r->key());
    return deleteAll(store, txn, keys);
}

qsizetype StoreQuery::deleteAll(MireldStore& store, MireldTransaction& txn, const std::vector<Value>& keys) {
    std::vector<ImmutableMireldRecord> markers;
    markers.reserve(keys.size());
    for (const Value& key : keys) {
        const ImmutableMireldRecord* seen = store.rawRead(key, &txn);
        if (seen && !seen->deleted()) markers.push_back(ImmutableMireldRecord::deletion(store.name(), key));
    }
    for (const ImmutableMireldRecord& marker : markers) store.putTxnRecord(txn, marker);
    return qsizetype(markers.size());
}

}  // namespace mireld
