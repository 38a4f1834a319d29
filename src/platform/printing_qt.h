#pragma once
// The parts of printing that Qt does the same on every system: painting rendered pages on a
// QPrinter, the system print dialog, and the dialog that saves a PDF. Used by the Linux and
// Windows printing; they need a QApplication and throw PrintingError without one.
#include "platform/printing.h"

class QPrinter;

namespace platform::qtprint {

// Paints the document on printer, one page after another, each on its own page size with
// zero margins. Throws PrintingError when the printer cannot be painted on or fails at the end.
void paintPages(QPrinter& printer, const RasterDocument& document);

// Opens the print dialog for the document (object name "tovraPrintDialog") and prints on the
// printer the user chose: that printer's name when printed (empty for a file), none when
// cancelled.
QCoro::Task<std::optional<QString>> printWithDialog(RasterDocument document);

// Asks where to keep the PDF (object name "tovraSavePdfDialog"), offering fileName in the
// user's documents folder, and writes it there whole or not at all: true when saved, false
// when cancelled.
QCoro::Task<bool> savePdf(QByteArray pdf, QString fileName);

}  // namespace platform::qtprint

namespace platform {

// A printing whose dialogs are Qt's: the print dialog and the save dialog above.
class QtDialogPrinting : public Printing {
  public:
    QCoro::Task<std::optional<QString>> printWithDialog(RasterDocument document) override;
    QCoro::Task<bool> savePdf(QByteArray pdf, QString fileName) override;
};

}  // namespace platform
