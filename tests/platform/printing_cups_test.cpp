// The CUPS printing against a real scheduler: see cups_test_queues.h for the queues.
#include "cups_test_queues.h"
#include "platform/pdf_writer.h"
#include "platform/printing.h"

#include <gtest/gtest.h>
#include <QPainter>
#include <chrono>
#include <csignal>
#include <memory>

namespace {

using platform::PageFormat;
using platform::Printing;
using platform::RasterDocument;
using platform::RawStatus;

// Fixture for tests run against a live print scheduler. One sink and one set of test queues are
// shared by every test; both are held in static members, created once for the suite and released
// after its last test.
class CupsPrintingTest : public ::testing::Test {
  protected:
    // The sink is created before the queues because the queues are built with the sink's port, so
    // the raw queue's socket address points at it. With no scheduler running, it returns early and
    // leaves both pointers null.
    static void SetUpTestSuite() {
        cups_test::ensureApplication();
        if (!cups_test::schedulerRunning()) return;
        _sink = std::make_unique<cups_test::TcpSink>();
        _queues = std::make_unique<cups_test::Queues>(_sink->port());
        // The user's own choice of default printer.
        qputenv("LPDEST", _queues->raw.toUtf8());
    }
    // Resets in the reverse of the creation order; resetting a null pointer, as when no scheduler
    // ran, does nothing.
    static void TearDownTestSuite() {
        _queues.reset();
        _sink.reset();
    }
    // REQUIRE_CUPS_SCHEDULER runs before the shared pointers are used. Clearing the sink makes
    // each waitFor count only what this test sent.
    void SetUp() override {
        REQUIRE_CUPS_SCHEDULER();
        ASSERT_TRUE(_queues->error.isEmpty()) << _queues->error.toStdString();
        _sink->clear();
    }

    Printing& printing() { return Printing::system(); }

    // Two pages of an 80 mm roll, 100 mm long, each with its own mark.
    static RasterDocument twoPages(const QString& jobName) {
        RasterDocument doc;
        doc.jobName = jobName;
        for (int page = 0; page < 2; ++page) {
            // 576 pixels across 80 mm is 7.2 pixels per mm, and 800 pixels down 100 mm is 8 per
            // mm.
            QImage image(576, 800, QImage::Format_RGB32);
            image.fill(Qt::white);
            // The mark starts at x 40 on the first page and x 240 on the second, so the pages
            // differ. The temporary painter ends at the semicolon, which finishes the painting
            // before the image is copied into the page.
            QPainter(&image).fillRect(40 + page * 200, 40, 120, 300, Qt::black);
            doc.pages.append({image, PageFormat::mm(80, 100), {}});
        }
        return doc;
    }

    static inline std::unique_ptr<cups_test::TcpSink> _sink;
    static inline std::unique_ptr<cups_test::Queues> _queues;
};

TEST_F(CupsPrintingTest, ListsTheQueuesWithTheDefaultFlag) {
    const QList<platform::PrinterInfo> printers = QCoro::waitFor(printing().printers());
    // A missing queue is recorded as a failure, but an empty PrinterInfo is still returned so the
    // checks after it run.
    auto find = [&](const QString& name) {
        for (const auto& p : printers) {
            if (p.name == name) return p;
        }
        ADD_FAILURE() << "not listed: " << name.toStdString();
        return platform::PrinterInfo{};
    };
    const auto raw = find(_queues->raw);
    const auto pdf = find(_queues->pdf);
    EXPECT_TRUE(raw.isDefault);
    EXPECT_EQ(raw.url, QStringLiteral("socket://127.0.0.1:%1").arg(_sink->port()));
    EXPECT_FALSE(pdf.isDefault);
    EXPECT_EQ(pdf.url, "cups-pdf:/");
    EXPECT_TRUE(pdf.model.contains("CUPS-PDF", Qt::CaseInsensitive)) << pdf.model.toStdString();
    // Exactly one printer may carry the default flag, and it must be the raw queue that
    // SetUpTestSuite named in LPDEST.
    int defaults = 0;
    for (const auto& p : printers) defaults += p.isDefault ? 1 : 0;
    EXPECT_EQ(defaults, 1);
}

TEST_F(CupsPrintingTest, RawBytesArriveUnchangedUnderTheJobName) {
    // The explicit length of 5 keeps the zero byte and everything after it.
    const QByteArray bytes("\x1bp\x00\x19\xfa", 5);
    const auto result = printing().sendRaw(_queues->raw, bytes, "Tovra drawer");
    ASSERT_EQ(result.status, RawStatus::Sent) << result.detail.toStdString();
    const QList<QByteArray> received = _sink->waitFor(1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], bytes);
    EXPECT_EQ(cups_test::newestJobTitle(_queues->raw), "Tovra drawer");
}

TEST_F(CupsPrintingTest, NoPrinterNamedUsesTheDefaultPrinter) {
    // An empty name makes sendRaw pick the default printer, which LPDEST made the raw queue;
    // result.printer reports the queue it chose.
    const auto result = printing().sendRaw(QString(), QByteArray("default"), "Tovra drawer");
    ASSERT_EQ(result.status, RawStatus::Sent) << result.detail.toStdString();
    EXPECT_EQ(result.printer, _queues->raw);
    const QList<QByteArray> received = _sink->waitFor(1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], "default");
}

// The two refusals have different statuses: an unknown name fails at opening, and a rejecting
// queue fails when the job starts.
TEST_F(CupsPrintingTest, UnknownAndRejectingQueuesRefuse) {
    const auto unknown = printing().sendRaw("tovra-no-such-printer", "x", "Tovra drawer");
    EXPECT_EQ(unknown.status, RawStatus::OpenFailed);
    const auto closed = printing().sendRaw(_queues->closed, "x", "Tovra drawer");
    EXPECT_EQ(closed.status, RawStatus::StartFailed);
    EXPECT_FALSE(closed.detail.isEmpty());

    const RasterDocument doc = twoPages("refused");
    EXPECT_FALSE(QCoro::waitFor(printing().printPages("tovra-no-such-printer", doc)));
    EXPECT_FALSE(QCoro::waitFor(printing().printPages(_queues->closed, doc)));
    // Waits up to 2000 ms and expects nothing at the sink, which shows that none of the four
    // refused calls sent data.
    EXPECT_TRUE(_sink->waitFor(1, 2000).isEmpty());
}

TEST_F(CupsPrintingTest, PdfArrivesByteForByteThroughTheRawQueue) {
    const RasterDocument doc = twoPages("two pages");
    const QByteArray expected = platform::PdfWriter::write(doc.pages);
    ASSERT_TRUE(QCoro::waitFor(printing().printPages(_queues->raw, doc)));
    const QList<QByteArray> received = _sink->waitFor(1);
    ASSERT_EQ(received.size(), 1);
    // The raw queue passes the job through unchanged, so the sink must hold exactly the PdfWriter
    // output for the same pages. Comparing with == and printing only the sizes keeps a whole PDF
    // out of a failure message.
    EXPECT_TRUE(received[0] == expected) << received[0].size() << " bytes against " << expected.size();
    EXPECT_EQ(cups_test::newestJobTitle(_queues->raw), "two pages");
}

TEST_F(CupsPrintingTest, PdfQueueKeepsThePageSize) {
    // The process id makes the title unique, so waitForCupsPdfFile picks this run's file from the
    // shared output folder.
    const QString title = QStringLiteral("tovra-test-%1").arg(::getpid());
    ASSERT_TRUE(QCoro::waitFor(printing().printPages(_queues->pdf, twoPages(title))));
    const QString path = cups_test::waitForCupsPdfFile(title);
    ASSERT_FALSE(path.isEmpty()) << "no PDF from cups-pdf in " << cups_test::cupsPdfFolder().toStdString();
    const cups_test::PdfInfo info = cups_test::pdfInfo(path);
    // The file is removed as soon as its facts are read, so it does not remain whatever the checks
    // below find.
    QFile::remove(path);
    EXPECT_EQ(info.pages, 2) << info.text.toStdString();
    // 80 x 100 mm; the PostScript step in between rounds to whole points.
    EXPECT_NEAR(info.widthPt, 226.77, 0.6) << info.text.toStdString();
    // 100 mm is 100 / 25.4 × 72 = 283.46 points, and 80 mm is 226.77.
    EXPECT_NEAR(info.heightPt, 283.46, 0.6);
}

// A scheduler that stops answering ends each call after the call time-out as "did not answer"
// instead of holding the counter. The test pauses the test command's own scheduler for a few
// seconds (scripts/cups_for_tests.sh names it) and never any other process.
TEST_F(CupsPrintingTest, AStalledSchedulerEndsEveryCallAsNoAnswer) {
    // Without the process id in the environment, the test fails when inCi() is true and is skipped
    // otherwise.
    const qint64 pid = qEnvironmentVariableIntValue("TOVRA_TEST_CUPSD_PID");
    if (pid <= 0) {
        if (cups_test::inCi()) FAIL() << "CI runs the printing tests on the test command's own scheduler";
        GTEST_SKIP() << "needs the test command's own scheduler (scripts/cups_for_tests.sh)";
    }
    // Paused stops the process on construction and continues it on destruction, so the scheduler
    // resumes even when an assertion leaves the test early. The saved timeout is initialised
    // before the constructor body runs, so it records the old value before the 1500 ms one
    // replaces it.
    struct Paused {
        pid_t pid;
        std::chrono::milliseconds timeout = Printing::callTimeout();
        explicit Paused(pid_t p) : pid(p) {
            Printing::setCallTimeout(std::chrono::milliseconds(1500));
            ::kill(pid, SIGSTOP);
        }
        ~Paused() {
            ::kill(pid, SIGCONT);
            Printing::setCallTimeout(timeout);
        }
    };
    const Paused paused{pid_t(pid)};

    // Whether the call ended as "did not answer". The error is caught inside a coroutine: the
    // task library's waitFor does not come back from a task that throws.
    auto noAnswer = [](auto task) {
        // The task is moved into co_await. The result is true only when the call throws a
        // PrintingError whose noAnswer() is true; a call that completes gives false.
        auto caught = [](decltype(task) call) -> QCoro::Task<bool> {
            bool stalled = false;
            try {
                co_await std::move(call);
            } catch (const platform::PrintingError& e) {
                stalled = e.noAnswer();
            }
            co_return stalled;
        };
        return QCoro::waitFor(caught(std::move(task)));
    };
    EXPECT_TRUE(noAnswer(printing().printers()));
    EXPECT_TRUE(noAnswer(printing().inventory()));
    // A queue that does not exist: a stale job must not be left behind when the scheduler wakes.
    EXPECT_TRUE(noAnswer(printing().printPages(QStringLiteral("tovra-no-such-printer"), twoPages("stalled"))));
    // sendRaw returns its outcome directly instead of through a task, so a stall shows up as the
    // NoAnswer status rather than as an exception.
    EXPECT_EQ(printing().sendRaw(QStringLiteral("tovra-no-such-printer"), "x", "stalled").status,
              RawStatus::NoAnswer);
}

}  // namespace
