#include "mireld/record_key.h"

namespace mireld {

RecordKey::RecordKey(const Value& value) : _value(value), _isText(value.isText()) {
    if (_isText) _text = value.asText();
}

RecordKey::RecordKey(const QString& text) : _value(text), _text(text), _isText(true) {}

int RecordKey::compare(const RecordKey& other) const {
    if (_isText && other._isText) {
        // UTF-16 code units from the first, a proper prefix first: the order of compareValue.
        const qsizetype n = std::min(_text.size(), other._text.size());
        const char16_t* a = reinterpret_cast<const char16_t*>(_text.constData());
        const char16_t* b = reinterpret_cast<const char16_t*>(other._text.constData());
        for (qsizetype i = 0; i < n; ++i) {
            if (a[i] != b[i]) return a[i] < b[i] ? -1 : 1;
        }
        return _text.size() < other._text.size() ? -1 : (_text.size() > other._text.size() ? 1 : 0);
    }
    return compareValue(_value, other._value);
}

}  // namespace mireld
