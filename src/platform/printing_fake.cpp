#include "platform/printing_fake.h"

#include "platform/pdf_writer.h"

#include <QTimer>

#include <qcoro/qcorotimer.h>

#include <chrono>

namespace platform {

namespace {

void throwWhenStalled(bool stalled) {
    if (stalled) throw PrintingError(QStringLiteral("the print server did not answer"), true);
}

}  // namespace

void FakePrinting::hold() {
    if (_hold) return;
    _hold = std::make_unique<QTimer>();
    _hold->setSingleShot(true);
    // Running, so that a print awaiting it waits: it fires when released (or after a day).
    _hold->start(std::chrono::hours(24));
}

void FakePrinting::release() {
    if (!_hold) return;
    // The timer's signal wakes the waiting prints; the timer itself lives on until the fake
    // goes, as a waiting print may still be looking at it.
    _hold->start(0);
    _released.push_back(std::move(_hold));
}

QCoro::Task<> FakePrinting::waitWhileHeld() {
    if (!_hold) co_return;
    // Awaited as a timer: awaiting its private timeout signal binds a null reference.
    QTimer* hold = _hold.get();
    co_await hold;
}

bool FakePrinting::knows(const QString& printer) const {
    for (const PrinterInfo& p : printerList) {
        if (p.name == printer) return true;
    }
    return false;
}

QCoro::Task<QList<PrinterInfo>> FakePrinting::printers() {
    ++listCalls;
    throwWhenStalled(stalled);
    if (!listError.isEmpty()) throw PrintingError(listError);
    // A copy: the task library moves from any lvalue given to co_return, a member included.
    QList<PrinterInfo> list = printerList;
    co_return list;
}

QCoro::Task<bool> FakePrinting::printPdf(QString printer, PageFormat format, QString jobName, PdfSource pdf) {
    if (!acceptsPdf) throw PrintingError(QStringLiteral("this system prints pages, not PDF files"));
    throwWhenStalled(stalled);
    if (!printError.isEmpty()) throw PrintingError(printError);
    const QByteArray bytes = pdf(format);
    if (!knows(printer) || refusing.contains(printer)) co_return false;
    jobs.append({printer, format, jobName, bytes, {}, false});
    co_return true;
}

QCoro::Task<bool> FakePrinting::printPages(QString printer, RasterDocument document) {
    co_await waitWhileHeld();
    throwWhenStalled(stalled);
    if (!printError.isEmpty()) throw PrintingError(printError);
    const QByteArray bytes = PdfWriter::write(document.pages);
    if (!knows(printer) || refusing.contains(printer)) co_return false;
    jobs.append({printer, document.format(), document.jobName, bytes, document.pages, false});
    co_return true;
}

QCoro::Task<std::optional<QString>> FakePrinting::printWithDialog(RasterDocument document) {
    co_await waitWhileHeld();
    if (!dialogPrints) co_return std::nullopt;
    if (!printError.isEmpty()) throw PrintingError(printError);
    jobs.append({QString(), document.format(), document.jobName, PdfWriter::write(document.pages),
                 document.pages, true});
    // A copy: a member handed to co_return is moved out of the fake.
    const QString chosen = dialogPrinter;
    co_return chosen;
}

QCoro::Task<bool> FakePrinting::savePdf(QByteArray pdf, QString fileName) {
    if (!saveAccepted) co_return false;
    if (!saveError.isEmpty()) throw PrintingError(saveError);
    saved.append({pdf, fileName});
    co_return true;
}

RawSendResult FakePrinting::sendRaw(const QString& printer, QByteArrayView bytes, const QString& jobName) {
    if (!rawError.isEmpty()) throw PrintingError(rawError);
    RawSendResult result;
    result.printer = printer;
    if (stalled) {
        result.status = RawStatus::NoAnswer;
        return result;
    }
    if (printer.isEmpty()) {
        for (const PrinterInfo& p : printerList) {
            if (p.isDefault) result.printer = p.name;
        }
        if (result.printer.isEmpty()) {
            result.status = RawStatus::NoDefaultPrinter;
            return result;
        }
    }
    if (!knows(result.printer)) {
        result.status = RawStatus::OpenFailed;
        return result;
    }
    result.status = rawStatus.value(result.printer, RawStatus::Sent);
    if (result.ok()) rawJobs.append({result.printer, bytes.toByteArray(), jobName});
    return result;
}

QCoro::Task<QList<PrinterInventoryRow>> FakePrinting::inventory() {
    ++listCalls;
    throwWhenStalled(stalled);
    if (!listError.isEmpty()) throw PrintingError(listError);
    if (!inventoryRows.isEmpty()) {
        QList<PrinterInventoryRow> rows = inventoryRows;  // a copy, as in printers()
        co_return rows;
    }
    QList<PrinterInventoryRow> rows;
    for (const PrinterInfo& p : printerList) {
        PrinterInventoryRow row;
        row.name = p.name;
        row.driver = p.model;
        row.port = p.url;
        row.isDefault = p.isDefault;
        rows.append(row);
    }
    co_return rows;
}

}  // namespace platform
