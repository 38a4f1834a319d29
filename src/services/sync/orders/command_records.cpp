/*
 * Reads every record in the remote commands store and removes, in one transaction, those whose
 * last use lies more than cloud::Cmd::kRecordMs before now, answering how many went.
 */
#include "services/sync/orders/command_records.h"

#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "services/store_names.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/lenient_value.h"

#include <algorithm>

namespace services {

qint64 commandRecordUsedAt(const mireld::ValueMap& record) {
    // A record from before the server's time was kept with it has only the computer's own ("at").
    const qint64 done = cloud::asInt(record.value(u"doneAt"));
    // The latest of the two stamps wins. With doneAt 3000, at 9000 and usedAt 0 the answer is
    // 3000, because "at" counts only when doneAt is missing. With doneAt 0, at 1000 and usedAt
    // 5000 the answer is 5000.
    return std::max({done > 0 ? done : cloud::asInt(record.value(u"at")), cloud::asInt(record.value(u"usedAt"))});
}

QStringList expiredCommandRecords(const QList<mireld::ValueMap>& records, qint64 now) {
    QStringList out;
    for (const mireld::ValueMap& r : records)
        if (now - commandRecordUsedAt(r) > cloud::Cmd::kRecordMs) out.append(cloud::asStr(r.value(u"id")));
    return out;
}

qsizetype pruneCommandRecords(data::Db& db, qint64 now) {
    const QStringList old = expiredCommandRecords(data::dbAll(db.main(), data::st(stores::kRemoteCmds)), now);
    // With nothing expired, no transaction is opened.
    if (old.isEmpty()) return 0;
    db.main().transaction([&old](mireld::MireldTransaction& txn) {
        for (const QString& id : old) data::dbDel(txn, data::st(stores::kRemoteCmds), id);
    });
    return old.size();
}

}  // namespace services
