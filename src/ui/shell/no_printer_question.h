#pragma once
// The question at the first print that has no printer to go to (none chosen for its kind and no
// default printer), answered once for every kind: print through the system print dialog
// (Enter), keeping the printer chosen there for this kind when the owner ticks it, or print
// nothing (Escape, closing); or open the printing settings without answering.
#include "services/print/print_service.h"

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace ui {

// Asks over the window of context (object name "noPrinterQuestion"): the owner's choice.
QCoro::Task<print::NoPrinterChoice> askNoPrinter(QWidget* context, QString kind);

}  // namespace ui
