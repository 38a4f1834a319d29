#include "mireld/immutable_record.h"

#include "mireld/errors.h"
#include "mireld/value_check.h"

#include <atomic>

namespace mireld {

namespace {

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

ImmutableMireldRecord ImmutableMireldRecord::fromDatabaseRowMap(const ValueMap& map) {
    QString store = mainStoreName();
    const Value storeValue = map.value(u"store");
    if (!storeValue.isNull()) {
        if (!storeValue.isText())
            throw TypeError(QStringLiteral("type '") + storeValue.typeName() +
                            QStringLiteral("' is not a subtype of type 'String' of 'store'"));
        store = storeValue.asText();
    }
    Value key = map.value(u"key");
    if (key.isNull()) throw StateError(QStringLiteral("Invalid map key in map"));
    const bool deleted = map.value(u"deleted") == Value(true);
    if (deleted) return deletion(std::move(store), std::move(key));
    Value value = map.value(u"value");
    if (value.isNull()) throw StateError(QStringLiteral("Invalid map value in ") + Value(map).toString());
    return ImmutableMireldRecord(std::move(store), std::move(key), std::move(value), false);
}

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
    m.insert(QStringLiteral("revision"), _revision);
    return Value(m).toString();
}

bool ImmutableMireldRecord::operator==(const ImmutableMireldRecord& other) const {
    return compareValue(_key, other._key) == 0;
}

}  // namespace mireld
