/*
 * Builds the audit records and writes them into month ledgers. makeAuditLine gives each record a
 * time-ordered id made from now. putAudit stores a record under that id in the audit store through
 * any database client, either a ledger or an open transaction. writeAudit and writeAuditLines let
 * database errors through. tryWriteAudit and tryWriteAudits catch them, log them and answer false.
 */
#include "services/people/audit_log.h"

#include "core/dates.h"
#include "core/ids.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "services/store_names.h"

#include <QDebug>
#include <QMap>
#include <exception>

namespace services {

namespace {

void putAudit(const mireld::DatabaseClient& into, const Actor& actor, const QString& action,
              const QString& detail, qint64 now) {
    const mireld::ValueMap line = makeAuditLine(actor, action, detail, now);
    // Keyed by the line's own id, so writing the same line again replaces it instead of adding a
    // second one.
    data::dbPut(into, data::st(stores::kAudit), line.value(u"id").asText(), line);
}

}  // namespace

mireld::ValueMap makeAuditLine(const Actor& actor, const QString& action, const QString& detail, qint64 now) {
    const QString id = core::uuidV7(now);
    return mireld::ValueMap{{"id", id},       {"ts", now},         {"userId", actor.userId},
                            {"user", actor.name}, {"action", action}, {"detail", detail}};
}

void writeAuditLines(data::Db& db, const QList<mireld::ValueMap>& lines) {
    // Lines are grouped by the month of their own ts, not of the moment of writing. Each month
    // gets its own transaction, so the months written before a failing one stay written.
    QMap<QString, QList<mireld::ValueMap>> byMonth;
    for (const mireld::ValueMap& line : lines) byMonth[core::monthKey(line.value(u"ts").asInt())].append(line);
    for (auto it = byMonth.cbegin(); it != byMonth.cend(); ++it)
        db.ledgerFor(it.key())->transaction([&](mireld::MireldTransaction& txn) {
            for (const mireld::ValueMap& line : it.value())
                data::dbPut(txn, data::st(stores::kAudit), line.value(u"id").asText(), line);
        });
}

void writeAudit(data::Db& db, const Actor& actor, const QString& action, const QString& detail, qint64 now) {
    // The ledger is chosen by now, the same time the line carries.
    putAudit(db.ledgerAtMs(now), actor, action, detail, now);
}

bool tryWriteAudit(data::Db& db, const Actor& actor, const QString& action, const QString& detail,
                   qint64 now) noexcept {
    try {
        writeAudit(db, actor, action, detail, now);
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "audit: cannot write" << action << "-" << e.what();
    } catch (...) {
        // An exception that is not a std::exception is logged without a message.
        qWarning().noquote() << "audit: cannot write" << action;
    }
    return false;
}

bool tryWriteAudits(data::Db& db, const Actor& actor, const QList<AuditLine>& lines, qint64 now) noexcept {
    // An empty batch answers true without opening a transaction.
    if (lines.isEmpty()) return true;
    try {
        db.ledgerAtMs(now)->transaction([&](mireld::MireldTransaction& txn) {
            for (const auto& [action, detail] : lines) putAudit(txn, actor, action, detail, now);
        });
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << "audit: cannot write" << lines.size() << "lines -" << e.what();
    } catch (...) {
        qWarning().noquote() << "audit: cannot write" << lines.size() << "lines";
    }
    return false;
}

}  // namespace services
