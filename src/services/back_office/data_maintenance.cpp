#include "services/back_office/data_maintenance.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/errors/error_words.h"
#include "services/people/audit_log.h"
#include "services/people/auth.h"

#include <functional>
#include <variant>

namespace services {

namespace {

using Kind = MaintenanceAnswer::Kind;

// A full backup before anything is removed: its folder, or the answer that stops the operation.
std::variant<QString, MaintenanceAnswer> backupFirst(data::Db& db) {
    const data::Db::BackupResult done = db.backup(true);
    if (done.folder) return *done.folder;
    return MaintenanceAnswer{Kind::BackupFailed,
                             {},
                             i18n::trf(QStringLiteral("ماقدرناش نعمل نسخة احتياطية ({0}) — مفيش حاجة اتمسحت"),
                                       {storageProblem(done.failureKind, done.failurePath)})};
}

Actor actorOf(const data::AppUser& user) {
    return {user.id, user.name};
}

}  // namespace

// One operation: its texts, its work and its audit line.
struct DataMaintenance::Operation {
    // Said to anyone but an active owner (translated).
    QString refusal;
    // Said when the work throws, translated here: "{0}" its error in words, "{1}" the copy's folder.
    QString failure;
    // Leaves the data as it was when it throws (one transaction).
    std::function<void()> work;
    // The audit line's action, and its detail naming the copy.
    QString action;
    std::function<QString(const QString& backup)> detail;
    // What a done operation says (translated; may be empty).
    QString done{};
};

DataMaintenance::DataMaintenance(data::Db& db, Catalog& catalog) : _db(db), _catalog(catalog) {}

MaintenanceAnswer DataMaintenance::run(const data::AppUser& approver, const Operation& op) {
    if (perm::ownerRefusal(approver)) return {Kind::Refused, {}, op.refusal};
    auto backup = backupFirst(_db);
    if (auto* stop = std::get_if<MaintenanceAnswer>(&backup)) return *stop;
    const QString folder = std::get<QString>(backup);
    try {
        op.work();
    } catch (const std::exception& e) {
        // The program goes on over the data as it was.
        return {Kind::Failed, folder, i18n::trf(op.failure, {errorWords(e), core::isolated(folder)})};
    }
    tryWriteAudit(_db, actorOf(approver), op.action, op.detail(folder), _catalog.clock().nowMs());
    return {Kind::Done, folder, op.done};
}

MaintenanceAnswer DataMaintenance::purgeProducts(const data::AppUser& approver, const QStringList& ids) {
    return run(approver,
               {.refusal = i18n::tr(QStringLiteral("الحذف لمدير النظام (المالك) بس")),
                .failure = QStringLiteral("الحذف ما كملش: {0} — النسخة الاحتياطية في: {1}"),
                .work = [&] { _catalog.purgeProducts(ids); },
                .action = QStringLiteral("purge_products"),
                .detail = [&](const QString& backup) {
                    return QStringLiteral("count=%1 backup=%2").arg(ids.size()).arg(backup);
                },
                .done = i18n::trf(QStringLiteral("اتحذف {0} صنف — وفيه نسخة احتياطية قبل الحذف"),
                                  {QString::number(ids.size())})});
}

MaintenanceAnswer DataMaintenance::factoryReset(const data::AppUser& approver, const data::WipeSets& sets) {
    // The audit line is written after the wipe, which empties the ledgers, so it survives it.
    const auto yes = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return run(approver,
               {.refusal = i18n::tr(QStringLiteral("الفرمتة لمدير النظام (المالك) بس")),
                .failure = QStringLiteral("الفرمتة ما كملتش: {0} — النسخة الاحتياطية في: {1}"),
                .work = [&] { _db.wipe(sets); },
                .action = QStringLiteral("factory_reset"),
                .detail = [&](const QString& backup) {
                    return QStringLiteral("moves=%1 catalog=%2 people=%3 users=%4 backup=%5")
                        .arg(yes(sets.moves), yes(sets.catalog), yes(sets.people), yes(sets.users), backup);
                }});
}

}  // namespace services
