#pragma once
// A background compaction under way, as the database's own sources see it. Not part of mireld.h.
#include "mireld/background_compaction.h"
#include "mireld/database_export_stat.h"
#include "mireld/internal_only.h"
#include "mireld/mireld_database.h"

#include <memory>

namespace mireld {

// A compaction under way: the worker and what the statistics were when its snapshot was taken.
struct MireldDatabase::CompactionRun {
    DatabaseExportStat statAtStart;
    std::unique_ptr<BackgroundCompaction> job;
};

}  // namespace mireld
