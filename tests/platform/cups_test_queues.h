#pragma once
// A real print server for tests: print queues made on the running CUPS scheduler for one test
// process, a raw queue whose socket backend delivers each job to a TCP sink on the loopback
// inside the test, a queue through cups-pdf and a queue that rejects jobs. Queue names carry
// the process id, so test processes running side by side never share a queue.
//
// The test command starts the scheduler when none runs. Without one these tests are skipped,
// except under CI=true, where a missing scheduler is a failure.
#include <arpa/inet.h>
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace cups_test {

// The widget application the printing layer's coroutines and dialogs run on.
inline void ensureApplication() {
    static int argc = 1;
    static char name[] = "tovra-tests";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance()) new QApplication(argc, argv);
}

inline bool inCi() {
    const char* ci = std::getenv("CI");
    return ci && QByteArray(ci).toLower() == "true";
}

// True when a CUPS scheduler answers.
inline bool schedulerRunning() {
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, ippNewRequest(IPP_OP_CUPS_GET_DEFAULT), "/");
    ippDelete(response);
    return cupsLastError() != IPP_STATUS_ERROR_SERVICE_UNAVAILABLE;
}

// Runs a CUPS command-line tool; its error text when it failed, empty when it worked.
inline QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000))
        return program + QStringLiteral(" did not finish: ") + process.errorString();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        return program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    }
    return {};
}

// A TCP listener on 127.0.0.1 that keeps what each connection sent until it closed.
class TcpSink {
  public:
    TcpSink() {
        _listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(_listener, 8) != 0 ||
            ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            ADD_FAILURE() << "cannot listen on the loopback";
            return;
        }
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~TcpSink() {
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        if (_thread.joinable()) _thread.join();
    }
    TcpSink(const TcpSink&) = delete;
    TcpSink& operator=(const TcpSink&) = delete;

    int port() const { return _port; }

    // Waits until count connections have ended and answers what each sent (fewer when the
    // time ran out).
    QList<QByteArray> waitFor(qsizetype count, int timeoutMs = 30000) {
        std::unique_lock lock(_mutex);
        _changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return _received.size() >= count; });
        return _received;
    }
    void clear() {
        std::lock_guard lock(_mutex);
        _received.clear();
    }

  private:
    void serve() {
        for (;;) {
            const int connection = ::accept(_listener, nullptr, nullptr);
            if (connection < 0) return;  // the listener was shut down
            QByteArray data;
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n <= 0) break;
                data.append(buffer, n);
            }
            ::close(connection);
            std::lock_guard lock(_mutex);
            _received.append(data);
            _changed.notify_all();
        }
    }

    int _listener = -1;
    int _port = 0;
    std::thread _thread;
    std::mutex _mutex;
    std::condition_variable _changed;
    QList<QByteArray> _received;
};

// The queues of one test process.
class Queues {
  public:
    explicit Queues(int sinkPort) {
        const QString pid = QString::number(::getpid());
        raw = QStringLiteral("tovra-test-raw-") + pid;
        pdf = QStringLiteral("tovra-test-pdf-") + pid;
        closed = QStringLiteral("tovra-test-closed-") + pid;
        const QString sink = QStringLiteral("socket://127.0.0.1:%1").arg(sinkPort);
        error = run("lpadmin", {"-p", raw, "-E", "-v", sink});
        if (error.isEmpty()) {
            error = run("lpadmin",
                        {"-p", pdf, "-E", "-v", "cups-pdf:/", "-m", "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd"});
        }
        if (error.isEmpty()) error = run("lpadmin", {"-p", closed, "-E", "-v", sink});
        if (error.isEmpty()) error = run("cupsreject", {closed});
    }
    ~Queues() {
        for (const QString& queue : {raw, pdf, closed}) run("lpadmin", {"-x", queue});
    }
    Queues(const Queues&) = delete;
    Queues& operator=(const Queues&) = delete;

    QString raw, pdf, closed;
    QString error;  // empty when every queue was made
};

// A sink and the queues on it, the raw queue being the user's default printer while it lives.
struct TestPrinters {
    TestPrinters() { qputenv("LPDEST", queues.raw.toUtf8()); }
    ~TestPrinters() { qunsetenv("LPDEST"); }
    TcpSink sink;
    Queues queues{sink.port()};
};

// The title of the newest job of a queue, waiting for it to be listed.
inline QString newestJobTitle(const QString& queue) {
    cups_job_t* jobs = nullptr;
    const int count =
        cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, queue.toUtf8().constData(), 0, CUPS_WHICHJOBS_ALL);
    QString title;
    int newest = 0;
    for (int i = 0; i < count; ++i) {
        if (jobs[i].id > newest) {
            newest = jobs[i].id;
            title = QString::fromUtf8(jobs[i].title);
        }
    }
    cupsFreeJobs(count, jobs);
    return title;
}

// The folder where cups-pdf puts the PDFs of the user running the tests.
inline QString cupsPdfFolder() {
    const passwd* user = ::getpwuid(::getuid());
    QString out = QStringLiteral("${HOME}/PDF");
    QFile conf(QStringLiteral("/etc/cups/cups-pdf.conf"));
    if (conf.open(QIODevice::ReadOnly)) {
        static const QRegularExpression line(QStringLiteral("^\\s*Out\\s+(\\S.*)$"),
                                             QRegularExpression::MultilineOption);
        const auto m = line.match(QString::fromUtf8(conf.readAll()));
        if (m.hasMatch()) out = m.captured(1).trimmed();
    }
    out.replace(QStringLiteral("${HOME}"), user ? QString::fromLocal8Bit(user->pw_dir) : QDir::homePath());
    out.replace(QStringLiteral("${USER}"), user ? QString::fromLocal8Bit(user->pw_name) : QString());
    return out;
}

// Waits for cups-pdf's file of the job titled title and answers its path, or empty.
inline QString waitForCupsPdfFile(const QString& title, int timeoutMs = 60000) {
    const QDir folder(cupsPdfFolder());
    QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        for (const QString& name : folder.entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (name.contains(title)) {
                const QString path = folder.filePath(name);
                // cups-pdf writes the file in place: wait until it has its end.
                QFile file(path);
                if (file.open(QIODevice::ReadOnly) && file.readAll().trimmed().endsWith("%%EOF")) return path;
            }
        }
        QThread::msleep(200);
    }
    return {};
}

// What pdfinfo tells of a PDF file: its page count and the first page's size in points, or
// -1 for what it did not tell.
struct PdfInfo {
    int pages = -1;
    double widthPt = -1;
    double heightPt = -1;
    QString text;  // pdfinfo's whole answer, for a failure message
};

inline PdfInfo pdfInfo(const QString& path) {
    PdfInfo info;
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    if (!process.waitForFinished(30000)) return info;
    info.text = QString::fromUtf8(process.readAllStandardOutput());
    const auto pages = QRegularExpression(QStringLiteral("Pages: +(\\d+)\\n")).match(info.text);
    if (pages.hasMatch()) info.pages = pages.captured(1).toInt();
    const auto size =
        QRegularExpression(QStringLiteral("Page size: +([\\d.]+) x ([\\d.]+) pts")).match(info.text);
    if (size.hasMatch()) {
        info.widthPt = size.captured(1).toDouble();
        info.heightPt = size.captured(2).toDouble();
    }
    return info;
}

}  // namespace cups_test

// Skips the test without a scheduler, or fails it under CI.
#define REQUIRE_CUPS_SCHEDULER()                                                         \
    do {                                                                                 \
        if (!cups_test::schedulerRunning()) {                                            \
            if (cups_test::inCi()) FAIL() << "no CUPS scheduler is running";             \
            GTEST_SKIP() << "no CUPS scheduler is running (scripts/test.sh starts one)"; \
        }                                                                                \
    } while (false)
