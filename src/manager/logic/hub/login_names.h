#pragma once
// The lenient readers of the manager face: cloud records are written by other programs and
// other versions, so a missing or oddly typed field reads as empty instead of failing. And the
// owner's login names: a plain user name stands for a synthetic address of the mail domain.
#include "mireld/value.h"
#include "services/sync/vocabulary/lenient_value.h"

#include <QString>

namespace manager {

// The lenient readers the shop's sync shares.
using cloud::asInt;
using cloud::asMap;
using cloud::asStr;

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
