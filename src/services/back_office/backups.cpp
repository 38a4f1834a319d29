/*
 * Checks the approver's right and the target path before any copy is asked for, and turns each
 * outcome into a translated answer.
 */
#include "services/back_office/backups.h"

#include "core/i18n.h"
#include "data/db.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"

#include <QDir>

namespace services {

BackupAnswer backUp(data::Db& db, const data::AppUser& approver, bool full, const QString& targetDir) {
    using Kind = BackupAnswer::Kind;
    if (!perm::allows(&approver, perm::kBackup)) return {Kind::Refused, {}, perm::refusalText(perm::kBackup)};
    // An empty targetDir passes this check and leaves the folder to db.backup.
    if (!targetDir.isEmpty() && !QDir::isAbsolutePath(targetDir))
        return {Kind::Failed, {}, i18n::tr(QStringLiteral("فشل النسخ — اتأكد من المسار"))};
    const data::Db::BackupResult done = db.backup(full, targetDir);
    if (done.folder) return {Kind::Done, *done.folder, {}};
    // No folder came back: the failure's kind and path are put into words.
    return {Kind::Failed, {},
            i18n::trf(QStringLiteral("فشل النسخ: {0}"), {storageProblem(done.failureKind, done.failurePath)})};
}

}  // namespace services
