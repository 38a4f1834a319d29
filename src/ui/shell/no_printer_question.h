#pragma once
// The question at the first print of a document kind that has no printer to go to (none chosen
// for it and no default printer), which would otherwise open the system print dialog every
// time: open the printing settings, or print through the dialog, keeping the printer chosen
// there for the kind when the owner ticks it. Escape or closing prints through the dialog once,
// as before the question.
#include "services/print/print_service.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace ui {

// Asks over the window of context (object name "noPrinterQuestion"): the owner's choice.
QCoro::Task<print::NoPrinterChoice> askNoPrinter(QWidget* context, QString kind);

}  // namespace ui
