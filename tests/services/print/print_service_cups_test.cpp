// The print service through a real CUPS scheduler: see ../../platform/cups_test_queues.h for
// the queues. A receipt sent to the raw queue must reach the printer's socket as the very PDF
// the service built, and one through cups-pdf must come out on an 80 mm page.
#include "../../platform/cups_test_queues.h"
#include "platform/pdf_writer.h"
#include "platform/printing.h"
#include "receipt_test_support.h"
#include "services/print/doc_builder.h"
#include "services/print/print_service.h"

#include <gtest/gtest.h>

namespace {

using print::PrintOutcome;
using print::PrintService;
using services::PrintRoute;

// This machine's printing, keeping a copy of every PDF handed to a printer.
class RecordingPrinting final : public platform::Printing {
  public:
    explicit RecordingPrinting(platform::Printing& inner) : _inner(inner) {}

    QList<QByteArray> pdfs;

    QCoro::Task<QList<platform::PrinterInfo>> printers() override { return _inner.printers(); }
    QCoro::Task<bool> printPdf(QString printer, platform::PageFormat format, QString jobName,
                               platform::PdfSource pdf) override {
        const QByteArray bytes = pdf(format);
        pdfs.append(bytes);
        platform::PdfSource same = [bytes](const platform::PageFormat&) { return bytes; };
        return _inner.printPdf(printer, format, jobName, std::move(same));
    }
    QCoro::Task<bool> printPages(QString printer, platform::RasterDocument document) override {
        // The very bytes the CUPS layer sends for these pages.
        pdfs.append(platform::PdfWriter::write(document.pages));
        return _inner.printPages(printer, document);
    }
    QCoro::Task<std::optional<QString>> printWithDialog(platform::RasterDocument document) override {
        return _inner.printWithDialog(document);
    }
    QCoro::Task<bool> savePdf(QByteArray pdf, QString fileName) override {
        return _inner.savePdf(pdf, fileName);
    }
    platform::RawSendResult sendRaw(const QString& printer, QByteArrayView bytes,
                                    const QString& jobName) override {
        return _inner.sendRaw(printer, bytes, jobName);
    }
    QCoro::Task<QList<platform::PrinterInventoryRow>> inventory() override { return _inner.inventory(); }

  private:
    platform::Printing& _inner;
};

class PrintServiceCupsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        cups_test::ensureApplication();
        REQUIRE_CUPS_SCHEDULER();
        _printers = std::make_unique<cups_test::TestPrinters>();
        ASSERT_TRUE(queues().error.isEmpty()) << queues().error.toStdString();
        _scope = std::make_unique<platform::ScopedPrinting>(_recording);
        _service = std::make_unique<PrintService>(_settings.settings());
    }
    void TearDown() override {
        _service.reset();
        _scope.reset();
        _printers.reset();
    }

    const cups_test::Queues& queues() { return _printers->queues; }
    services::AppSettings& settings() { return _settings.settings(); }

    receipttest::SettingsFixture _settings;
    RecordingPrinting _recording{platform::Printing::system()};
    std::unique_ptr<cups_test::TestPrinters> _printers;
    std::unique_ptr<platform::ScopedPrinting> _scope;
    std::unique_ptr<PrintService> _service;
};

TEST_F(PrintServiceCupsTest, ListsTheQueuesWithTheDefaultPrinter) {
    const QList<platform::PrinterInfo> printers = QCoro::waitFor(_service->listPrinters());
    QStringList names;
    QString defaultPrinter;
    for (const platform::PrinterInfo& p : printers) {
        names << p.name;
        if (p.isDefault) defaultPrinter = p.name;
    }
    EXPECT_TRUE(names.contains(queues().raw)) << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains(queues().pdf));
    EXPECT_TRUE(names.contains(queues().closed));
    EXPECT_EQ(defaultPrinter, queues().raw);
}

// The sample receipt, through the default printer (the raw queue), arrives as the PDF built.
TEST_F(PrintServiceCupsTest, SampleReceiptArrivesAsTheBuiltPdf) {
    const print::PrintResult result = QCoro::waitFor(_service->printDoc(
        "test", _service->docs().sampleReceipt(), std::nullopt, false, PrintRoute(true, "", 1, "t80")));
    ASSERT_EQ(result.outcome, PrintOutcome::printed) << result.message.toStdString();
    ASSERT_EQ(_recording.pdfs.size(), 1);
    const QList<QByteArray> received = _printers->sink.waitFor(1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received[0] == _recording.pdfs[0])
        << received[0].size() << " bytes against " << _recording.pdfs[0].size();
    EXPECT_EQ(cups_test::newestJobTitle(queues().raw), "صفحة اختبار");
    EXPECT_EQ(_service->log().first().printer, queues().raw);
    EXPECT_TRUE(_service->log().first().ok);
}

// Through cups-pdf, named by the route: an 80 mm page as long as the receipt, in two copies.
TEST_F(PrintServiceCupsTest, ReceiptThroughCupsPdfKeepsTheRollWidth) {
    const QString title = QStringLiteral("tovra-svc-%1").arg(::getpid());
    settings().setRoute(title, PrintRoute(true, queues().pdf, 2, "t80"));
    const print::PrintResult result =
        QCoro::waitFor(_service->printDoc(title, _service->docs().sampleReceipt()));
    ASSERT_EQ(result.outcome, PrintOutcome::printed) << result.message.toStdString();
    const QString path = cups_test::waitForCupsPdfFile(title);
    ASSERT_FALSE(path.isEmpty()) << "no PDF from cups-pdf in " << cups_test::cupsPdfFolder().toStdString();
    const cups_test::PdfInfo info = cups_test::pdfInfo(path);
    QFile::remove(path);
    EXPECT_EQ(info.pages, 2) << info.text.toStdString();
    // 80 mm; the PostScript step in between rounds to whole points.
    EXPECT_NEAR(info.widthPt, 226.77, 0.6) << info.text.toStdString();
    EXPECT_GT(info.heightPt, 226.77) << "a receipt is longer than it is wide";
}

// A queue that rejects jobs answers the refusal; the drawer pulse reaches the raw queue.
TEST_F(PrintServiceCupsTest, RefusedJobAndDrawerPulse) {
    settings().setRoute("xReport", PrintRoute(true, queues().closed, 1, "t80"));
    const print::PrintResult refused =
        QCoro::waitFor(_service->printDoc("xReport", _service->docs().sampleReceipt()));
    EXPECT_EQ(refused.outcome, PrintOutcome::failed);
    EXPECT_EQ(refused.message, "الطابعة رفضت المهمة");

    settings().setRoute("receipt", PrintRoute(true, queues().raw, 1, "t80"));
    EXPECT_EQ(_service->kickDrawer(), std::nullopt);
    const QList<QByteArray> received = _printers->sink.waitFor(1);
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0], QByteArray("\x1bp\x00\x19\xfa", 5));
}

}  // namespace
