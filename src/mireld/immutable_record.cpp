/*
 * Makes and writes out record versions. Every record gets a revision from one process-wide atomic
 * counter. Both ways of reading a record line go through one checker: it settles the store,
 * refuses a null key, and picks a deletion marker or a live record. toDatabaseRowMap builds the
 * line's map back, leaving out the default store and whichever of "deleted" and "value" does not
 * apply. Equality looks only at keys.
 */
#include "mireld/immutable_record.h"

#include "mireld/errors.h"
#include "mireld/value_check.h"

#include <atomic>

namespace mireld {

namespace {

// Starts at 0, and fetch_add answers the old value, so the first record made gets revision 1.
// Relaxed order still gives each record its own number, but it orders nothing else.
std::atomic<qint64> g_revisions{0};

}  // namespace

const QString& ImmutableMireldRecord::mainStoreName() {
    static const QString name = QStringLiteral("_main");
    return name;
}

ImmutableMireldRecord::ImmutableMireldRecord(QString storeName, Value key, Value value, bool deleted)
    : _store(std::move(storeName)),
      _key(std::move(key)),
      _value(std::move(value)),
      _revision(g_revisions.fetch_add(1, std::memory_order_relaxed) + 1),
      _deleted(deleted) {}

ImmutableMireldRecord::ImmutableMireldRecord(QString storeName, Value key, Value value)
    : ImmutableMireldRecord(std::move(storeName), std::move(key), std::move(value), false) {}

ImmutableMireldRecord ImmutableMireldRecord::deletion(QString storeName, Value key) {
    return ImmutableMireldRecord(std::move(storeName), std::move(key), Value(), true);
}

namespace {

template <typename Describe>
ImmutableMireldRecord fromMembers(Value key, const Value& storeValue, const Value& deletedValue, Value value,
                                  Describe&& describe) {
    // A null or absent "store" means the main store. A store that is not text throws TypeError
    // before the key is even checked.
    QString store = ImmutableMireldRecord::mainStoreName();
    if (!storeValue.isNull()) {
        if (!storeValue.isText())
            throw TypeError(QStringLiteral("type '") + storeValue.typeName() +
                            QStringLiteral("' is not a subtype of type 'String' of 'store'"));
        store = storeValue.asText();
    }
    // The key is checked before "deleted", so a deletion line with a null key fails too. Only a
    // "deleted" equal to true makes a deletion; any other value, such as false, falls through and
    // then needs a non-null value.
    if (key.isNull()) throw StateError(QStringLiteral("Invalid map key in map"));
    if (deletedValue == Value(true)) return ImmutableMireldRecord::deletion(std::move(store), std::move(key));
    // describe() runs only on this failing path, so the whole map is turned into text only when
    // the error is thrown.
    if (value.isNull()) throw StateError(QStringLiteral("Invalid map value in ") + describe());
    return ImmutableMireldRecord(std::move(store), std::move(key), std::move(value));
}

}  // namespace

ImmutableMireldRecord ImmutableMireldRecord::fromDatabaseRowMap(const ValueMap& map) {
    // The lambda holds the map by reference and runs only to build the error's text.
    return fromMembers(map.value(u"key"), map.value(u"store"), map.value(u"deleted"), map.value(u"value"),
                       [&] { return Value(map).toString(); });
}

ImmutableMireldRecord ImmutableMireldRecord::fromLineMembers(Value key, const Value& store,
                                                             const Value& deleted, Value value) {
    return fromMembers(std::move(key), store, deleted, std::move(value),
                       [] { return QStringLiteral("a line"); });
}

// Three entries at most, because "deleted" and "value" never both appear. For example, a live
// record in store "s" gives {key, store, value}, and a deletion in the main store gives {key,
// deleted}.
ValueMap ImmutableMireldRecord::toDatabaseRowMap() const {
    ValueMap m;
    m.reserve(3);
    m.insert(QStringLiteral("key"), _key);
    if (_deleted) m.insert(QStringLiteral("deleted"), true);
    if (_store != mainStoreName()) m.insert(QStringLiteral("store"), _store);
    if (!_deleted) m.insert(QStringLiteral("value"), _value);
    return m;
}

QString ImmutableMireldRecord::toString() const {
    ValueMap m = toDatabaseRowMap();
    // Added after the line's map is built, so the revision never reaches a stored line.
    m.insert(QStringLiteral("revision"), _revision);
    return Value(m).toString();
}

// Store, value and the deleted flag are ignored, so a deletion marker equals the live record with
// the same key.
bool ImmutableMireldRecord::operator==(const ImmutableMireldRecord& other) const {
    return compareValue(_key, other._key) == 0;
}

}  // namespace mireld
