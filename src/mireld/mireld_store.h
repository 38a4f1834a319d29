#pragma once
// One named store of a database: its committed records in key order, and the overlay of the
// running transaction's writes to it.
//
// The committed records are held in layers. The base is one flat array in key order, built
// once when the file is read (a record costs its own bytes, not a tree node). Changes since
// then live in a small tree of records and deletion markers, consulted first. A background
// compaction can hold both as they are: while the store is frozen (from the compaction's
// start until its end) they are left untouched and later changes go to a side tree that reads
// consult before the others; thawing folds it in. So the snapshot a compaction writes from
// costs two reference counts, whatever the store's size.
#include "mireld/immutable_record.h"
#include "mireld/record_key.h"
#include "mireld/txn_record.h"
#include "mireld/value.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace mireld {

class MireldDatabase;
class MireldTransaction;

class MireldStore {
  public:
    using RecordMap = std::map<RecordKey, ImmutableMireldRecord, RecordKeyLess>;
    using RecordArray = std::vector<ImmutableMireldRecord>;

    // The committed records at one moment, as freeze() hands them out: the base array and the
    // tree of changes over it (records and deletion markers), neither of which changes after.
    struct Snapshot {
        std::shared_ptr<const RecordArray> base;
        std::shared_ptr<const RecordMap> changes;
        // Calls f(record) for each live record in key order.
        template <typename F>
        void forEach(F&& f) const;
    };

    MireldStore(MireldDatabase& database, QString name);
    MireldStore(const MireldStore&) = delete;
    MireldStore& operator=(const MireldStore&) = delete;

    MireldDatabase& database() const { return _database; }
    const QString& name() const { return _name; }
    QString toString() const { return _name; }

    // --- Committed records (what every reader given the database sees) ---

    // The committed record of a key, or nullptr. The pointer stays valid until the next commit.
    const ImmutableMireldRecord* committedRecord(const Value& key) const;
    const ImmutableMireldRecord* committedRecord(const RecordKey& key) const;
    bool containsKey(const Value& key) const;
    qsizetype recordCount() const { return _count; }
    // The committed records in key order. Built on first use after a change and kept until the
    // next one, so repeated scans between commits do not walk the tree.
    const std::vector<ImmutableMireldRecord>& currentRecords() const { return *sharedCurrentRecords(); }
    // The same array, shared: a holder keeps it as it is while later commits build new ones.
    // What a background compaction writes from.
    std::shared_ptr<const std::vector<ImmutableMireldRecord>> sharedCurrentRecords() const;

    // Applies one committed record: a deletion marker removes its key, anything else takes the
    // key's place. Answers whether the key was present before.
    bool setRecordInMemory(ImmutableMireldRecord record);

    // --- Loading a file ---

    // Takes one record line of the file, in file order; nothing is visible before
    // finishLoading(). Only on a store with no committed records.
    void loadRecord(ImmutableMireldRecord record) {
        if (_loading.size() == _loading.capacity()) growLoading();
        _loading.push_back(std::move(record));
    }
    // Builds the base array from the loaded lines exactly as applying them one by one in file
    // order would leave the store (the last line of a key wins, a deletion removes its key).
    // Answers how many lines found their key present (the superseded lines).
    qint64 finishLoading();

    // --- Snapshots for compaction ---

    // The committed records as they are now, shared: later changes leave them alone until
    // thaw(). Costs two reference counts.
    Snapshot freeze();
    // Folds the changes made since freeze() into the tree of changes. Call when nothing reads
    // the snapshot any more (the compaction has ended); if something still holds it, the tree
    // is copied first so the holder keeps what it was given.
    void thaw();
    bool frozen() const { return _frozen; }

    // --- The running transaction's overlay ---

    // Passes when txn is null or the running transaction; otherwise the state error for a
    // transaction that has ended.
    void checkTransaction(const MireldTransaction* txn) const;
    // What txn (or, when null, the database) sees for a key: the overlay's write, possibly a
    // deletion marker, else the committed record; nullptr when there is neither.
    const ImmutableMireldRecord* rawRead(const Value& key, const MireldTransaction* txn) const;
    // rawRead with a deletion marker read as none.
    std::optional<Value> read(const Value& key, const MireldTransaction* txn) const;
    // Stores a copy of value under key in the overlay; answers the stored value.
    Value txnPut(MireldTransaction& txn, const Value& value, const Value& key);
    // Puts a deletion marker for key when txn sees a record there; answers the key, or none
    // when there was nothing to delete (then nothing is written).
    std::optional<Value> txnDelete(MireldTransaction& txn, const Value& key);
    // Puts a prepared record (a value or a deletion marker) into the overlay, replacing an
    // earlier write of its key in this transaction and keeping the key's first-write position.
    void putTxnRecord(MireldTransaction& txn, const ImmutableMireldRecord& record);

    // The overlay in first-write order; nullptr while the running transaction has not written
    // to this store.
    const std::vector<TxnRecord>* transactionRecords() const {
        return _txnRecords.empty() ? nullptr : &_txnRecords;
    }
    // The overlay's write of a key, or nullptr.
    const TxnRecord* transactionRecord(const Value& key) const;

    // Drops the overlay (the database calls this when a transaction ends).
    void clearTransactionRecords();

  private:
    MireldDatabase& _database;
    QString _name;
    // The base's record of a key, or nullptr.
    const ImmutableMireldRecord* baseRecord(const RecordKey& key) const;
    // Doubles the room for loaded lines, asking for huge pages before they are touched.
    void growLoading();

    // Never null. The base: live records, one per key, in key order.
    std::shared_ptr<const RecordArray> _base;
    // Never null. Changes since the base was built; a deletion marker for a key of the base
    // taken away. Shared with a compaction while frozen.
    std::shared_ptr<RecordMap> _changes;
    // While frozen: the changes since freeze().
    RecordMap _side;
    bool _frozen = false;
    qsizetype _count = 0;
    // Lines read from the file, until finishLoading().
    RecordArray _loading;
    // Null until built after a change.
    mutable std::shared_ptr<const std::vector<ImmutableMireldRecord>> _current;
    std::vector<TxnRecord> _txnRecords;
    std::map<RecordKey, std::size_t, RecordKeyLess> _txnIndex;
};

// Base and changes merged in one ordered pass: a change takes the place of the base's record
// of its key, and a deletion marker hides it.
template <typename F>
void MireldStore::Snapshot::forEach(F&& f) const {
    auto a = base->begin();
    const auto aEnd = base->end();
    auto b = changes->begin();
    const auto bEnd = changes->end();
    while (b != bEnd) {
        const RecordKey& changed = b->first;
        while (a != aEnd && RecordKey(a->key()).compare(changed) < 0) f(*a++);
        if (a != aEnd && RecordKey(a->key()).compare(changed) == 0) ++a;
        if (!b->second.deleted()) f(b->second);
        ++b;
    }
    while (a != aEnd) f(*a++);
}

}  // namespace mireld
