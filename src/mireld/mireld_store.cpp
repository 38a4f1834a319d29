#include "mireld/mireld_store.h"

#include "mireld/errors.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "mireld/value_check.h"

namespace mireld {
namespace {

const QString kNoLongerActive = QStringLiteral(
    "The transaction is no longer active. Make sure you (a)wait all pending operations in your transaction "
    "block");

}  // namespace

MireldStore::MireldStore(MireldDatabase& database, QString name)
    : _database(database), _name(std::move(name)) {}

const ImmutableMireldRecord* MireldStore::committedRecord(const RecordKey& key) const {
    const auto it = _records.find(key);
    return it == _records.end() ? nullptr : &it->second;
}

const ImmutableMireldRecord* MireldStore::committedRecord(const Value& key) const {
    return committedRecord(RecordKey(key));
}

bool MireldStore::containsKey(const Value& key) const {
    return committedRecord(key) != nullptr;
}

std::shared_ptr<const std::vector<ImmutableMireldRecord>> MireldStore::sharedCurrentRecords() const {
    if (!_current) {
        auto current = std::make_shared<std::vector<ImmutableMireldRecord>>();
        current->reserve(_records.size());
        for (const auto& entry : _records) current->push_back(entry.second);
        _current = std::move(current);
    }
    return _current;
}

bool MireldStore::setRecordInMemory(ImmutableMireldRecord record) {
    RecordKey key(record.key());
    _current.reset();
    if (record.deleted()) return _records.erase(key) > 0;
    // Files are written in key order by compaction, so most loads append at the end: try
    // there first before searching the tree.
    if (_records.empty() || _records.rbegin()->first.compare(key) < 0) {
        _records.emplace_hint(_records.end(), std::move(key), std::move(record));
        return false;
    }
    const auto it = _records.lower_bound(key);
    if (it != _records.end() && it->first.compare(key) == 0) {
        it->second = std::move(record);
        return true;
    }
    _records.emplace_hint(it, std::move(key), std::move(record));
    return false;
}

void MireldStore::checkTransaction(const MireldTransaction* txn) const {
    if (txn && txn != _database.runningTransaction()) throw StateError(kNoLongerActive);
}

const TxnRecord* MireldStore::transactionRecord(const Value& key) const {
    if (_txnRecords.empty()) return nullptr;
    const auto it = _txnIndex.find(RecordKey(key));
    return it == _txnIndex.end() ? nullptr : &_txnRecords[it->second];
}

const ImmutableMireldRecord* MireldStore::rawRead(const Value& key, const MireldTransaction* txn) const {
    checkTransaction(txn);
    if (txn) {
        if (const TxnRecord* written = transactionRecord(key)) return &written->record();
    }
    return committedRecord(key);
}

std::optional<Value> MireldStore::read(const Value& key, const MireldTransaction* txn) const {
    const ImmutableMireldRecord* record = rawRead(key, txn);
    if (!record || record->deleted()) return std::nullopt;
    return record->rawValue();
}

void MireldStore::putTxnRecord(MireldTransaction& txn, const ImmutableMireldRecord& record) {
    checkTransaction(&txn);
    RecordKey key(record.key());
    const auto it = _txnIndex.find(key);
    if (it != _txnIndex.end()) {
        _txnRecords[it->second] = TxnRecord(record);
        return;
    }
    _txnIndex.emplace(std::move(key), _txnRecords.size());
    _txnRecords.emplace_back(record);
}

Value MireldStore::txnPut(MireldTransaction& txn, const Value& value, const Value& key) {
    checkTransaction(&txn);
    if (key.isNull())
        throw ArgumentError(QStringLiteral("Invalid map key in map"), QStringLiteral("key"), key);
    const Value stored = cloneValue(value);
    putTxnRecord(txn, ImmutableMireldRecord(_name, key, stored));
    return stored;
}

std::optional<Value> MireldStore::txnDelete(MireldTransaction& txn, const Value& key) {
    const ImmutableMireldRecord* existing = rawRead(key, &txn);
    if (!existing || existing->deleted()) return std::nullopt;
    putTxnRecord(txn, ImmutableMireldRecord::deletion(_name, key));
    return key;
}

void MireldStore::clearTransactionRecords() {
    _txnRecords.clear();
    _txnIndex.clear();
}

}  // namespace mireld
