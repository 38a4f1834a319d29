#pragma once
// The line statistics of one open database, which decide when its file is compacted.
#include "mireld/value.h"

#include <QtGlobal>

namespace mireld {

struct DatabaseExportStat {
    // Lines in the file: after an open every line read, after a compaction the lines it wrote;
    // each committed record and each added meta line adds one.
    qint64 lineCount = 0;
    // Lines superseded by a later line of the same store and key.
    qint64 obsoleteLineCount = 0;
    // Compactions since the open.
    qint64 compactCount = 0;

    // {"lineCount", "obsoleteLineCount", "compactCount"}
    Value toJson() const;
    // More than 5 superseded lines making up more than a fifth of the file.
    bool needsCompaction() const;
};

}  // namespace mireld
