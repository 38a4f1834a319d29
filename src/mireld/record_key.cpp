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
        // UTF-16 code units from the first, a proper prefix first: the order of compareValue.
        const qsizetype n = std::min(a->size(), b->size());
        const char16_t* pa = reinterpret_cast<const char16_t*>(a->constData());
        const char16_t* pb = reinterpret_cast<const char16_t*>(b->constData());
        for (qsizetype i = 0; i < n; ++i) {
            if (pa[i] != pb[i]) return pa[i] < pb[i] ? -1 : 1;
        }
        return a->size() < b->size() ? -1 : (a->size() > b->size() ? 1 : 0);
    }
    return compareValue(value(), other.value());
}

}  // namespace mireld
