/*
 * DataMaintenance runs the two owner-only operations that remove data: purging products and wiping
 * chosen data sets. Both follow the same order. First the approver is checked with
 * perm::ownerRefusal. Then backupFirst takes a full backup, and if it gives no folder, that answer
 * is returned before anything is removed. Then the removal runs. A thrown exception becomes a
 * Failed answer that still names the backup folder. On success, an audit line is written and a
 * Done answer with the folder is returned.
 */
#include "services/data_maintenance.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "services/audit_log.h"
#include "services/auth.h"
#include "services/catalog.h"
#include "services/error_words.h"

#include <variant>

namespace services {

namespace {

using Kind = MaintenanceAnswer::Kind;

// A full backup before anything is removed: its folder, or the answer that stops the operation.
std::variant<QString, MaintenanceAnswer> backupFirst(data::Db& db) {
    const data::Db::BackupResult done = db.backup(true);
    // A set folder means the backup succeeded. Without one, failureKind and failurePath are put
    // into words by storageProblem, and the BackupFailed answer tells the user nothing was
    // removed.
    if (done.folder) return *done.folder;
    return MaintenanceAnswer{Kind::BackupFailed,
                             {},
                             i18n::trf(QStringLiteral("ماقدرناش نعمل نسخة احتياطية ({0}) — مفيش حاجة اتمسحت"),
                                       {storageProblem(done.failureKind, done.failurePath)})};
}

// Audit lines name the approving user by id and name.
Actor actorOf(const data::AppUser& user) {
    return {user.id, user.name};
}

}  // namespace

DataMaintenance::DataMaintenance(data::Db& db, Catalog& catalog) : _db(db), _catalog(catalog) {}

MaintenanceAnswer DataMaintenance::purgeProducts(const data::AppUser& approver, const QStringList& ids) {
    if (perm::ownerRefusal(approver))
        return {Kind::Refused, {}, i18n::tr(QStringLiteral("الحذف لمدير النظام (المالك) بس"))};
    auto backup = backupFirst(_db);
    // The variant holds either the backup folder or the answer that stops the operation. A stop is
    // returned as it is, so nothing is removed without a backup.
    if (auto* stop = std::get_if<MaintenanceAnswer>(&backup)) return *stop;
    const QString folder = std::get<QString>(backup);
    try {
        _catalog.purgeProducts(ids);
    } catch (const std::exception& e) {
        // The answer keeps the folder so the user can reach the backup. The path goes through
        // core::isolated because it sits inside right-to-left words.
        return {Kind::Failed, folder,
                i18n::trf(QStringLiteral("الحذف ما كملش: {0} — النسخة الاحتياطية في: {1}"),
                          {errorWords(e), core::isolated(folder)})};
    }
    // This is written only after the purge returned. The count is the number of ids asked for, as
    // given, and the backup folder is recorded with it.
    tryWriteAudit(_db, actorOf(approver), QStringLiteral("purge_products"),
                  QStringLiteral("count=%1 backup=%2").arg(ids.size()).arg(folder), _catalog.clock().nowMs());
    return {Kind::Done, folder,
            i18n::trf(QStringLiteral("اتحذف {0} صنف — وفيه نسخة احتياطية قبل الحذف"),
                      {QString::number(ids.size())})};
}

MaintenanceAnswer DataMaintenance::factoryReset(const data::AppUser& approver, const data::WipeSets& sets) {
    if (perm::ownerRefusal(approver))
        return {Kind::Refused, {}, i18n::tr(QStringLiteral("الفرمتة لمدير النظام (المالك) بس"))};
    auto backup = backupFirst(_db);
    if (auto* stop = std::get_if<MaintenanceAnswer>(&backup)) return *stop;
    const QString folder = std::get<QString>(backup);
    try {
        _db.wipe(sets);
    } catch (const std::exception& e) {
        // The wipe's transaction left the data as it was: the program goes on over it.
        return {Kind::Failed, folder,
                i18n::trf(QStringLiteral("الفرمتة ما كملتش: {0} — النسخة الاحتياطية في: {1}"),
                          {errorWords(e), core::isolated(folder)})};
    }
    // Written after the wipe, which empties the ledgers, so the reset's own line survives it.
    const auto yes = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    tryWriteAudit(_db, actorOf(approver), QStringLiteral("factory_reset"),
                  QStringLiteral("moves=%1 catalog=%2 people=%3 users=%4 backup=%5")
                      .arg(yes(sets.moves), yes(sets.catalog), yes(sets.people), yes(sets.users), folder),
                  _catalog.clock().nowMs());
    // Unlike purgeProducts, a finished reset answers with an empty message.
    return {Kind::Done, folder, {}};
}

}  // namespace services
