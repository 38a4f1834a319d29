#pragma once
// The lenient readers of the manager face: cloud records are written by other programs and
// other versions, so a missing or oddly typed field reads as empty instead of failing. And the
// owner's login names: a plain user name stands for a synthetic address of the mail domain.
#include "mireld/value.h"

#include <QString>

namespace manager {

// A map as it is (its keys are text); anything else, null included, an empty map.
mireld::ValueMap asMap(const mireld::Value& value);
// Null gives the empty text; anything else its text form.
QString asStr(const mireld::Value& value);
// A number's integer part (toward zero, saturating beyond 64 bits); a text holding a whole
// number that number; anything else 0 ("12.5", true and null give 0).
qint64 asInt(const mireld::Value& value);

// The database's placeholder for its own clock, {".sv": "timestamp"}.
mireld::Value serverTimestamp();

// The "@owners." address of the build's mail domain that stands for plain user names.
QString ownersSuffix();
// Trimmed and lower-cased; an address is kept, a user name keeps only [a-z0-9._-] and gets
// the owners' suffix. An empty text stays empty.
QString loginEmail(const QString& text);
// The user name of an owners' address, else the address itself.
QString displayLogin(const QString& email);

}  // namespace manager
