/*
 * Keeps a store's committed records as a sorted base array under a tree of changes, plus a side
 * tree while a compaction holds them frozen; the running transaction's overlay is kept apart.
 * Reads look at the side tree, then the changes, then the base. Commits pass through
 * setRecordInMemory, which keeps the count and drops the cached merged array. An open collects
 * file lines, and finishLoading builds the base with one sort. freeze lends the base and changes
 * out, and thaw folds the side tree back.
 */
#include "mireld/mireld_store.h"

#include "mireld/errors.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "mireld/value_check.h"
#include "platform/huge_pages.h"

#include <algorithm>

namespace mireld {
namespace {

const QString kNoLongerActive = QStringLiteral(
    "The transaction is no longer active. Make sure you (a)wait all pending operations in your transaction "
    "block");

}  // namespace

MireldStore::MireldStore(MireldDatabase& database, QString name)
    : _database(database),
      _name(std::move(name)),
      _base(std::make_shared<const RecordArray>()),
      _changes(std::make_shared<RecordMap>()) {}

// Binary search over the base, which holds one record per key in key order. [lo, hi) is the range
// still possible.
const ImmutableMireldRecord* MireldStore::baseRecord(const RecordKey& key) const {
    const RecordArray& base = *_base;
    std::size_t lo = 0;
    std::size_t hi = base.size();
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        const int c = RecordKey(base[mid].key()).compare(key);
        if (c == 0) return &base[mid];
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return nullptr;
}

const ImmutableMireldRecord* MireldStore::committedRecord(const RecordKey& key) const {
    // The newest layer is asked first. A deletion marker found in any layer hides the older layers
    // and answers nullptr at once.
    if (_frozen && !_side.empty()) {
        const auto it = _side.find(key);
        if (it != _side.end()) return it->second.deleted() ? nullptr : &it->second;
    }
    if (!_changes->empty()) {
        const auto it = _changes->find(key);
        if (it != _changes->end()) return it->second.deleted() ? nullptr : &it->second;
    }
    return baseRecord(key);
}

const ImmutableMireldRecord* MireldStore::committedRecord(const Value& key) const {
    return committedRecord(RecordKey(key));
}

bool MireldStore::containsKey(const Value& key) const {
    return committedRecord(key) != nullptr;
}

namespace {

// An ordered array and a tree of changes over it merged into a new array.
MireldStore::RecordArray mergeChanges(const MireldStore::RecordArray& base,
                                      const MireldStore::RecordMap& changes, std::size_t sizeHint) {
    MireldStore::RecordArray out;
    out.reserve(sizeHint);
    // No-op deleters let forEach borrow base and changes as shared pointers, so nothing is owned
    // or freed here.
    MireldStore::Snapshot{std::shared_ptr<const MireldStore::RecordArray>(&base, [](const auto*) {}),
                          std::shared_ptr<const MireldStore::RecordMap>(&changes, [](const auto*) {})}
        .forEach([&](const ImmutableMireldRecord& r) { out.push_back(r); });
    return out;
}

}  // namespace

std::shared_ptr<const std::vector<ImmutableMireldRecord>> MireldStore::sharedCurrentRecords() const {
    // With no pending changes the base itself is the current array, shared as it is.
    if (_changes->empty() && (!_frozen || _side.empty())) return _base;  // no copy at all
    if (!_current) {
        RecordArray merged = mergeChanges(*_base, *_changes, std::size_t(_count));
        // The side tree is newer than base and changes, so it is merged over their result.
        if (_frozen && !_side.empty()) merged = mergeChanges(merged, _side, std::size_t(_count));
        _current = std::make_shared<const RecordArray>(std::move(merged));
    }
    return _current;
}

bool MireldStore::setRecordInMemory(ImmutableMireldRecord record) {
    RecordKey key(record.key());
    _current.reset();
    // Presence is checked through every layer. Deleting a present key gives -1 + 0 = -1, putting a
    // new key 0 + 1 = +1, and replacing a present key 0. Deleting an absent key returns before the
    // count changes.
    const bool present = committedRecord(key) != nullptr;
    if (record.deleted() && !present) return false;
    _count += (record.deleted() ? -1 : 0) + (present ? 0 : 1);
    // While frozen, base and changes belong to the snapshot, so every change goes to the side
    // tree. That includes deletion markers, which must hide records in the frozen layers.
    if (_frozen) {
        _side.insert_or_assign(std::move(key), std::move(record));
        return present;
    }
    // A tree some holder still reads is never changed under it.
    if (_changes.use_count() > 1) _changes = std::make_shared<RecordMap>(*_changes);
    if (record.deleted() && !baseRecord(key)) {
        _changes->erase(key);  // only ever in the changes: nothing to hide
        return present;
    }
    _changes->insert_or_assign(std::move(key), std::move(record));
    return present;
}

namespace {

// Room for n elements in an empty vector, with huge pages asked for before anything is
// written there: the arrays of a large file's open are tens of megabytes.
template <typename Vector>
void reserveFresh(Vector& v, std::size_t n) {
    v.reserve(n);
    platform::memory::adviseHugePages(v.data(), v.capacity() * sizeof(*v.data()));
}

}  // namespace

void MireldStore::growLoading() {
    RecordArray bigger;
    // Capacity starts at 1024 and then doubles (1024, 2048, ...). The records move into a fresh
    // array, so huge pages are asked for before its memory is touched.
    reserveFresh(bigger, std::max<std::size_t>(1024, _loading.capacity() * 2));
    for (ImmutableMireldRecord& r : _loading) bigger.push_back(std::move(r));
    _loading.swap(bigger);
}

qint64 MireldStore::finishLoading() {
    // The loading buffer is taken whole, and _loading is left empty.
    RecordArray lines = std::move(_loading);
    _loading = RecordArray();
    _current.reset();
    const std::size_t n = lines.size();
    if (n == 0) return 0;
    // Text keys (all this system writes) are compared as their texts, viewed in place once
    // (the records hold them until the base is built).
    std::vector<QStringView> texts;
    bool allText = true;
    // The text comparison is used only when every key is text. A single other key sends every
    // comparison through compareValue.
    for (const ImmutableMireldRecord& r : lines) allText = allText && r.key().isText();
    if (allText) {
        reserveFresh(texts, n);
        for (const ImmutableMireldRecord& r : lines) texts.push_back(r.key().textView());
    }
    auto compare = [&](std::size_t a, std::size_t b) {
        if (allText) {
            const int c = texts[a].compare(texts[b], Qt::CaseSensitive);
            // Normalised to -1, 0 or 1 so that both branches of compare answer alike.
            return c < 0 ? -1 : (c > 0 ? 1 : 0);
        }
        return compareValue(lines[a].key(), lines[b].key());
    };

    // A file as compaction writes it: keys rising, no deletions. Taken as it is.
    bool plain = !lines[0].deleted();
    // Strictly rising keys also rule out duplicates, so each line is its key's only line. The
    // lines then become the base without a copy, and nothing is superseded.
    for (std::size_t i = 1; plain && i < n; ++i) plain = !lines[i].deleted() && compare(i - 1, i) < 0;
    if (plain) {
        _count = qsizetype(n);
        _base = std::make_shared<const RecordArray>(std::move(lines));
        return 0;
    }

    // Otherwise the lines of each key in file order (a stable sort), and each key's run played
    // as the one-by-one loading would: a line finding its key present supersedes a line, and
    // what the last line leaves is the key's record.
    std::vector<std::uint32_t> order;
    reserveFresh(order, n);
    for (std::size_t i = 0; i < n; ++i) order.push_back(std::uint32_t(i));
    // Indices are sorted stably, so lines with equal keys stay in file order and each key's run
    // ends with its last line.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return compare(a, b) < 0; });
    qint64 superseded = 0;
    std::size_t live = 0;
    std::vector<std::uint32_t> keep;
    reserveFresh(keep, n);
    for (std::size_t i = 0; i < n;) {
        std::size_t j = i;
        bool present = false;
        // A run is the sorted indices that share a key; present tracks whether the key exists
        // after each line. Example: put, put, delete of one key. The second put and the delete
        // each find the key present, so superseded is 2, and the key ends absent and is not kept.
        for (; j < n && (j == i || compare(order[j - 1], order[j]) == 0); ++j) {
            if (present) ++superseded;
            present = !lines[order[j]].deleted();
        }
        if (present) {
            // The run's last line becomes the key's record, and only when it is not a deletion.
            keep.push_back(order[j - 1]);
            ++live;
        }
        i = j;
    }
    // The text views are not needed after the sort and are released before the records move into
    // the base.
    texts = {};
    RecordArray base;
    reserveFresh(base, live);
    for (std::uint32_t at : keep) base.push_back(std::move(lines[at]));
    _count = qsizetype(live);
    _base = std::make_shared<const RecordArray>(std::move(base));
    return superseded;
}

MireldStore::Snapshot MireldStore::freeze() {
    // Freezing while already frozen first folds in the earlier side tree, so the new snapshot
    // carries every change so far.
    if (_frozen) thaw();
    _frozen = true;
    return Snapshot{_base, _changes};
}

void MireldStore::thaw() {
    if (!_frozen) return;
    _frozen = false;
    if (_side.empty()) return;
    // Copy on write, as in setRecordInMemory: a compaction may still be reading the old tree.
    if (_changes.use_count() > 1) _changes = std::make_shared<RecordMap>(*_changes);
    for (auto& [key, record] : _side) {
        // Same rule as a direct write: deleting a key the base lacks removes it from the changes
        // instead of storing a marker.
        if (record.deleted() && !baseRecord(key))
            _changes->erase(key);
        else
            _changes->insert_or_assign(key, std::move(record));
    }
    _side.clear();
    _current.reset();
}

void MireldStore::checkTransaction(const MireldTransaction* txn) const {
    // A null txn is a read by the database itself and always passes. A transaction that has ended
    // no longer matches the running one.
    if (txn && txn != _database.runningTransaction()) throw StateError(kNoLongerActive);
}

const TxnRecord* MireldStore::transactionRecord(const Value& key) const {
    // When the overlay is empty, the index lookup is skipped.
    if (_txnRecords.empty()) return nullptr;
    const auto it = _txnIndex.find(RecordKey(key));
    return it == _txnIndex.end() ? nullptr : &_txnRecords[it->second];
}

const ImmutableMireldRecord* MireldStore::rawRead(const Value& key, const MireldTransaction* txn) const {
    checkTransaction(txn);
    if (txn) {
        // The overlay's write wins even when it is a deletion marker, which read() then answers as
        // none.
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
        // A repeated write to a key replaces the record in its existing slot, so the key keeps its
        // first-write position.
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
    // The read goes through the transaction, so a key written earlier in it counts as present and
    // a key it deleted counts as absent.
    const ImmutableMireldRecord* existing = rawRead(key, &txn);
    if (!existing || existing->deleted()) return std::nullopt;
    putTxnRecord(txn, ImmutableMireldRecord::deletion(_name, key));
    return key;
}

void MireldStore::clearTransactionRecords() {
    // Both are cleared together so that no index in _txnIndex points past the end of _txnRecords.
    _txnRecords.clear();
    _txnIndex.clear();
}

}  // namespace mireld
