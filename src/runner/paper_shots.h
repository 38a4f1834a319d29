#pragma once
// Draws the shop's papers other than the receipt (vouchers, statement, goods-received note,
// reports, test page and labels) to PNG files over made-up records, in the receipt language
// set by the caller, for a look without a printer.
#include <QString>

namespace services {
class AppSettings;
}

namespace runner {

// Writes one PNG a paper into dir, named "paper-<name>-<receipt language>.png", and prints
// each path. A paper that fails to render is reported on stderr and skipped.
void shootPapers(const QString& dir, const services::AppSettings& settings);

}  // namespace runner
