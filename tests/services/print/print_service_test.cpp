// The print service over the scripted printing layer and real settings in a temporary folder:
// the outcome of every print, the printer chosen, the pages and their paper, copies, the log,
// the drawer after a sale, previews and sharing.
#include "services/print/print_service.h"

#include "data/db.h"
#include "platform/clock.h"
#include "platform/pdf_writer.h"
#include "platform/printing_fake.h"
#include "print_test_support.h"
#include "receipt_test_support.h"
#include "services/print/block_renderer.h"
#include "services/print/doc_labels.h"
#include "services/services.h"
#include "services/settings/app_settings.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>

namespace {

using platform::FakePrinting;
using platform::PageFormat;
using platform::PrinterInfo;
using print::PrintOutcome;
using print::PrintResult;
using print::PrintService;
using services::PrintRoute;

const QByteArray kPulse("\x1bp\x00\x19\xfa", 5);

// A document `height` pixels tall on an 80 mm roll at scale 1 with the default 10-pixel margins.
print::Blocks tallDoc(double height) {
    return {std::make_shared<print::SpaceBlock>(height - 20)};
}

// A document that fills `pages` A4 pages: each block is a little over half a page.
print::Blocks a4Pages(int pages) {
    print::Blocks blocks;
    for (int i = 0; i < pages; ++i) {
        blocks.push_back(std::make_shared<print::TextBlock>(QStringLiteral("page %1").arg(i + 1), 40, true));
        blocks.push_back(std::make_shared<print::SpaceBlock>(400));
    }
    return blocks;
}

data::Sale sale(const QString& kind, QStringList methods) {
    data::Sale s;
    s.id = QStringLiteral("s1");
    s.no = QStringLiteral("01-P1-000042");
    s.kind = kind;
    s.ts = receipttest::kSaleTs;
    s.lines = {receipttest::saleLine("Rice", 2000, 1500)};
    s.subtotal = s.total = 3000;
    for (const QString& m : methods) s.payments.append({m, 3000 / qint64(methods.size()), {}});
    s.paid = 3000;
    return s;
}

class PrintServiceTest : public print_test::PrintTest {
  protected:
    PrintServiceTest() : _printingScope(_fake), _clockScope(_clock) {
        _fake.printerList = {{"Counter 80", "usb://POS/80", "POS-80", true},
                             {"Office", "ipp://office.local/ipp", "LaserJet", false}};
    }
    ~PrintServiceTest() override { i18n::setAppLang(QStringLiteral("ar")); }

    services::AppSettings& settings() { return _settings.settings(); }
    void route(const QString& kind, PrintRoute r) { settings().setRoute(kind, r); }

    PrintResult print(const QString& kind, print::Blocks blocks, std::optional<qint64> copies = std::nullopt,
                      bool force = false, std::optional<PrintRoute> via = std::nullopt) {
        return QCoro::waitFor(_service.printDoc(kind, std::move(blocks), copies, force, via));
    }

    receipttest::SettingsFixture _settings;
    FakePrinting _fake;
    platform::ScopedPrinting _printingScope;
    platform::FixedClock _clock{1'780'000'000'000};
    platform::ScopedClock _clockScope;
    PrintService _service{_settings.settings()};
};

// Every way a print can end: its outcome, its message, and the log entry it leaves.
TEST_F(PrintServiceTest, OutcomesAnswerTheirMessageAndLogEntry) {
    struct Case {
        const char* name;
        PrintRoute route;
        bool force;
        std::function<void(FakePrinting&)> script;
        PrintOutcome outcome;
        QString message;
        std::optional<print::PrintLogEntry> log;  // time and kind filled in below
        QString printedTo;                        // the job's printer; empty: nothing printed
    };
    const auto none = [](FakePrinting&) {};
    const auto noDefault = [](FakePrinting& f) { f.printerList[0].isDefault = false; };
    const QString dialog = QStringLiteral("نافذة النظام");
    const Case cases[] = {
        {"route switched off",
         {false, "Office", 1, "t80"},
         false,
         none,
         PrintOutcome::skipped,
         "الطباعة متوقفة لهذا النوع",
         std::nullopt,
         ""},
        {"switched off but forced",
         {false, "Office", 1, "t80"},
         true,
         none,
         PrintOutcome::printed,
         "",
         print::PrintLogEntry{0, "", "Office", true, ""},
         "Office"},
        {"named printer",
         {true, "Office", 1, "t80"},
         false,
         none,
         PrintOutcome::printed,
         "",
         print::PrintLogEntry{0, "", "Office", true, ""},
         "Office"},
        {"named by its address",
         {true, "ipp://office.local/ipp", 1, "t80"},
         false,
         none,
         PrintOutcome::printed,
         "",
         print::PrintLogEntry{0, "", "Office", true, ""},
         "Office"},
        {"default printer",
         {true, "", 1, "t80"},
         false,
         none,
         PrintOutcome::printed,
         "",
         print::PrintLogEntry{0, "", "Counter 80", true, ""},
         "Counter 80"},
        {"a system that prints pages only, named printer",
         {true, "Office", 1, "t80"},
         false,
         [](FakePrinting& f) { f.acceptsPdf = false; },
         PrintOutcome::printed,
         "",
         print::PrintLogEntry{0, "", "Office", true, ""},
         "Office"},
        {"a system that prints pages only, default printer",
         {true, "", 1, "t80"},
         false,
         [](FakePrinting& f) { f.acceptsPdf = false; },
         PrintOutcome::printed,
         "",
         print::PrintLogEntry{0, "", "Counter 80", true, ""},
         "Counter 80"},
        {"print server does not answer",
         {true, "Office", 1, "t80"},
         false,
         [](FakePrinting& f) { f.stalled = true; },
         PrintOutcome::noAnswer,
         "الطابعة مردتش",
         print::PrintLogEntry{0, "", "Office", false, "الطابعة مردتش"},
         ""},
        {"print server does not answer, default printer",
         {true, "", 1, "t80"},
         false,
         [](FakePrinting& f) { f.stalled = true; },
         PrintOutcome::noAnswer,
         "الطابعة مردتش",
         print::PrintLogEntry{0, "", "", false, "الطابعة مردتش"},
         ""},
        {"named printer missing",
         {true, "Kitchen", 1, "t80"},
         false,
         none,
         PrintOutcome::failed,
         "الطابعة \"Kitchen\" مش موجودة — راجع الإعدادات",
         print::PrintLogEntry{0, "", "Kitchen", false, "الطابعة غير موجودة"},
         ""},
        {"printers cannot be listed",
         {true, "Office", 1, "t80"},
         false,
         [](FakePrinting& f) { f.listError = "scheduler down"; },
         PrintOutcome::failed,
         "الطابعة \"Office\" مش موجودة — راجع الإعدادات",
         print::PrintLogEntry{0, "", "Office", false, "الطابعة غير موجودة"},
         ""},
        {"dialog printed",
         {true, "", 1, "t80"},
         false,
         noDefault,
         PrintOutcome::printed,
         "",
         print::PrintLogEntry{0, "", dialog, true, ""},
         "<dialog>"},
        {"dialog cancelled",
         {true, "", 1, "t80"},
         false,
         [](FakePrinting& f) {
             f.printerList[0].isDefault = false;
             f.dialogPrints = false;
         },
         PrintOutcome::skipped,
         "اتلغت الطباعة",
         print::PrintLogEntry{0, "", dialog, false, ""},
         ""},
        {"printer refused",
         {true, "Office", 1, "t80"},
         false,
         [](FakePrinting& f) { f.refusing << "Office"; },
         PrintOutcome::failed,
         "الطابعة رفضت المهمة",
         print::PrintLogEntry{0, "", "Office", false, "رفضت الطابعة المهمة"},
         ""},
        {"printing system throws",
         {true, "Office", 1, "t80"},
         false,
         [](FakePrinting& f) { f.printError = "connection reset"; },
         PrintOutcome::failed,
         "فشلت الطباعة: connection reset",
         print::PrintLogEntry{0, "", "Office", false, "connection reset"},
         ""},
        {"dialog throws",
         {true, "", 1, "t80"},
         false,
         [](FakePrinting& f) {
             f.printerList[0].isDefault = false;
             f.printError = "out of paper";
         },
         PrintOutcome::failed,
         "فشلت الطباعة: out of paper",
         print::PrintLogEntry{0, "", "", false, "out of paper"},
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinting fake;
        fake.printerList = _fake.printerList;
        c.script(fake);
        platform::ScopedPrinting scope(fake);
        route("xReport", c.route);
        const qsizetype logBefore = _service.log().size();

        const PrintResult result = print("xReport", tallDoc(200), std::nullopt, c.force);
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(result.message, c.message);
        if (c.log) {
            ASSERT_EQ(_service.log().size(), logBefore + 1);
            print::PrintLogEntry expected = *c.log;
            expected.time = _clock.nowMs();
            expected.kind = "xReport";
            EXPECT_EQ(_service.log().first(), expected);
        } else {
            EXPECT_EQ(_service.log().size(), logBefore);
            EXPECT_EQ(fake.listCalls, 0) << "a switched-off route contacts no printer";
        }
        if (c.printedTo.isEmpty()) {
            EXPECT_TRUE(fake.jobs.isEmpty());
        } else {
            ASSERT_EQ(fake.jobs.size(), 1);
            EXPECT_EQ(fake.jobs[0].viaDialog ? QStringLiteral("<dialog>") : fake.jobs[0].printer,
                      c.printedTo);
        }
    }
}

// A failure while rendering is caught like any other: the label is zero millimetres wide.
TEST_F(PrintServiceTest, RenderingErrorAnswersFailedAndIsLogged) {
    settings().set("labelWidthMm", qint64(0));
    const PrintResult result =
        print("label", tallDoc(100), std::nullopt, false, PrintRoute(true, "Office", 1, "label"));
    EXPECT_EQ(result.outcome, PrintOutcome::failed);
    EXPECT_TRUE(result.message.startsWith("فشلت الطباعة: ")) << result.message.toStdString();
    ASSERT_EQ(_service.log().size(), 1);
    EXPECT_EQ(_service.log()[0].printer, "Office");
    EXPECT_FALSE(_service.log()[0].ok);
    EXPECT_FALSE(_service.log()[0].message.isEmpty());
    EXPECT_TRUE(_fake.jobs.isEmpty());
}

TEST_F(PrintServiceTest, MessagesFollowTheInterfaceLanguage) {
    i18n::setAppLang("en");
    route("xReport", {false, "", 1, "t80"});
    EXPECT_EQ(print("xReport", tallDoc(100)).message, "Printing is disabled for this type");
    route("xReport", {true, "Kitchen", 1, "t80"});
    EXPECT_EQ(print("xReport", tallDoc(100)).message, "Printer \"Kitchen\" not found — check the settings");
    EXPECT_EQ(_service.log()[0].message, "Printer not found");
    _fake.printerList[0].isDefault = false;
    _fake.dialogPrints = false;
    route("xReport", {true, "", 1, "t80"});
    EXPECT_EQ(print("xReport", tallDoc(100)).message, "Printing cancelled");
    EXPECT_EQ(_service.log()[0].printer, "System dialog");
}

// Of several printers answering to the route's text, by name or by address, the later one in
// the list prints; so does the later of two default printers.
TEST_F(PrintServiceTest, LaterMatchingPrinterWins) {
    _fake.printerList = {
        {"Office", "ipp://a", "", false}, {"Back", "Office", "", true}, {"Front", "ipp://b", "", true}};
    route("xReport", {true, "Office", 1, "t80"});
    ASSERT_TRUE(print("xReport", tallDoc(100)).ok());
    route("xReport", {true, "", 1, "t80"});
    ASSERT_TRUE(print("xReport", tallDoc(100)).ok());
    ASSERT_EQ(_fake.jobs.size(), 2);
    EXPECT_EQ(_fake.jobs[0].printer, "Back");
    EXPECT_EQ(_fake.jobs[1].printer, "Front");
}

// The job carries the kind's title in the interface language, or the kind itself.
TEST_F(PrintServiceTest, JobIsNamedByTheKindsTitle) {
    route("shiftClose", {true, "Office", 1, "t80"});
    route("mystery", {true, "Office", 1, "t80"});
    ASSERT_TRUE(print("shiftClose", tallDoc(100)).ok());
    ASSERT_TRUE(print("mystery", tallDoc(100)).ok());
    i18n::setAppLang("en");
    ASSERT_TRUE(print("shiftClose", tallDoc(100)).ok());
    ASSERT_EQ(_fake.jobs.size(), 3);
    EXPECT_EQ(_fake.jobs[0].jobName, "تقفيل الوردية (Z)");
    EXPECT_EQ(_fake.jobs[1].jobName, "mystery");
    EXPECT_EQ(_fake.jobs[2].jobName, "Shift close (Z)");

    const QList<print::DocKind> kinds = print::Doc::labels();
    ASSERT_EQ(kinds.size(), 15);
    EXPECT_EQ(kinds.first(), (print::DocKind{"receipt", "Customer invoice"}));
    EXPECT_EQ(kinds.last(), (print::DocKind{"test", "Test page"}));
    for (const print::DocKind& k : kinds) EXPECT_NE(k.title, k.key) << k.key.toStdString();
}

// Each paper's page, and where the image sits on it: roll and label images at 8 dots per
// millimetre both ways, a roll's image centred across its wider paper; A4 pages fill the page.
TEST_F(PrintServiceTest, PaperGivesPageSizeAndImagePlacement) {
    _fake.printerList[0].isDefault = false;  // through the dialog, which keeps the pages
    struct Case {
        const char* paper;
        print::Blocks blocks;
        PageFormat format;
        QSize imagePx;
        QRectF placement;
    };
    const Case cases[] = {
        {"t80", tallDoc(800), PageFormat::mm(80, 100), {576, 800}, {4, 0, 72, 100}},
        {"unknown paper", tallDoc(800), PageFormat::mm(80, 100), {576, 800}, {4, 0, 72, 100}},
        // 780 pixels of content and 20 of margins at scale 2/3: 534 pixels, 66.75 mm.
        {"t58", tallDoc(800), PageFormat::mm(58, 66.75), {384, 534}, {5, 0, 48, 66.75}},
        {"label", tallDoc(100), PageFormat::mm(50, 30), {400, 240}, {0, 0, 50, 30}},
        {"a4", tallDoc(800), PageFormat::a4(), {1240, 1754}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        _fake.jobs.clear();
        route("dayReport", {true, "", 1, c.paper});
        ASSERT_TRUE(print("dayReport", c.blocks).ok());
        ASSERT_EQ(_fake.jobs.size(), 1);
        ASSERT_EQ(_fake.jobs[0].pages.size(), 1);
        const platform::RasterPage& page = _fake.jobs[0].pages[0];
        EXPECT_NEAR(page.format.widthMm, c.format.widthMm, 1e-9);
        EXPECT_NEAR(page.format.heightMm, c.format.heightMm, 1e-9);
        EXPECT_EQ(page.image.size(), c.imagePx);
        EXPECT_EQ(page.imageRectMm, c.placement);
    }
    // The label follows its size setting.
    settings().setMany({{"labelWidthMm", qint64(40)}, {"labelHeightMm", qint64(25)}});
    _fake.jobs.clear();
    route("label", {true, "", 1, "label"});
    ASSERT_TRUE(print("label", tallDoc(100)).ok());
    EXPECT_EQ(_fake.jobs[0].pages[0].format, PageFormat::mm(40, 25));
    EXPECT_EQ(_fake.jobs[0].pages[0].image.size(), QSize(320, 200));
}

// Straight to a printer: the page format in points and the PDF of exactly that page.
TEST_F(PrintServiceTest, DirectPrintSendsThePdfOnTheRollsPage) {
    route("receipt", {true, "Counter 80", 1, "t80"});
    ASSERT_TRUE(print("receipt", tallDoc(800)).ok());
    ASSERT_EQ(_fake.jobs.size(), 1);
    const FakePrinting::Job& job = _fake.jobs[0];
    EXPECT_NEAR(job.format.widthPt(), 226.77, 0.01);
    EXPECT_NEAR(job.format.heightPt(), 283.46, 0.01);
    EXPECT_TRUE(job.pdf.startsWith("%PDF-"));
    EXPECT_EQ(job.pdf.count("/Type /Page "), 1);
    EXPECT_TRUE(job.pdf.contains("/MediaBox [0 0 226.771654 283.464567]"))
        << job.pdf.left(2000).toStdString();
    // 72 x 100 mm of image, 4 mm in from the left edge: 576 dots at 8 per millimetre.
    EXPECT_TRUE(job.pdf.contains("204.094488 0 0 283.464567 11.338583 0 cm"))
        << job.pdf.left(2000).toStdString();
}

// Printing draws each page straight into the PDF: the printer gets the very bytes it got when
// every page went through its preview's PNG first, on every paper.
TEST_F(PrintServiceTest, PrintedPdfHoldsThePreviewsPictures) {
    for (const QString paper : {"t80", "t58", "label", "a4"}) {
        SCOPED_TRACE(paper.toStdString());
        const print::Blocks blocks =
            paper == u"a4" ? a4Pages(2)
                           : print::Blocks{std::make_shared<print::TextBlock>("فاتورة ١٢٣ Receipt", 30, true),
                                           std::make_shared<print::QrBlock>("TOVRA|01-P1-000042", 120)};
        const print::PaperGeometry geometry = print::paperGeometry(paper, settings());
        const QList<QByteArray> previews =
            paper == u"a4" ? print::BlockRenderer::renderPages(blocks, geometry.widthPx, geometry.scale)
                           : QList<QByteArray>{[&] {
                                 route("dayReport", {true, "Counter 80", 1, paper});
                                 return QCoro::waitFor(_service.preview("dayReport", blocks));
                             }()};
        QList<platform::RasterPage> pages;
        for (const QByteArray& png : previews) {
            const QImage image = QImage::fromData(png, "PNG");
            const PageFormat format = print::pageFormat(paper, geometry, image.height(), settings());
            pages.append(
                {image, format, print::imagePlacement(paper, format, image.width(), image.height())});
        }
        _fake.jobs.clear();
        route("dayReport", {true, "Counter 80", 2, paper});
        ASSERT_TRUE(print("dayReport", blocks).ok());
        ASSERT_EQ(_fake.jobs.size(), 1);
        EXPECT_EQ(_fake.jobs[0].pdf, platform::PdfWriter::write(pages + pages));
    }
}

// Copies come out collated; the count is kept between 1 and 99, and every copy reuses the
// images of the first, so the PDF holds one image per distinct page.
TEST_F(PrintServiceTest, CopiesAreCollatedAndBounded) {
    _fake.printerList[0].isDefault = false;
    struct Case {
        const char* name;
        qint64 routeCopies;
        std::optional<qint64> copies;
        int pages;
        qsizetype expectedPages;
    };
    const Case cases[] = {
        {"route's copies", 2, std::nullopt, 1, 2},
        {"copies 0", 0, std::nullopt, 1, 1},
        {"negative copies", -4, std::nullopt, 1, 1},
        {"given copies win", 5, 3, 2, 6},
        {"given zero", 5, 0, 1, 1},
        {"capped at 99", 1, 5000, 1, 99},
        {"route capped", 100000, std::nullopt, 1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _fake.jobs.clear();
        route("purchase", {true, "", c.routeCopies, "a4"});
        ASSERT_TRUE(print("purchase", a4Pages(c.pages), c.copies).ok());
        ASSERT_EQ(_fake.jobs.size(), 1);
        const QList<platform::RasterPage>& pages = _fake.jobs[0].pages;
        ASSERT_EQ(pages.size(), c.expectedPages);
        for (qsizetype i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages[i].image.cacheKey(), pages[i % c.pages].image.cacheKey()) << "page " << i;
        if (c.pages == 2) {
            EXPECT_NE(pages[0].image, pages[1].image);
        }
        EXPECT_EQ(_fake.jobs[0].pdf.count("/Subtype /Image"), c.pages);
    }
}

TEST_F(PrintServiceTest, LogKeepsTheNewestSixtyAndAnnouncesEachEntry) {
    int changed = 0;
    QObject::connect(&_service, &PrintService::logChanged, [&] { ++changed; });
    route("test", {true, "Office", 1, "t80"});
    for (int i = 0; i < 61; ++i) {
        _clock.set(1000 + i);
        ASSERT_TRUE(print("test", tallDoc(50)).ok());
    }
    EXPECT_EQ(changed, 61);
    ASSERT_EQ(_service.log().size(), 60);
    EXPECT_EQ(_service.log().first().time, 1060);
    EXPECT_EQ(_service.log().last().time, 1001) << "the first entry was pushed out";
    // A skipped print leaves the log and its listeners alone.
    route("test", {false, "Office", 1, "t80"});
    print("test", tallDoc(50));
    EXPECT_EQ(changed, 61);
}

// After a sale, the drawer opens for cash whatever the print's outcome, and never for a
// return, a reprint, a sale without cash, or with the setting off.
TEST_F(PrintServiceTest, DrawerOpensAfterCashSalesOnly) {
    struct Case {
        const char* name;
        data::Sale sale;
        bool reprint;
        bool settingOn;
        std::function<void(FakePrinting&)> script;
        bool opens;
    };
    const auto none = [](FakePrinting&) {};
    const auto refuse = [](FakePrinting& f) { f.refusing << "Counter 80"; };
    const Case cases[] = {
        {"cash sale", sale("sale", {"cash"}), false, true, none, true},
        {"cash and card", sale("sale", {"card", "cash"}), false, true, none, true},
        {"print refused", sale("sale", {"cash"}), false, true, refuse, true},
        {"print throws", sale("sale", {"cash"}), false, true, [](FakePrinting& f) { f.printError = "x"; },
         true},
        {"card only", sale("sale", {"card"}), false, true, none, false},
        {"return in cash", sale("return", {"cash"}), false, true, none, false},
        {"reprint", sale("sale", {"cash"}), true, true, none, false},
        {"setting off", sale("sale", {"cash"}), false, false, none, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinting fake;
        fake.printerList = _fake.printerList;
        c.script(fake);
        platform::ScopedPrinting scope(fake);
        settings().set("openDrawerOnSale", c.settingOn);
        route("receipt", {true, "Counter 80", 1, "t80"});
        route("returnReceipt", {true, "Counter 80", 1, "t80"});
        QCoro::waitFor(_service.printReceipt(c.sale, std::nullopt, false, c.reprint));
        ASSERT_EQ(fake.rawJobs.size(), c.opens ? 1 : 0);
        if (c.opens) {
            EXPECT_EQ(fake.rawJobs[0].bytes, kPulse);
            EXPECT_EQ(fake.rawJobs[0].printer, "Counter 80");
            EXPECT_EQ(_service.log().first().kind, "openDrawer");
        }
        fake.rawJobs.clear();
        _service.drawerAfterSale(c.sale);
        EXPECT_EQ(fake.rawJobs.size(), (c.opens || c.reprint) ? 1 : 0) << "the drawer without a print";
    }
}

// The receipt goes out under its kind: a return as "returnReceipt", with its own route.
TEST_F(PrintServiceTest, ReceiptKindFollowsTheSale) {
    route("receipt", {true, "Counter 80", 1, "t80"});
    route("returnReceipt", {true, "Office", 1, "t80"});
    EXPECT_TRUE(QCoro::waitFor(_service.printReceipt(sale("sale", {"cash"}))).ok());
    EXPECT_TRUE(QCoro::waitFor(_service.printReceipt(sale("return", {"cash"}))).ok());
    route("receipt", {false, "Counter 80", 1, "t80"});
    EXPECT_EQ(QCoro::waitFor(_service.printReceipt(sale("sale", {"card"}))).outcome, PrintOutcome::skipped);
    EXPECT_TRUE(QCoro::waitFor(_service.printReceipt(sale("sale", {"card"}), std::nullopt, true)).ok());
    ASSERT_EQ(_fake.jobs.size(), 3);
    EXPECT_EQ(_fake.jobs[0].printer, "Counter 80");
    EXPECT_EQ(_fake.jobs[0].jobName, "فاتورة العميل");
    EXPECT_EQ(_fake.jobs[1].printer, "Office");
    EXPECT_EQ(_fake.jobs[1].jobName, "فاتورة مرتجع");
    EXPECT_EQ(_fake.jobs[2].printer, "Counter 80");
}

// The drawer's own answers: logged as "openDrawer" with the route's printer, whatever the
// route's switch; a refusal answers its reason and never throws.
TEST_F(PrintServiceTest, KickDrawerLogsAndAnswersTheReason) {
    route("receipt", {false, "Office", 1, "t80"});
    EXPECT_EQ(_service.kickDrawer(), std::nullopt);
    ASSERT_EQ(_fake.rawJobs.size(), 1);
    EXPECT_EQ(_fake.rawJobs[0].printer, "Office");
    EXPECT_EQ(_service.log().first(),
              (print::PrintLogEntry{_clock.nowMs(), "openDrawer", "Office", true, ""}));

    _fake.rawStatus.insert("Office", platform::RawStatus::OpenFailed);
    const std::optional<QString> refused = _service.kickDrawer();
    ASSERT_EQ(refused, QString("تعذر فتح الطابعة \"Office\""));
    EXPECT_EQ(_service.log().first(),
              (print::PrintLogEntry{_clock.nowMs(), "openDrawer", "Office", false, *refused}));

    _fake.rawError = "spooler gone";
    const std::optional<QString> thrown = _service.kickDrawer();
    ASSERT_TRUE(thrown.has_value());
    EXPECT_FALSE(_service.log().first().ok);
}

// The drawer hangs on the receipt printer: the pulse goes to the printer the receipt's route
// names on a roll, and nowhere else. The default printer (here a page printer, the only one),
// a page or a label printer would print the five bytes as a blank sheet; the drawer key, the
// sale's print and a sale not printed all leave it alone and say why.
TEST_F(PrintServiceTest, TheDrawerPulseGoesToAReceiptPrinterOnly) {
    struct Case {
        const char* name;
        PrintRoute receipt;
        QString pulsedTo;  // empty: no pulse
    };
    const Case cases[] = {
        {"an 80 mm receipt printer", {true, "Counter 80", 1, "t80"}, "Counter 80"},
        {"a 58 mm receipt printer", {true, "Counter 80", 1, "t58"}, "Counter 80"},
        {"the receipt route switched off", {false, "Counter 80", 1, "t80"}, "Counter 80"},
        {"none chosen, a page printer the default", {true, "", 1, "t80"}, ""},
        {"receipts on A4", {true, "Office", 1, "a4"}, ""},
        {"receipts on labels", {true, "Office", 1, "label"}, ""},
    };
    const QString noPrinter = QStringLiteral("مفيش طابعة فواتير متختارة للدرج");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinting fake;
        fake.printerList = {{"Office", "ipp://office.local/ipp", "LaserJet", true},
                            {"Counter 80", "usb://POS/80", "POS-80", false}};
        platform::ScopedPrinting scope(fake);
        receipttest::SettingsFixture fixture;
        fixture.settings().setRoute("receipt", c.receipt);
        PrintService service(fixture.settings());
        const data::Sale cash = sale("sale", {"cash"});
        QCoro::waitFor(service.printSaleReceipt(cash, std::nullopt, true, false));
        service.drawerAfterSale(cash);
        const std::optional<QString> key = service.kickDrawer();
        if (c.pulsedTo.isEmpty()) {
            EXPECT_TRUE(fake.rawJobs.isEmpty()) << fake.rawJobs.first().printer.toStdString();
            EXPECT_EQ(key, noPrinter);
            EXPECT_EQ(service.log().first(),
                      (print::PrintLogEntry{_clock.nowMs(), "openDrawer", c.receipt.printer, false, noPrinter}));
        } else {
            ASSERT_EQ(fake.rawJobs.size(), 3);
            for (const FakePrinting::RawJob& job : fake.rawJobs) {
                EXPECT_EQ(job.printer, c.pulsedTo);
                EXPECT_EQ(job.bytes, kPulse);
            }
            EXPECT_EQ(key, std::nullopt);
        }
    }
}

// A drawer that stays shut after a cash sale on a receipt printer the owner chose is answered
// beside the receipt's print, and by the drawer alone after a sale not printed, so the counter
// can say so every time; nothing to say when it opened or was not to open.
TEST_F(PrintServiceTest, ADrawerThatStaysShutIsAnswered) {
    struct Case {
        const char* name;
        data::Sale sale;
        std::function<void(FakePrinting&)> script;
        std::optional<QString> failure;
    };
    const Case cases[] = {
        {"opened", sale("sale", {"cash"}), [](FakePrinting&) {}, std::nullopt},
        {"spooler gone", sale("sale", {"cash"}), [](FakePrinting& f) { f.rawError = "gone"; },
         QString("فشل إرسال الأمر للطابعة")},
        {"job refused", sale("sale", {"cash"}),
         [](FakePrinting& f) { f.rawStatus.insert("Counter 80", platform::RawStatus::StartFailed); },
         QString("تعذر بدء المهمة الخام")},
        {"card only, not to open", sale("sale", {"card"}), [](FakePrinting& f) { f.rawError = "gone"; },
         std::nullopt},
    };
    route("receipt", {true, "Counter 80", 1, "t80"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinting fake;
        fake.printerList = _fake.printerList;
        c.script(fake);
        platform::ScopedPrinting scope(fake);
        const print::ReceiptPrint printed =
            QCoro::waitFor(_service.printSaleReceipt(c.sale, std::nullopt, false, false));
        EXPECT_TRUE(printed.result.ok());
        EXPECT_EQ(printed.drawerFailure, c.failure);
        EXPECT_EQ(_service.drawerAfterSale(c.sale), c.failure);
        // A reprint never opens the drawer, so it has nothing to say about it.
        EXPECT_EQ(QCoro::waitFor(_service.printSaleReceipt(c.sale, std::nullopt, false, true)).drawerFailure,
                  std::nullopt);
    }
}

// Where no receipt printer is chosen there may well be no drawer: a cash sale sends no pulse
// (the default printer would print it as a blank sheet), and says so once a run, with the way
// to choose the printer or turn the drawer off, not at every cash sale after it.
TEST_F(PrintServiceTest, ADrawerWithoutAChosenPrinterIsToldOnce) {
    struct Case {
        const char* name;
        std::function<void(FakePrinting&)> script;
    };
    const Case cases[] = {
        {"a default printer", [](FakePrinting&) {}},
        {"no default printer", [](FakePrinting& f) { f.printerList[0].isDefault = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinting fake;
        fake.printerList = _fake.printerList;
        c.script(fake);
        platform::ScopedPrinting scope(fake);
        receipttest::SettingsFixture settings;
        settings.settings().setRoute("receipt", {true, "", 1, "t80"});
        PrintService service(settings.settings());
        const data::Sale cash = sale("sale", {"cash"});
        const print::ReceiptPrint first =
            QCoro::waitFor(service.printSaleReceipt(cash, std::nullopt, false, false));
        EXPECT_EQ(first.drawerFailure,
                  "مفيش طابعة فواتير متختارة للدرج — اختارها من إعدادات الطباعة، أو لو مفيش درج اقفل «فتح "
                  "درج الكاشير مع البيع النقدي»");
        EXPECT_EQ(QCoro::waitFor(service.printSaleReceipt(cash, std::nullopt, false, false)).drawerFailure,
                  std::nullopt);
        EXPECT_EQ(service.drawerAfterSale(cash), std::nullopt);
        EXPECT_TRUE(fake.rawJobs.isEmpty());
        EXPECT_TRUE(std::none_of(service.log().cbegin(), service.log().cend(),
                                 [](const print::PrintLogEntry& e) { return e.kind == "openDrawer"; }));
    }
}

// With no printer to go to, the first print of any kind asks the owner once for every kind, and
// the answer is kept in the settings, so neither another kind nor a later start asks again:
// print through the system dialog (keeping the printer chosen there for the kind when asked) or
// print nothing. Opening the settings answers nothing: the next print asks again.
TEST_F(PrintServiceTest, TheFirstPrintWithoutAPrinterAsksOnceForEveryKind) {
    struct Case {
        const char* name;
        print::NoPrinterChoice choice;
        QString dialogPrinter;  // empty: a file
        bool dialogPrints;
        PrintOutcome outcome;
        QString kept;       // the kind's route printer afterwards
        QString answer;     // the answer kept in the settings
        PrintOutcome next;  // another kind's print afterwards
        int jobs;           // pages printed by both
    };
    const Case cases[] = {
        {"open the settings", print::NoPrinterChoice::openSettings, "Kitchen", true, PrintOutcome::skipped,
         "", "", PrintOutcome::skipped, 0},
        {"print through the dialog", print::NoPrinterChoice::printWithDialog, "Kitchen", true,
         PrintOutcome::printed, "", "dialog", PrintOutcome::printed, 2},
        {"print and keep", print::NoPrinterChoice::printAndRemember, "Kitchen", true, PrintOutcome::printed,
         "Kitchen", "dialog", PrintOutcome::printed, 2},
        {"keep, but a file", print::NoPrinterChoice::printAndRemember, "", true, PrintOutcome::printed, "",
         "dialog", PrintOutcome::printed, 2},
        {"keep, but cancelled", print::NoPrinterChoice::printAndRemember, "Kitchen", false,
         PrintOutcome::skipped, "", "dialog", PrintOutcome::skipped, 0},
        {"don't print", print::NoPrinterChoice::dontPrint, "Kitchen", true, PrintOutcome::skipped, "", "none",
         PrintOutcome::skipped, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakePrinting fake;
        fake.printerList = {{"Office", "ipp://office.local/ipp", "LaserJet", false}};  // no default
        fake.dialogPrinter = c.dialogPrinter;
        fake.dialogPrints = c.dialogPrints;
        platform::ScopedPrinting scope(fake);
        receipttest::SettingsFixture settings;
        QStringList asked;
        const print::NoPrinterQuestion question = [&asked,
                                                   c](QString kind) -> QCoro::Task<print::NoPrinterChoice> {
            asked << kind;
            co_return c.choice;
        };
        PrintService service(settings.settings());
        service.setNoPrinterQuestion(question);
        const PrintResult first = QCoro::waitFor(service.printDoc("xReport", tallDoc(100)));
        EXPECT_EQ(first.outcome, c.outcome);
        EXPECT_EQ(settings.settings().route(u"xReport").printer, c.kept);
        EXPECT_EQ(settings.settings().route(u"xReport").paper, "t80") << "only the printer is kept";
        EXPECT_EQ(settings.settings().route(u"shiftClose").printer, "") << "no other kind takes it";
        EXPECT_EQ(settings.settings().get(services::setting::kWithoutPrinter), c.answer);

        // Another kind follows the answer without a word; an unanswered question comes again.
        const PrintResult next = QCoro::waitFor(service.printDoc("shiftClose", tallDoc(100)));
        EXPECT_EQ(next.outcome, c.next);
        EXPECT_EQ(fake.jobs.size(), c.jobs);
        const QStringList once{"xReport"};
        EXPECT_EQ(asked, c.answer.isEmpty() ? QStringList({"xReport", "shiftClose"}) : once);
        if (c.choice == print::NoPrinterChoice::dontPrint) {
            EXPECT_FALSE(next.message.isEmpty());
        }

        // A later start reads the answer and asks nothing more.
        const std::unique_ptr<services::AppSettings> later = settings.reload();
        PrintService restarted(*later);
        restarted.setNoPrinterQuestion(question);
        asked.clear();
        QCoro::waitFor(restarted.printDoc("cashMove", tallDoc(100)));
        EXPECT_EQ(asked, c.answer.isEmpty() ? QStringList({"cashMove"}) : QStringList());
    }
}

// A printer to go to (named, or the system's default) asks nothing; nor does a service that was
// given no question.
TEST_F(PrintServiceTest, NothingIsAskedWhenAPrinterIsThere) {
    int asked = 0;
    _service.setNoPrinterQuestion([&asked](QString) -> QCoro::Task<print::NoPrinterChoice> {
        ++asked;
        co_return print::NoPrinterChoice::openSettings;
    });
    route("xReport", {true, "Office", 1, "t80"});
    EXPECT_TRUE(print("xReport", tallDoc(100)).ok());
    EXPECT_TRUE(print("dayReport", tallDoc(100)).ok());  // the default printer
    EXPECT_EQ(asked, 0);

    _fake.printerList[0].isDefault = false;
    _service.setNoPrinterQuestion({});
    EXPECT_TRUE(print("dayReport", tallDoc(100)).ok());
    ASSERT_EQ(_fake.jobs.size(), 3);
    EXPECT_TRUE(_fake.jobs[2].viaDialog);
}

// A preview renders whatever the route's switch: a roll as one image, A4 as its first page, a
// label fitted to its size.
TEST_F(PrintServiceTest, PreviewRendersTheRoutesPaper) {
    struct Case {
        const char* paper;
        print::Blocks blocks;
        QSize size;
    };
    const Case cases[] = {
        {"t80", tallDoc(700), {576, 700}},
        {"t58", tallDoc(700), {384, 467}},
        {"a4", a4Pages(3), {1240, 1754}},
        {"label", tallDoc(900), {400, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper);
        route("cashMove", {false, "Nowhere", 7, c.paper});
        const QByteArray png = QCoro::waitFor(_service.preview("cashMove", c.blocks));
        const QImage image = QImage::fromData(png, "PNG");
        EXPECT_EQ(image.size(), c.size);
        EXPECT_EQ(print::pngHeight(png), c.size.height());
    }
    const QByteArray firstPage = print::BlockRenderer::renderPages(a4Pages(3), 1240, 1240.0 / 576).first();
    route("cashMove", {true, "", 1, "a4"});
    EXPECT_EQ(QCoro::waitFor(_service.preview("cashMove", a4Pages(3))), firstPage);
    EXPECT_TRUE(_fake.jobs.isEmpty());
    EXPECT_TRUE(_service.log().isEmpty());

    route("receipt", {false, "", 1, "t58"});
    const QImage receipt =
        QImage::fromData(QCoro::waitFor(_service.receiptPreview(sale("sale", {"cash"}), 500)));
    EXPECT_EQ(receipt.width(), 384);
    EXPECT_TRUE(_fake.rawJobs.isEmpty()) << "a preview opens no drawer";
}

// A label that is too tall is drawn smaller, a tenth at a time, until it fits; the image is
// always the label's size.
TEST_F(PrintServiceTest, LabelIsScaledDownUntilItFits) {
    struct Case {
        double contentPx;  // the blocks' height at scale 1
        double scale;
    };
    const Case cases[] = {
        {228, 1},                     // 228 + 12 = 240: fits exactly
        {229, 0.9},                   // 229 x 0.9 + 12 fits
        {288, 0.729},                 // x 0.9: 271.2, x 0.81: 245.3, x 0.729: 222
        {100000, std::pow(0.9, 10)},  // never fits: the tenth reduction prints as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.contentPx);
        const print::Blocks blocks{std::make_shared<print::SpaceBlock>(c.contentPx)};
        EXPECT_NEAR(print::labelScale(blocks, 400, 240), c.scale, 1e-12);
        const print::LabelImage label = _service._renderLabel(blocks, 400);
        EXPECT_EQ(label.heightPx, 240);
        EXPECT_EQ(QImage::fromData(label.png).size(), QSize(400, 240));
    }
}

// The label keeps a 6-pixel white margin on every side at every scale.
TEST_F(PrintServiceTest, LabelMarginsStaySixPixels) {
    for (double content : {100.0, 400.0}) {
        SCOPED_TRACE(content);
        const print::Blocks blocks{
            std::make_shared<print::TextBlock>("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW", 30, true),
            std::make_shared<print::SpaceBlock>(content)};
        const QImage image = QImage::fromData(_service._renderLabel(blocks, 400).png);
        const QRect ink = print_test::inkBounds(image);
        ASSERT_FALSE(ink.isNull());
        EXPECT_GE(ink.left(), 6);
        EXPECT_LE(ink.right(), 400 - 7);
        EXPECT_GE(ink.top(), 6);
    }
}

// Sharing: one 80 mm page whatever the receipt's route, under a file name that keeps only safe
// characters of the sale number; a failure or a cancel comes back to the caller.
TEST_F(PrintServiceTest, ShareReceiptOffersOneRollPageUnderASafeName) {
    route("receipt", {false, "", 1, "t58"});
    const PrintResult shared = QCoro::waitFor(_service.shareReceipt(sale("sale", {"cash"})));
    EXPECT_EQ(shared, PrintResult{});
    ASSERT_EQ(_fake.saved.size(), 1);
    EXPECT_EQ(_fake.saved[0].fileName, "tovra-01-P1-000042.pdf");
    const QByteArray& pdf = _fake.saved[0].pdf;
    EXPECT_TRUE(pdf.contains("/MediaBox [0 0 226.77")) << pdf.left(1500).toStdString();
    EXPECT_EQ(pdf.count("/Subtype /Image"), 1);
    EXPECT_TRUE(_service.log().isEmpty());
    EXPECT_TRUE(_fake.rawJobs.isEmpty());

    const std::pair<const char*, const char*> names[] = {
        {"01-P1-000042", "tovra-01-P1-000042.pdf"},
        {"../../etc/passwd", "tovra-....etcpasswd.pdf"},
        {"a/b\\c:d*e?f\"g<h>i|j k", "tovra-abcdefghijk.pdf"},
        {"فرع١-٠٠٣", "tovra-فرع١-٠٠٣.pdf"},
        {"", "tovra-.pdf"},
        {"x\ty\ny", "tovra-xyy.pdf"},
    };
    for (const auto& [no, file] : names)
        EXPECT_EQ(PrintService::shareFileName(QString::fromUtf8(no)), QString::fromUtf8(file)) << no;

    _fake.saveAccepted = false;
    const PrintResult cancelled = QCoro::waitFor(_service.shareReceipt(sale("sale", {"cash"})));
    EXPECT_EQ(cancelled.outcome, PrintOutcome::skipped);
    EXPECT_EQ(cancelled.message, "اتلغت المشاركة");

    _fake.saveAccepted = true;
    _fake.saveError = "disk full";
    const PrintResult failed = QCoro::waitFor(_service.shareReceipt(sale("sale", {"cash"})));
    EXPECT_EQ(failed.outcome, PrintOutcome::failed);
    EXPECT_EQ(failed.message, "تعذرت مشاركة الفاتورة: disk full");
}

TEST_F(PrintServiceTest, ListPrintersAnswersEmptyOnAnyError) {
    EXPECT_EQ(QCoro::waitFor(_service.listPrinters()), _fake.printerList);
    _fake.listError = "no scheduler";
    EXPECT_TRUE(QCoro::waitFor(_service.listPrinters()).isEmpty());
}

TEST(PngHeightTest, ReadsTheHeaderOrRefuses) {
    print_test::ensureGuiApp();
    QImage image(7, 1234, QImage::Format_Mono);
    image.fill(0);
    EXPECT_EQ(print::pngHeight(print::BlockRenderer::encodePng(image)), 1234);
    EXPECT_THROW(print::pngHeight(QByteArray("\x89PNG\r\n\x1a\n", 8)), print::RenderError);
    EXPECT_THROW(print::pngHeight(QByteArray(40, 'x')), print::RenderError);
}

}  // namespace

namespace {

// Start-up makes the one print service over the loaded settings; no printer is contacted.
TEST(PrintServiceStartTest, StartUpMakesTheServiceWithoutContactingAPrinter) {
    print_test::ensureGuiApp();
    QTemporaryDir tmp;
    const std::unique_ptr<platform::SecretBox> box =
        platform::makeKeyFileSecretBox(tmp.path() + "/secret.key");
    FakePrinting fake;
    platform::ScopedPrinting scope(fake);
    services::StartOptions options;
    options.dataDir = tmp.path() + "/data";
    options.box = box.get();
    std::unique_ptr<services::Services> s = services::Services::init(options);
    ASSERT_NE(s->print, nullptr);
    EXPECT_TRUE(s->print->log().isEmpty());
    EXPECT_EQ(fake.listCalls, 0);
    EXPECT_TRUE(fake.jobs.isEmpty());
    EXPECT_TRUE(fake.rawJobs.isEmpty());
    s->settings->setRoute("xReport", PrintRoute(false, "", 1, "t80"));
    EXPECT_EQ(QCoro::waitFor(s->print->printDoc("xReport", tallDoc(100))).outcome, PrintOutcome::skipped)
        << "the service reads the settings it was made with";
    s->db->close();
}

}  // namespace
