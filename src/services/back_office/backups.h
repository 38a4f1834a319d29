#pragma once
// A backup asked for from the settings: now, or a full copy into a folder (a flash drive). A
// copy carries every customer and sale of the shop, so whether the approver may take one is
// decided here, for every screen that offers it.
#include "data/app_user.h"

#include <QString>

namespace data {
class Db;
}

namespace services {

// What a backup answered.
struct BackupAnswer {
    enum class Kind {
        Done,     // folder: where the copy is
        Failed,   // nothing usable was written (message: why, and where when known)
        Refused,  // the approver may not take a copy: nothing was written (message)
    };
    Kind kind = Kind::Done;
    QString folder{};
    QString message{};  // translated, ready to show
};

// Backs up db as approved by approver, who must be allowed "backup". A full copy goes into
// targetDir when one is given, which must be a full path: a relative one would land wherever
// the program happens to run from.
BackupAnswer backUp(data::Db& db, const data::AppUser& approver, bool full = false, const QString& targetDir = {});

}  // namespace services
