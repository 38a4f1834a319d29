#pragma once
// A record key as the stores hold it, with its order cached.
//
// Every key this system writes is text, so a text key is held as its QString alone and two
// text keys compare as UTF-16 code units directly, without going through the general value
// order. A store holds one of these per record, so it is kept small.
#include "mireld/value.h"

#include <QString>
#include <variant>

namespace mireld {

class RecordKey {
  public:
    explicit RecordKey(const Value& value);
    explicit RecordKey(const QString& text) : _key(text) {}

    Value value() const;
    bool isText() const { return std::holds_alternative<QString>(_key); }

    // Negative, zero or positive, in the order of compareValue.
    int compare(const RecordKey& other) const;

  private:
    std::variant<QString, Value> _key;
};

struct RecordKeyLess {
    bool operator()(const RecordKey& a, const RecordKey& b) const { return a.compare(b) < 0; }
};

}  // namespace mireld
