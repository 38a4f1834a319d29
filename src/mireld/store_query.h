#pragma once
// The scans behind finds, counts and deletes by finder: one pass over the running
// transaction's overlay and the store's committed records in key order. Internal to the engine.
#include "mireld/immutable_record.h"
#include "mireld/internal_only.h"
#include "mireld/value.h"

#include <vector>

namespace mireld {

class MireldFinder;
class MireldStore;
class MireldTransaction;

class StoreQuery {
  public:
    // The records txn (or, when null, the database) sees that match the finder (all when
    // null), in key order. An ended transaction sees the committed records. The pointers stay
    // valid until the store or its overlay next changes.
    static std::vector<const ImmutableMireldRecord*> findRecords(const MireldStore& store,
                                                                 const MireldTransaction* txn,
                                                                 const MireldFinder* finder);
    // The number of records txn (or the database) sees.
    static qsizetype count(const MireldStore& store, const MireldTransaction* txn);
    // Deletes, in the running transaction txn, the records it sees that match the finder (all
    // when null); answers how many were deleted.
    static qsizetype clear(MireldStore& store, MireldTransaction& txn, const MireldFinder* finder);
    // Puts a deletion marker for each key that txn sees a record for; every key is looked up
    // before any marker is put. Answers how many markers were put.
    static qsizetype deleteAll(MireldStore& store, MireldTransaction& txn, const std::vector<Value>& keys);
};

}  // namespace mireld
