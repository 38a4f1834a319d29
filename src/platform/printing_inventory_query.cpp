/*
 * Builds one fixed PowerShell command that lists Win32_Printer as compact JSON, and runs it as a
 * child process with a deadline. runForOutput starts a program with no standard input and separate
 * channels, then waits for it to start and to finish, and answers its standard output only after a
 * normal exit. runWindowsPrinterQuery finds powershell.exe under the system folder, runs the
 * script through it, and hands the output to parsePrinterInventoryJson.
 */
#include "platform/printing_inventory_query.h"

#include <QProcess>
#include <chrono>
#include <memory>

#include <qcoro/qcoroprocess.h>

#ifdef _WIN32
#include <windows.h>
#endif

namespace platform {

QString windowsPrinterQueryScript() {
    return QStringLiteral(
        "$ErrorActionPreference='SilentlyContinue'\n"
        "[Console]::OutputEncoding=[Text.Encoding]::UTF8\n"
        "Get-CimInstance Win32_Printer | ForEach-Object {\n"
        "  [pscustomobject]@{ n=$_.Name; d=$_.DriverName; p=$_.PortName; def=[bool]$_.Default; "
        "off=[bool]$_.WorkOffline; st=[int]$_.PrinterStatus; pp=@($_.PrinterPaperNames) }\n"
        "} | ConvertTo-Json -Depth 3 -Compress\n");
}

QStringList windowsPrinterQueryArguments() {
    return {QStringLiteral("-NoProfile"), QStringLiteral("-NonInteractive"), QStringLiteral("-Command"),
            windowsPrinterQueryScript()};
}

QCoro::Task<std::optional<QByteArray>> runForOutput(const QString& program, const QStringList& arguments,
                                                    int timeoutMs) {
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setProcessChannelMode(QProcess::SeparateChannels);
    process->start();
    auto wrapped = qCoro(*process);
    // Each wait gets the whole timeoutMs, so a run can take up to twice that before it is given
    // up.
    if (!co_await wrapped.waitForStarted(std::chrono::milliseconds(timeoutMs))) co_return std::nullopt;
    if (!co_await wrapped.waitForFinished(std::chrono::milliseconds(timeoutMs))) {
        // A query stuck past its time is ended, not left running beside the till.
        process->kill();
        // Waits for the killed process to finish before the QProcess that owns it is destroyed on
        // return.
        co_await wrapped.waitForFinished(std::chrono::milliseconds(5000));
        co_return std::nullopt;
    }
    // A crash answers nothing, but a normal exit with a nonzero code still answers its output.
    if (process->exitStatus() != QProcess::NormalExit) co_return std::nullopt;
    co_return process->readAllStandardOutput();
}

#ifdef _WIN32
QCoro::Task<QList<PrinterInventoryRow>> runWindowsPrinterQuery() {
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
    // A length of zero means the call failed; a length of MAX_PATH or more means the path did not
    // fit the buffer.
    if (length == 0 || length >= MAX_PATH) throw PrintingError(QStringLiteral("no system folder"));
    const QString shell = QString::fromWCharArray(folder, int(length)) +
                          QStringLiteral("\\WindowsPowerShell\\v1.0\\powershell.exe");
    const std::optional<QByteArray> output =
        co_await runForOutput(shell, windowsPrinterQueryArguments(), 25000);
    if (!output) throw PrintingError(QStringLiteral("the printer query did not answer"));
    co_return parsePrinterInventoryJson(*output);
}
#endif

}  // namespace platform
