/*
 * Writes one audit record per action into the current ledger's audit store, keyed by an id made
 * from the same clock reading as its stamp. writeAudit lets storage errors reach its caller;
 * tryWriteAudit catches them, logs a warning and answers false, so work already done is not undone
 * by a failed record.
 */
#include "services/audit_log.h"

#include "core/ids.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "platform/clock.h"
#include "services/store_names.h"

#include <QDebug>
#include <exception>

namespace services {

void writeAudit(data::Db& db, const Actor& actor, const QString& action, const QString& detail) {
    // One reading serves both the id and the ts field, so the two always agree.
    const qint64 now = platform::Clock::instance().nowMs();
    const QString id = core::uuidV7(now);
    data::dbPut(db.currentLedger(), data::st(stores::kAudit), id,
                mireld::ValueMap{{"id", id},
                                 {"ts", now},
                                 {"userId", actor.userId},
                                 {"user", actor.name},
                                 {"action", action},
                                 {"detail", detail}});
}

bool tryWriteAudit(data::Db& db, const Actor& actor, const QString& action, const QString& detail) noexcept {
    try {
        writeAudit(db, actor, action, detail);
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "audit: cannot write" << action << "-" << e.what();
    } catch (...) {
        qWarning().noquote() << "audit: cannot write" << action;
    }
    return false;
}

}  // namespace services
