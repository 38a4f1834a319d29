// Printing on Windows: the printers and pages through Qt's printer (which speaks to the
// spooler), raw jobs through the spooler's own calls, linked from the system (see
// CMakeLists.txt), and the printer inventory through the spooler's printer query.
#include "platform/pdf_writer.h"
#include "platform/printing.h"
#include "platform/printing_inventory_query.h"
#include "platform/printing_qt.h"
#include "platform/printing_spooler.h"

#include <windows.h>
#include <winspool.h>
#include <QPrinter>
#include <QPrinterInfo>
#include <vector>

namespace platform {

namespace {

QString lastWindowsError() {
    // Read first, before any other call can overwrite the thread's last error.
    const DWORD code = GetLastError();
    wchar_t* text = nullptr;
    FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // A code with system text T gives "T (code)"; a code with no text gives just " (code)".
    QString message = text ? QString::fromWCharArray(text).trimmed() : QString();
    if (text) LocalFree(text);
    return QStringLiteral("%1 (%2)").arg(message).arg(code);
}

// Binds each SpoolerCalls slot to the matching winspool call, so spoolRaw can drive a raw job
// without Windows types. None of the lambdas captures anything.
SpoolerCalls windowsSpooler() {
    SpoolerCalls calls;
    calls.defaultPrinter = [](QString* name) {
        // A 512-character buffer: a default printer name longer than that makes GetDefaultPrinterW
        // fail, and the answer is then no default.
        std::vector<wchar_t> buffer(512, L'\0');
        DWORD size = DWORD(buffer.size());
        if (!GetDefaultPrinterW(buffer.data(), &size)) return false;
        *name = QString::fromWCharArray(buffer.data());
        return true;
    };
    calls.open = [](const QString& name, SpoolerCalls::Handle* handle) {
        // The wide copy must outlive OpenPrinterW, which takes a non-const pointer to the name.
        std::wstring wide = name.toStdWString();
        HANDLE h = nullptr;
        // The handle goes back as the opaque Handle, which the other slots then cast back to
        // HANDLE.
        if (!OpenPrinterW(wide.data(), &h, nullptr)) return false;
        *handle = h;
        return true;
    };
    calls.startDoc = [](SpoolerCalls::Handle handle, const QString& docName,
                        const QString& dataType) -> quint32 {
        std::wstring name = docName.toStdWString();
        std::wstring type = dataType.toStdWString();
        // Level-1 document info with no output file, so the job goes to the printer itself. The
        // answer is the spooler's job id, and 0 means StartDocPrinterW failed.
        DOC_INFO_1W info{};
        info.pDocName = name.data();
        info.pOutputFile = nullptr;
        info.pDatatype = type.data();
        return StartDocPrinterW(HANDLE(handle), 1, reinterpret_cast<LPBYTE>(&info));
    };
    calls.startPage = [](SpoolerCalls::Handle handle) { return StartPagePrinter(HANDLE(handle)) != 0; };
    calls.write = [](SpoolerCalls::Handle handle, const char* data, quint32 size, quint32* written) {
        DWORD count = 0;
        // count is passed back through written whether or not the call succeeds, so the caller
        // sees how much went out before a failure.
        const BOOL ok = WritePrinter(HANDLE(handle), const_cast<char*>(data), DWORD(size), &count);
        *written = quint32(count);
        return ok != 0;
    };
    calls.endPage = [](SpoolerCalls::Handle handle) { return EndPagePrinter(HANDLE(handle)) != 0; };
    calls.endDoc = [](SpoolerCalls::Handle handle) { return EndDocPrinter(HANDLE(handle)) != 0; };
    calls.close = [](SpoolerCalls::Handle handle) { return ClosePrinter(HANDLE(handle)) != 0; };
    calls.lastError = lastWindowsError;
    return calls;
}

class WindowsPrinting final : public QtDialogPrinting {
  public:
    // The printer name fills both of the first two fields. A printer is marked default only when
    // its name equals Qt's default printer name.
    QCoro::Task<QList<PrinterInfo>> printers() override {
        QList<PrinterInfo> out;
        const QString defaultName = QPrinterInfo::defaultPrinterName();
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            out.append({info.printerName(), info.printerName(), info.makeAndModel(),
                        info.printerName() == defaultName});
        }
        co_return out;
    }

    // The spooler takes pages, not PDF files: PDF jobs go through printPages.
    QCoro::Task<bool> printPdf(QString, PageFormat, QString, PdfSource) override {
        // Thrown from the coroutine body; the co_return below is there only so the body is a
        // coroutine.
        throw PrintingError(QStringLiteral("this system prints pages, not PDF files"));
        co_return false;
    }

    QCoro::Task<bool> printPages(QString printer, RasterDocument document) override {
        // A printer name Qt does not know yields false without building a QPrinter.
        if (!QPrinterInfo::printerInfo(printer).isNull()) {
            QPrinter qprinter(QPrinter::HighResolution);
            qprinter.setPrinterName(printer);
            // An invalid QPrinter means Qt could not set up that printer, and the job is answered
            // false.
            if (!qprinter.isValid()) co_return false;
            try {
                qtprint::paintPages(qprinter, document);
            } catch (const PrintingError& e) {
                qWarning().noquote() << "printer" << printer << "refused the job:" << e.message();
                co_return false;
            }
            co_return true;
        }
        co_return false;
    }

    RawSendResult sendRaw(const QString& printer, QByteArrayView bytes, const QString& jobName) override {
        // Built on the first raw job and reused after that. Its lambdas hold no state, so sharing
        // them between calls is harmless.
        static const SpoolerCalls calls = windowsSpooler();
        return spoolRaw(calls, printer, bytes, jobName);
    }

    QCoro::Task<QList<PrinterInventoryRow>> inventory() override {
        QList<PrinterInventoryRow> rows = co_await runWindowsPrinterQuery();
        co_return rows;
    }
};

}  // namespace

// A single function-local static, created on the first call and living until the program exits.
Printing& Printing::system() {
    static WindowsPrinting windows;
    return windows;
}

}  // namespace platform
