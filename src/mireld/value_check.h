#pragma once
// The checks and copies every written value goes through.
#include "mireld/internal_only.h"
#include "mireld/value.h"

namespace mireld {

// How deep lists and maps may nest in a value as its line holds it, where a Timestamp or a Blob
// is a map and an escaped map two. The reader refuses a deeper line, so a write refuses a
// deeper value before anything reaches the file; the writer stops there too, so no call
// recurses deeper than this.
inline constexpr int kMaxNesting = 1000;

// Throws ArgumentError for the first value (innermost first) that cannot be stored and
// written back identically: a non-finite double, text (or a map key) holding a lone UTF-16
// surrogate, a Timestamp or Blob inside a map whose only key starts with "@" (such a map
// is written escaped, with its inner values as they are), and lists and maps nested deeper
// than kMaxNesting (found before any deeper one is looked at).
void sanitizeInputValue(const Value& value);

// The copy a write stores. Values are immutable and shared, so the copy is the value itself:
// nothing a caller does afterwards can reach the stored one.
Value cloneValue(const Value& value);

// Rank of a value's kind in the order of values: null, bool, number, Timestamp, text, Blob,
// list, map.
int compareValueType(const Value& a, const Value& b);

}  // namespace mireld
