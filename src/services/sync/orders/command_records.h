#pragma once
// The computer's records of the phone's orders (store remote_cmds), and how long they live. A
// record holds what became of an order under its id: started (cut short when it has no answer),
// done or refused. It answers every later delivery of the id, whatever its send: a refused order
// did nothing and never runs later under that id. It lives cloud::Cmd::kRecordMs after it was
// last used (carried out, or last answered a delivery) by the server's time, so the store stays
// as small as the orders a phone may still retry.
#include "mireld/value.h"

#include <QStringList>

namespace data {
class Db;
}

namespace services {

// The server's time at which record was last used; 0 when it carries none.
qint64 commandRecordUsedAt(const mireld::ValueMap& record);
// The ids of the records done with at the server's time now.
QStringList expiredCommandRecords(const QList<mireld::ValueMap>& records, qint64 now);
// Removes from db's main database, in one transaction, the records done with at the server's
// time now; answers how many. Throws what the database throws, and then removes none.
qsizetype pruneCommandRecords(data::Db& db, qint64 now);

}  // namespace services
