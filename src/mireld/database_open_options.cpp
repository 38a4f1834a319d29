/*
 * Gives each database mode its text form for messages.
 */
#include "mireld/database_open_options.h"

namespace mireld {

QString DatabaseMode::toString() const {
    switch (_index) {
        case kCreate:
            return QStringLiteral("DatabaseMode.create");
        case kExisting:
            return QStringLiteral("DatabaseMode.existing");
        case kEmpty:
            return QStringLiteral("DatabaseMode.empty");
        case kNeverFails:
            return QStringLiteral("DatabaseMode.neverFails");
        case kReadOnly:
            // The read-only mode falls through to the numeric form, which reads "DatabaseMode(4)".
            break;
    }
    return QStringLiteral("DatabaseMode(%1)").arg(int(_index));
}

}  // namespace mireld
