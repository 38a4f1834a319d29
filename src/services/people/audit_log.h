#pragma once
// The shop's audit trail: one record per line in store "audit" of this month's ledger, keyed by
// a time-ordered id, {id, ts, userId, user, action, detail}. Every service that audits writes
// through here, so a line reads the same whoever wrote it. The writer hands the time (now, from
// its own clock); the line goes into the ledger of now's month.
#include "mireld/value_map.h"
#include "services/errors/engine_error.h"

#include <QList>
#include <QString>
#include <utility>

namespace data {
class Db;
}

namespace services {

// Writes the line. The database's error reaches the caller: an approval whose line was not
// written must not count.
void writeAudit(data::Db& db, const Actor& actor, const QString& action, const QString& detail, qint64 now);

// Writes the line where a failed audit must not fail what it records; a failure goes to the
// console. Answers whether the line was written.
bool tryWriteAudit(data::Db& db, const Actor& actor, const QString& action, const QString& detail,
                   qint64 now) noexcept;

// One line of a batch: (action, detail).
using AuditLine = std::pair<QString, QString>;
// Writes the lines in one transaction, in order, each as tryWriteAudit would; a failure goes to
// the console and writes none of them. Answers whether they were written.
bool tryWriteAudits(data::Db& db, const Actor& actor, const QList<AuditLine>& lines, qint64 now) noexcept;

// A line made now and written later, perhaps more than once (by a start that was stopped
// before it could note the line as written): written again under its own id, it stays one line.
mireld::ValueMap makeAuditLine(const Actor& actor, const QString& action, const QString& detail, qint64 now);
// Puts lines made by makeAuditLine into the ledgers of their months, each under its own id, one
// transaction per month. The database's error reaches the caller; a month's lines are written
// whole or not at all.
void writeAuditLines(data::Db& db, const QList<mireld::ValueMap>& lines);

}  // namespace services
