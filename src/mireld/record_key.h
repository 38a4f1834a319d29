#pragma once
// A record key as the stores hold it, with its order cached.
//
// Every key this system writes is text, so a text key keeps its QString at hand and two text
// keys compare as UTF-16 code units directly, without going through the general value order.
#include "mireld/value.h"

#include <QString>

namespace mireld {

class RecordKey {
  public:
    explicit RecordKey(const Value& value);
    explicit RecordKey(const QString& text);

    const Value& value() const { return _value; }
    bool isText() const { return _isText; }
    // The key's text; empty for a key that is not text.
    const QString& text() const { return _text; }

    // Negative, zero or positive, in the order of compareValue.
    int compare(const RecordKey& other) const;

  private:
    Value _value;
    QString _text;
    bool _isText;
};

struct RecordKeyLess {
    bool operator()(const RecordKey& a, const RecordKey& b) const { return a.compare(b) < 0; }
};

}  // namespace mireld
