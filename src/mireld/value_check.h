#pragma once
// The checks and copies every written value goes through.
#include "mireld/value.h"

namespace mireld {

// Throws ArgumentError for the first value (innermost first) that cannot be stored and
// written back identically: a non-finite double, text (or a map key) holding a lone UTF-16
// surrogate, and a Timestamp or Blob inside a map whose only key starts with "@" (such a map
// is written escaped, with its inner values as they are).
void sanitizeInputValue(const Value& value);

// The copy a write stores. Values are immutable and shared, so the copy is the value itself:
// nothing a caller does afterwards can reach the stored one.
Value cloneValue(const Value& value);

// Rank of a value's kind in the order of values: null, bool, number, Timestamp, text, Blob,
// list, map.
int compareValueType(const Value& a, const Value& b);

}  // namespace mireld
