#pragma once
// The Windows printer query that printer detection reads: the system shell, found at its
// absolute path in the system folder, runs one fixed script that lists the printer class as
// compact JSON. Nothing of a setting or of a printer name is ever put into the command.
#include "platform/printing.h"

#include <QStringList>
#include <optional>

namespace platform {

// The five lines of the query, each ending with a line feed.
QString windowsPrinterQueryScript();
// "-NoProfile", "-NonInteractive", "-Command" and the script.
QStringList windowsPrinterQueryArguments();

// Runs program (no shell in between) and answers its standard output, or nothing when it
// could not start, crashed, or ran past timeoutMs, in which case it is killed.
QCoro::Task<std::optional<QByteArray>> runForOutput(const QString& program, const QStringList& arguments,
                                                    int timeoutMs);

#ifdef _WIN32
// The rows of the Windows printer query, given 25 seconds. Throws PrintingError when the
// query could not run, ran past its time or answered something that is not JSON.
QCoro::Task<QList<PrinterInventoryRow>> runWindowsPrinterQuery();
#endif

}  // namespace platform
