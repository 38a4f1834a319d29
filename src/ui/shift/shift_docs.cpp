/*
 * Binds both document builders to the given settings by reference, making a fresh DocBuilder on
 * each call, so the settings must outlive the returned ShiftDocs.
 */
#include "ui/shift/shift_docs.h"

#include "services/print/doc_builder.h"

namespace ui {

ShiftDocs shiftDocs(const services::AppSettings& settings) {
    return {[&settings](const services::ShiftSummary& summary, bool close) {
                return print::DocBuilder(settings).shiftReport(summary, close);
            },
            [&settings](const data::CashMove& move) {
                return print::DocBuilder(settings).cashMoveVoucher(move);
            }};
}

}  // namespace ui
