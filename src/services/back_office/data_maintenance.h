#pragma once
// The owner's two maintenance operations: deleting chosen products (the samples shipped for
// trying the program out) and wiping groups of the shop's data for a new customer. Each is for an
// active owner only, and makes a full backup that must succeed before anything is removed; the
// audit line is written here, for whichever screen asks.
#include "data/app_user.h"
#include "data/db.h"

#include <QString>
#include <QStringList>

namespace services {

class Catalog;

// What a purge or a reset answered.
struct MaintenanceAnswer {
    enum class Kind {
        Done,          // removed; backup: the copy taken before (message: what was done, for the purge)
        Refused,       // the approver is not an active owner: nothing copied or removed (message)
        BackupFailed,  // the copy failed: nothing removed (message: why)
        Failed,        // the copy is taken, the removal failed and left the data as it was (message)
    };
    Kind kind = Kind::Done;
    QString backup{};
    QString message{};  // translated, ready to show
};

class DataMaintenance {
  public:
    // The database and the catalogue outlive this object; the catalogue's clock stamps the audit.
    DataMaintenance(data::Db& db, Catalog& catalog);

    // Deletes the products ids as approved by approver; sales that sold them are not touched.
    MaintenanceAnswer purgeProducts(const data::AppUser& approver, const QStringList& ids);

    // Wipes the groups in sets as approved by approver. The audit line goes into the fresh
    // ledger. The caller closes the data and starts the program again after a reset that is done.
    MaintenanceAnswer factoryReset(const data::AppUser& approver, const data::WipeSets& sets);

  private:
    struct Operation;
    // The steps both operations take, in their order: the active-owner check, a full copy
    // (nothing is removed when it fails), the work, and only after the work the audit line
    // under the approver, so a failed removal is never recorded as done.
    MaintenanceAnswer run(const data::AppUser& approver, const Operation& op);

    data::Db& _db;
    Catalog& _catalog;
};

}  // namespace services
