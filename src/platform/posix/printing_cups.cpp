// Printing on Linux through CUPS: the queues of the local scheduler (or the one CUPS_SERVER
// names), the user's default printer (LPDEST, PRINTER, lpoptions) before the system's, jobs
// sent as PDF with their page size, raw jobs sent unchanged.
#include "platform/pdf_writer.h"
#include "platform/printing.h"
#include "platform/printing_qt.h"

#include <cups/cups.h>
#include <QDebug>
#include <QFuture>
#include <QPromise>
#include <QThreadPool>
#include <memory>

#include <qcoro/qcorofuture.h>

namespace platform {

namespace {

// The scheduler could not be reached at all, as against a request it answered with a refusal.
bool schedulerUnreachable() {
    return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

QString lastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

bool failed(ipp_status_t status) {
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The default destination's queue name: the user's choice, else the system's; empty when
// there is none. Throws when the scheduler cannot be reached.
QString defaultPrinterName() {
    cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, nullptr, nullptr);
    if (!dest) {
        if (schedulerUnreachable())
            throw PrintingError(QStringLiteral("no print server: ") + lastCupsError());
        return QString();
    }
    const QString name = QString::fromUtf8(dest->name);
    cupsFreeDests(1, dest);
    return name;
}

// Every queue of the scheduler with what printer detection reads of it.
QList<PrinterInventoryRow> queryQueues() {
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "device-uri", "printer-make-and-model",
                                         "printer-state", "media-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/"),
                                                          &ippDelete);
    if (!response || failed(cupsLastError())) {
        // A scheduler without queues answers "not found".
        if (cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND) return {};
        throw PrintingError(QStringLiteral("cannot list printers: ") + lastCupsError());
    }
    QList<PrinterInventoryRow> rows;
    PrinterInventoryRow row;
    bool inPrinter = false;
    auto flush = [&] {
        if (inPrinter && !row.name.isEmpty()) rows.append(row);
        row = PrinterInventoryRow{};
        inPrinter = false;
    };
    for (ipp_attribute_t* a = ippFirstAttribute(response.get()); a; a = ippNextAttribute(response.get())) {
        const char* name = ippGetName(a);
        if (!name || ippGetGroupTag(a) != IPP_TAG_PRINTER) {  // a separator ends one printer
            flush();
            continue;
        }
        inPrinter = true;
        const QByteArray key(name);
        if (key == "printer-name") {
            row.name = QString::fromUtf8(ippGetString(a, 0, nullptr));
        } else if (key == "device-uri") {
            row.port = QString::fromUtf8(ippGetString(a, 0, nullptr));
        } else if (key == "printer-make-and-model") {
            row.driver = QString::fromUtf8(ippGetString(a, 0, nullptr));
        } else if (key == "printer-state") {
            row.status = ippGetInteger(a, 0);
            row.offline = row.status == IPP_PSTATE_STOPPED;
        } else if (key == "media-supported") {
            for (int i = 0; i < ippGetCount(a); ++i) {
                row.papers.append(describeMediaName(QString::fromUtf8(ippGetString(a, i, nullptr))));
            }
        }
    }
    flush();
    const QString defaultName = defaultPrinterName();
    for (PrinterInventoryRow& r : rows) r.isDefault = r.name == defaultName;
    return rows;
}

// What a job of the scheduler came to: accepted, refused (with CUPS's words), or the
// scheduler could not be reached.
struct JobOutcome {
    bool accepted = false;
    bool unreachable = false;
    bool notStarted = false;  // the job was not even created
    QString detail;
};

JobOutcome submit(const QString& printer, const QString& title, const char* format, const QByteArray& data,
                  const QList<std::pair<QByteArray, QByteArray>>& options) {
    JobOutcome outcome;
    const QByteArray queue = printer.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    cups_option_t* opts = nullptr;
    int count = 0;
    for (const auto& [name, value] : options)
        count = cupsAddOption(name.constData(), value.constData(), count, &opts);
    const int job = cupsCreateJob(CUPS_HTTP_DEFAULT, queue.constData(), jobTitle.constData(), count, opts);
    cupsFreeOptions(count, opts);
    if (job == 0) {
        outcome.unreachable = schedulerUnreachable();
        outcome.notStarted = true;
        outcome.detail = lastCupsError();
        return outcome;
    }
    http_status_t http =
        cupsStartDocument(CUPS_HTTP_DEFAULT, queue.constData(), job, jobTitle.constData(), format, 1);
    if (http == HTTP_STATUS_CONTINUE && !data.isEmpty()) {
        http = cupsWriteRequestData(CUPS_HTTP_DEFAULT, data.constData(), size_t(data.size()));
    }
    // The answer is read also after a failed write, which leaves the connection usable.
    const ipp_status_t status = cupsFinishDocument(CUPS_HTTP_DEFAULT, queue.constData());
    if (http != HTTP_STATUS_CONTINUE || failed(status)) {
        outcome.unreachable = schedulerUnreachable();
        outcome.detail = lastCupsError();
        // A job that did not get its document whole must not print half of it later.
        cupsCancelJob2(CUPS_HTTP_DEFAULT, queue.constData(), job, 0);
        return outcome;
    }
    outcome.accepted = true;
    return outcome;
}

// Runs blocking CUPS work on a pool thread so the counter's event loop never waits for the
// scheduler. work must not throw; it reports failures in its answer.
template <typename T>
QCoro::Task<T> offThread(std::function<T()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    T result = co_await future;
    co_return result;
}

struct QueueList {
    QList<PrinterInventoryRow> rows;
    QString error;
};

QCoro::Task<QList<PrinterInventoryRow>> queuesOffThread() {
    std::function<QueueList()> work = [] {
        QueueList out;
        try {
            out.rows = queryQueues();
        } catch (const PrintingError& e) {
            out.error = e.message();
        }
        return out;
    };
    const QueueList list = co_await offThread<QueueList>(std::move(work));
    if (!list.error.isEmpty()) throw PrintingError(list.error);
    co_return list.rows;
}

class CupsPrinting final : public QtDialogPrinting {
  public:
    QCoro::Task<QList<PrinterInfo>> printers() override {
        const QList<PrinterInventoryRow> rows = co_await queuesOffThread();
        QList<PrinterInfo> out;
        out.reserve(rows.size());
        for (const PrinterInventoryRow& row : rows)
            out.append({row.name, row.port, row.driver, row.isDefault});
        co_return out;
    }

    QCoro::Task<bool> printPdf(QString printer, PageFormat format, QString jobName, PdfSource pdf) override {
        const QByteArray bytes = pdf(format);
        const QByteArray size = format.customSizeName().toUtf8();
        std::function<JobOutcome()> work = [printer, jobName, bytes, size] {
            return submit(printer, jobName, CUPS_FORMAT_PDF, bytes, {{"PageSize", size}, {"media", size}});
        };
        const JobOutcome outcome = co_await offThread<JobOutcome>(std::move(work));
        if (outcome.unreachable) throw PrintingError(QStringLiteral("no print server: ") + outcome.detail);
        if (!outcome.accepted)
            qWarning().noquote() << "printer" << printer << "refused the job:" << outcome.detail;
        co_return outcome.accepted;
    }

    QCoro::Task<bool> printPages(QString printer, RasterDocument document) override {
        const QByteArray bytes = PdfWriter::write(document.pages);
        PdfSource source = [bytes](const PageFormat&) { return bytes; };
        const bool accepted =
            co_await printPdf(printer, document.format(), document.jobName, std::move(source));
        co_return accepted;
    }

    RawSendResult sendRaw(const QString& printer, QByteArrayView bytes, const QString& jobName) override {
        RawSendResult result;
        result.printer = printer.isEmpty() ? defaultPrinterName() : printer;
        if (result.printer.isEmpty()) {
            result.status = RawStatus::NoDefaultPrinter;
            return result;
        }
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, result.printer.toUtf8().constData(), nullptr);
        if (!dest) {
            if (schedulerUnreachable())
                throw PrintingError(QStringLiteral("no print server: ") + lastCupsError());
            result.status = RawStatus::OpenFailed;
            result.detail = lastCupsError();
            return result;
        }
        cupsFreeDests(1, dest);
        const JobOutcome outcome = submit(result.printer, jobName, CUPS_FORMAT_RAW, bytes.toByteArray(), {});
        if (outcome.unreachable) throw PrintingError(QStringLiteral("no print server: ") + outcome.detail);
        if (!outcome.accepted) {
            result.status = outcome.notStarted ? RawStatus::StartFailed : RawStatus::WriteFailed;
            result.detail = outcome.detail;
        }
        return result;
    }

    QCoro::Task<QList<PrinterInventoryRow>> inventory() override {
        QList<PrinterInventoryRow> rows = co_await queuesOffThread();
        co_return rows;
    }
};

}  // namespace

Printing& Printing::system() {
    static CupsPrinting cups;
    return cups;
}

}  // namespace platform
