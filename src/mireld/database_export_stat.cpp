/*
 * Turns one database's line statistics into a JSON map and decides from them whether the file
 * should be compacted.
 */
#include "mireld/database_export_stat.h"

namespace mireld {

Value DatabaseExportStat::toJson() const {
    return ValueMap{{QStringLiteral("lineCount"), lineCount},
                    {QStringLiteral("obsoleteLineCount"), obsoleteLineCount},
                    {QStringLiteral("compactCount"), compactCount}};
}

bool DatabaseExportStat::needsCompaction() const {
    // Both tests must pass: 6 superseded lines of 25 gives 0.24 and answers true, while 5 or fewer
    // superseded lines always answers false.
    return obsoleteLineCount > 5 && double(obsoleteLineCount) / double(lineCount) > 0.2;
}

}  // namespace mireld
