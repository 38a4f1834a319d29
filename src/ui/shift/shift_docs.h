#pragma once
// The printed documents of the shift page: the shift report (X while open, Z at the close) and
// the voucher of a drawer move. ShiftDocs lets the page take them from whoever builds them
// (tests give their own); shiftDocs gives the document builder's.
#include "data/cash_move.h"
#include "services/history/shift_summary.h"
#include "services/print/blocks.h"

#include <functional>

namespace services {
class AppSettings;
}

namespace ui {

struct ShiftDocs {
    std::function<print::Blocks(const services::ShiftSummary& summary, bool close)> shiftReport;
    std::function<print::Blocks(const data::CashMove& move)> cashMoveVoucher;
};

ShiftDocs shiftDocs(const services::AppSettings& settings);

}  // namespace ui
