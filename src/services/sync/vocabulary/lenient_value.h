#pragma once
// Lenient reading of cloud values: the tree is written by other programs and other versions,
// so a missing or oddly typed field reads as empty instead of failing.
#include "mireld/value.h"

#include <QString>

namespace cloud {

// A map as it is (its keys are text); anything else, null included, an empty map.
mireld::ValueMap asMap(const mireld::Value& value);
// Null gives the empty text; anything else its text form.
QString asStr(const mireld::Value& value);
// A text, a number or a truth value as text, for showing; anything else the empty text.
QString asPlainText(const mireld::Value& value);
// A number's integer part (toward zero, saturating beyond 64 bits); a text holding a whole
// number that number; anything else 0 ("12.5", true and null give 0).
qint64 asInt(const mireld::Value& value);

}  // namespace cloud
