// Printing on Linux through CUPS: the queues of the local scheduler (or the one CUPS_SERVER
// names), the user's default printer (LPDEST, PRINTER, lpoptions) before the system's, jobs
// sent as PDF with their page size, raw jobs sent unchanged. Each call opens its own
// connection whose every wait is bounded by Printing::callTimeout(): a scheduler that stops
// answering ends the call as "did not answer" instead of holding it.
#include "platform/pdf_writer.h"
#include "platform/printing.h"
#include "platform/printing_qt.h"

#include <cups/cups.h>
#include <QDebug>
#include <QElapsedTimer>
#include <QFuture>
#include <QFutureWatcher>
#include <QPromise>
#include <QThreadPool>
#include <cerrno>
#include <cstring>
#include <future>
#include <memory>
#include <thread>

#include <qcoro/qcorosignal.h>

namespace platform {

namespace {

// The scheduler could not be reached at all, as against a request it answered with a refusal.
bool schedulerUnreachable() {
    return cupsLastError() == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

QString lastCupsError() {
    return QString::fromUtf8(cupsLastErrorString());
}

const QString kNoAnswer = QStringLiteral("the print server did not answer");

// One connection to the scheduler for one call. Every wait on it (connecting, sending,
// reading the answer) gives up after the call time-out and remembers that it did.
class Connection {
  public:
    Connection() {
        const int ms = int(std::min<qint64>(Printing::callTimeout().count(), 24LL * 3600 * 1000));
        QElapsedTimer connecting;
        connecting.start();
        _http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, ms, nullptr);
        if (!_http) {
            _failure = QString::fromLocal8Bit(std::strerror(errno));
            _timedOut = connecting.elapsed() >= ms;
            return;
        }
        httpSetTimeout(_http, ms / 1000.0, &Connection::giveUp, this);
    }
    ~Connection() {
        if (_http) httpClose(_http);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    http_t* get() const { return _http; }
    bool timedOut() const { return _timedOut; }
    // Throws when the scheduler could not be reached or did not answer.
    void requireOpen() const {
        if (_timedOut) throw PrintingError(kNoAnswer, true);
        if (!_http) throw PrintingError(QStringLiteral("no print server: ") + _failure);
    }
    // Throws when a wait of the last request ran out of time.
    void requireAnswered() const {
        if (_timedOut) throw PrintingError(kNoAnswer, true);
    }

  private:
    static int giveUp(http_t* http, void* self) {
        static_cast<Connection*>(self)->_timedOut = true;
        // The library retries some requests on its own; a closed line makes each retry fail at
        // once instead of waiting out the time again.
        httpShutdown(http);
        return 0;
    }

    http_t* _http = nullptr;
    bool _timedOut = false;
    QString _failure;
};

bool failed(ipp_status_t status) {
    return status > IPP_STATUS_OK_EVENTS_COMPLETE;
}

// The default destination's queue name: the user's choice, else the system's; empty when
// there is none. Throws when the scheduler cannot be reached.
QString defaultPrinterName(const Connection& http) {
    cups_dest_t* dest = cupsGetNamedDest(http.get(), nullptr, nullptr);
    http.requireAnswered();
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
    Connection http;
    http.requireOpen();
    ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
    static const char* const wanted[] = {"printer-name", "device-uri", "printer-make-and-model",
                                         "printer-state", "media-supported"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", int(std::size(wanted)),
                  nullptr, wanted);
    std::unique_ptr<ipp_t, decltype(&ippDelete)> response(cupsDoRequest(http.get(), request, "/"), &ippDelete);
    http.requireAnswered();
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
    const QString defaultName = defaultPrinterName(http);
    for (PrinterInventoryRow& r : rows) r.isDefault = r.name == defaultName;
    return rows;
}

// What a job of the scheduler came to: accepted, refused (with CUPS's words), or the
// scheduler could not be reached.
struct JobOutcome {
    bool accepted = false;
    bool unreachable = false;
    bool notStarted = false;  // the job was not even created
    bool noAnswer = false;    // the scheduler stopped answering on the way
    QString detail;
};

JobOutcome submit(const Connection& http, const QString& printer, const QString& title, const char* format, const QByteArray& data,
                  const QList<std::pair<QByteArray, QByteArray>>& options) {
    JobOutcome outcome;
    const QByteArray queue = printer.toUtf8();
    const QByteArray jobTitle = title.toUtf8();
    cups_option_t* opts = nullptr;
    int count = 0;
    for (const auto& [name, value] : options)
        count = cupsAddOption(name.constData(), value.constData(), count, &opts);
    const int job = cupsCreateJob(http.get(), queue.constData(), jobTitle.constData(), count, opts);
    cupsFreeOptions(count, opts);
    if (job == 0) {
        outcome.noAnswer = http.timedOut();
        outcome.unreachable = schedulerUnreachable();
        outcome.notStarted = true;
        outcome.detail = lastCupsError();
        return outcome;
    }
    http_status_t sent = cupsStartDocument(http.get(), queue.constData(), job, jobTitle.constData(), format, 1);
    if (sent == HTTP_STATUS_CONTINUE && !data.isEmpty()) {
        sent = cupsWriteRequestData(http.get(), data.constData(), size_t(data.size()));
    }
    // The answer is read also after a failed write, which leaves the connection usable.
    const ipp_status_t status = http.timedOut() ? IPP_STATUS_ERROR_SERVICE_UNAVAILABLE
                                                : cupsFinishDocument(http.get(), queue.constData());
    if (sent != HTTP_STATUS_CONTINUE || failed(status) || http.timedOut()) {
        outcome.noAnswer = http.timedOut();
        outcome.unreachable = schedulerUnreachable();
        outcome.detail = lastCupsError();
        // A job that did not get its document whole must not print half of it later. A
        // scheduler that stopped answering is not asked again: the cancel would wait as long.
        if (!outcome.noAnswer) cupsCancelJob2(http.get(), queue.constData(), job, 0);
        return outcome;
    }
    outcome.accepted = true;
    return outcome;
}

// Runs blocking CUPS work on a pool thread so the counter's event loop never waits for the
// scheduler. work must not throw; it reports failures in its answer. Should the work outlast
// twice the call time-out (the library waiting somewhere the time-out does not reach), the
// caller is answered "did not answer" and the work is left to end on its own.
template <typename T>
QCoro::Task<T> offThread(std::function<T()> work) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
        promise->addResult(work());
        promise->finish();
    });
    QFutureWatcher<T> watcher;
    watcher.setFuture(future);
    if (!future.isFinished()) {
        const auto limit = 2 * Printing::callTimeout() + std::chrono::milliseconds(500);
        co_await qCoro(&watcher, &QFutureWatcherBase::finished, limit);
    }
    if (!future.isFinished()) throw PrintingError(kNoAnswer, true);
    T result = future.result();
    co_return result;
}

struct QueueList {
    QList<PrinterInventoryRow> rows;
    QString error;
    bool noAnswer = false;
};

QCoro::Task<QList<PrinterInventoryRow>> queuesOffThread() {
    std::function<QueueList()> work = [] {
        QueueList out;
        try {
            out.rows = queryQueues();
        } catch (const PrintingError& e) {
            out.error = e.message();
            out.noAnswer = e.noAnswer();
        }
        return out;
    };
    const QueueList list = co_await offThread<QueueList>(std::move(work));
    if (!list.error.isEmpty()) throw PrintingError(list.error, list.noAnswer);
    co_return list.rows;
}

// sendRaw's work: looks the printer up and sends the bytes as one raw job. Throws
// PrintingError when the scheduler cannot be reached at all.
RawSendResult rawSend(const QString& printer, const QByteArray& bytes, const QString& jobName) {
    RawSendResult result;
    Connection http;
    try {
        http.requireOpen();
        result.printer = printer.isEmpty() ? defaultPrinterName(http) : printer;
    } catch (const PrintingError& e) {
        if (!e.noAnswer()) throw;
        result.printer = printer;
        result.status = RawStatus::NoAnswer;
        result.detail = e.message();
        return result;
    }
    if (result.printer.isEmpty()) {
        result.status = RawStatus::NoDefaultPrinter;
        return result;
    }
    cups_dest_t* dest = cupsGetNamedDest(http.get(), result.printer.toUtf8().constData(), nullptr);
    if (http.timedOut()) {
        if (dest) cupsFreeDests(1, dest);
        result.status = RawStatus::NoAnswer;
        result.detail = kNoAnswer;
        return result;
    }
    if (!dest) {
        if (schedulerUnreachable()) throw PrintingError(QStringLiteral("no print server: ") + lastCupsError());
        result.status = RawStatus::OpenFailed;
        result.detail = lastCupsError();
        return result;
    }
    cupsFreeDests(1, dest);
    const JobOutcome outcome = submit(http, result.printer, jobName, CUPS_FORMAT_RAW, bytes, {});
    if (outcome.noAnswer) {
        result.status = RawStatus::NoAnswer;
        result.detail = kNoAnswer;
        return result;
    }
    if (outcome.unreachable) throw PrintingError(QStringLiteral("no print server: ") + outcome.detail);
    if (!outcome.accepted) {
        result.status = outcome.notStarted ? RawStatus::StartFailed : RawStatus::WriteFailed;
        result.detail = outcome.detail;
    }
    return result;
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
            Connection http;
            if (!http.get()) {
                JobOutcome outcome;
                outcome.noAnswer = http.timedOut();
                outcome.unreachable = true;
                outcome.detail = QStringLiteral("cannot connect");
                return outcome;
            }
            return submit(http, printer, jobName, CUPS_FORMAT_PDF, bytes, {{"PageSize", size}, {"media", size}});
        };
        const JobOutcome outcome = co_await offThread<JobOutcome>(std::move(work));
        if (outcome.noAnswer) throw PrintingError(kNoAnswer, true);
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
        // On a thread of its own with a deadline: the library's lookup of a printer may retry on
        // connections the call time-out does not reach, and the counter must not wait for it.
        struct Answer {
            RawSendResult result;
            QString error;  // a scheduler that cannot be reached at all
        };
        auto answer = std::make_shared<std::promise<Answer>>();
        std::future<Answer> done = answer->get_future();
        std::thread([answer, printer, data = bytes.toByteArray(), jobName] {
            Answer out;
            try {
                out.result = rawSend(printer, data, jobName);
            } catch (const PrintingError& e) {
                out.error = e.message();
            }
            answer->set_value(out);
        }).detach();
        const auto limit = 2 * Printing::callTimeout() + std::chrono::milliseconds(500);
        if (done.wait_for(limit) != std::future_status::ready) {
            RawSendResult result;
            result.printer = printer;
            result.status = RawStatus::NoAnswer;
            result.detail = kNoAnswer;
            return result;
        }
        const Answer out = done.get();
        if (!out.error.isEmpty()) throw PrintingError(out.error);
        return out.result;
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
