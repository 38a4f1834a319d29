#include "mireld/record_key.h"

namespace mireld {

RecordKey::RecordKey(const Value& value) {
    if (value.isText())
        _key = value.asText();
    else
        _key = value;
}

Value RecordKey::value() const {
    if (const QString* text = std::get_if<QString>(&_key)) return Value(*text);
    return std::get<Value>(_key);
}

int RecordKey::compare(const RecordKey& other) const {
    const QString* a = std::get_if<QString>(&_key);
    const QString* b = std::get_if<QString>(&other._key);
    if (a && b) {
        // UTF-16 code units from the first, a proper prefix first: the order of compareValue,
        // through the same (vectorised) comparison it uses.
        const int c = QStringView(*a).compare(QStringView(*b), Qt::CaseSensitive);
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    return compareValue(value(), other.value());
}

}  // namespace mireld
