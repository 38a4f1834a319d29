#include "mireld/mireld_record_ref.h"

#include "mireld/database_client.h"
#include "mireld/errors.h"
#include "mireld/mireld_store.h"
#include "mireld/value_check.h"

#include <cmath>

namespace mireld {

std::optional<Value> MireldRecordRef::get(const DatabaseClient& client) const {
    return client.store(_store).read(_key, client.transaction());
}

Value MireldRecordRef::put(const DatabaseClient& client, const ValueMap& value) const {
    // A null key would be written as a line that names no record and is lost at the next open.
    if (_key.isNull())
        throw ArgumentError(QStringLiteral("a record key cannot be null"), QStringLiteral("key"));
    const Value stored(value);
    // Checked before any transaction is requested, so a refused value costs nothing.
    sanitizeInputValue(_key);
    sanitizeInputValue(stored);
    return client.inTransaction(
        [&](MireldTransaction& txn) { return txn.store(_store.name()).txnPut(txn, stored, _key); });
}

std::optional<Value> MireldRecordRef::remove(const DatabaseClient& client) const {
    return client.inTransaction(
        [&](MireldTransaction& txn) { return txn.store(_store.name()).txnDelete(txn, _key); });
}

QString MireldRecordRef::toString() const {
    return QStringLiteral("Record(") + _store.name() + QStringLiteral(", ") + _key.toString() +
           QLatin1Char(')');
}

bool MireldRecordRef::operator==(const MireldRecordRef& other) const {
    if (!(_store == other._store)) return false;
    // Keys are the same key when they compare equal, so 1 and 1.0 name one record.
    if (_key.isNumber() && other._key.isNumber()) return compareValue(_key, other._key) == 0;
    return _key == other._key;
}

size_t qHash(const MireldRecordRef& ref, size_t seed) {
    using ::qHash;
    const Value& key = ref.key();
    switch (key.type()) {
        case Value::Type::Text:
            return qHash(key.asText(), seed);
        case Value::Type::Int:
            return qHash(key.asInt(), seed);
        case Value::Type::Double: {
            // An integral double hashes as the integer it equals.
            const double d = key.asDouble();
            if (std::trunc(d) == d && d >= -9223372036854775808.0 && d < 9223372036854775808.0)
                return qHash(qint64(d), seed);
            return qHash(d, seed);
        }
        default:
            return qHash(key.toString(), seed);
    }
}

}  // namespace mireld
