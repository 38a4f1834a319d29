#pragma once
// One named store of a database: its committed records in key order, and the overlay of the
// running transaction's writes to it.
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
    qsizetype recordCount() const { return qsizetype(_records.size()); }
    // The committed records in key order. Built on first use after a change and kept until the
    // next one, so repeated scans between commits do not walk the tree.
    const std::vector<ImmutableMireldRecord>& currentRecords() const { return *sharedCurrentRecords(); }
    // The same array, shared: a holder keeps it as it is while later commits build new ones.
    // What a background compaction writes from.
    std::shared_ptr<const std::vector<ImmutableMireldRecord>> sharedCurrentRecords() const;
    // The committed records as the ordered tree itself (for a walk that needs no array).
    const RecordMap& committedMap() const { return _records; }

    // Applies one committed or loaded record: a deletion marker removes its key, anything else
    // takes the key's place. Answers whether the key was present before.
    bool setRecordInMemory(ImmutableMireldRecord record);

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
    RecordMap _records;
    // Null until built after a change.
    mutable std::shared_ptr<const std::vector<ImmutableMireldRecord>> _current;
    std::vector<TxnRecord> _txnRecords;
    std::map<RecordKey, std::size_t, RecordKeyLess> _txnIndex;
};

}  // namespace mireld
