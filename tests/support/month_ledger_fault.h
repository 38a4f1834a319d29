#pragma once
// A planned failure of the next write into the month's own ledger. A fault that counts every
// file under ledger/ can be taken instead by a compaction's copy of the month ("~" before its
// name), which a worker may be writing at that very moment: the posting's own write then goes
// through and the test sees no failure at all.
#include "core/dates.h"
#include "platform/fault_injecting_file_system.h"

namespace tovra::testing {

inline platform::Fault monthLedgerFault(qint64 nowMs) {
    platform::Fault fault;
    fault.op = platform::FileOp::Append;
    fault.pathEndsWith = QStringLiteral("/ledger/") + core::monthKey(nowMs) + QStringLiteral(".db");
    return fault;
}

}  // namespace tovra::testing
