#pragma once
// What the engine's tests and benchmarks see of a database beyond its public face: its
// background compaction. Not part of mireld.h.
#include "mireld/internal_only.h"
#include "mireld/mireld_database.h"

namespace mireld {

struct DatabaseInternals {
    // Whether a compaction started by a commit has not been put in place yet.
    static bool compactionUnderWay(const MireldDatabase& db) { return db._compaction != nullptr; }
    // Whether that compaction's worker has finished writing (well or not).
    static bool compactionWritten(const MireldDatabase& db);
    // Waits for that compaction and puts its file in place, as the next commit would; answers
    // whether it did (false when none was under way or it failed).
    static bool finishCompaction(MireldDatabase& db) { return db._compaction && db.finishCompaction(); }
};

}  // namespace mireld
