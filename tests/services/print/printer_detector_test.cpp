/*
 * Checks how printers are classified from their name, driver, port, state and paper names.
 * PrinterDetector::analyze matches them against the ordered table kPrinterLibrary: the first
 * matching row gives kind and paper, then paper names refine that guess and notes are added. The
 * DetectedPrinter it returns also formats its connection and paper for display. pickBest chooses
 * one printer per kind from analyzed results, and scan lists printers through the installed
 * printing layer: a fake in one test, real CUPS queues in the last. Expected notes and labels come
 * from i18n::tr, so each test starts in Arabic and is reset to it when it ends.
 */
#include "services/print/printer_detector.h"

#include "../../platform/cups_test_queues.h"
#include "core/i18n.h"
#include "platform/printing_fake.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

using print::DetectedPrinter;
using print::kPrinterLibrary;
using print::PrinterDetector;

// The row of the model table a printer matched, counted from 1; 0 without one.
int rowOf(const DetectedPrinter& p) {
    // A printer with no model counts as row 0, the value the cases use for an unmatched printer.
    if (!p.model) return 0;
    const QList<print::PrinterModel>& library = kPrinterLibrary();
    // Rows are identified by the text of their pattern, not by address, so a model carrying a
    // row's pattern counts as that row; the index is shifted by one so the first row reads 1.
    for (qsizetype i = 0; i < library.size(); ++i) {
        if (library[i].pattern.pattern() == p.model->pattern.pattern()) return int(i + 1);
    }
    // A model whose pattern appears in no row gives -1. No case expects that value, so such a
    // model fails every row check.
    return -1;
}

class PrinterDetectorTest : public ::testing::Test {
  protected:
    // Expected strings are the Arabic texts, so each test starts in Arabic; TearDown restores
    // Arabic after tests that switch to English.
    void SetUp() override { i18n::setAppLang(QStringLiteral("ar")); }
    void TearDown() override { i18n::setAppLang(QStringLiteral("ar")); }
};

// One printer name per row, each matched by its own row and by no earlier one, then keys
// that more than one row matches: the earlier row wins.
TEST_F(PrinterDetectorTest, EveryRowMatchesInTableOrder) {
    // Pinning the size to 34 makes adding or removing a row fail here until the cases and their
    // row numbers are updated.
    ASSERT_EQ(kPrinterLibrary().size(), 34);
    struct Case {
        const char* name;
        const char* driver;
        int row;
        const char* kind;
        const char* paper;
    };
    // Each row's own case comes in table order. The later cases hit several rows and check that
    // the lowest row number decides: a name matched by rows 4 and 21 resolves to 4.
    const Case cases[] = {
        {"Microsoft Print to PDF", "Microsoft Print To PDF", 1, "virtual", "a4"},
        {"Fax", "Microsoft Shared Fax Driver", 2, "virtual", "a4"},
        {"XP-58", "XP-58", 3, "receipt", "t58"},
        {"XP-80C", "XP-80C", 4, "receipt", "t80"},
        {"XP-365B", "XP-365B", 5, "label", "label"},
        {"EPSON TM-T20II Receipt", "EPSON TM-T20II Receipt5", 6, "receipt", "t80"},
        {"TM-P20", "TM-P20", 7, "receipt", "t58"},
        {"ColorWorks C3500", "TM-C3500", 8, "label", "label"},
        {"Rongta RP326", "RP326", 9, "receipt", "t80"},
        {"RP58", "RP58", 10, "receipt", "t58"},
        {"HPRT TP806", "TP806", 11, "receipt", "t80"},
        {"HT300", "HT300", 12, "label", "label"},
        {"GP-L80160", "GP-L80160", 13, "receipt", "t80"},
        {"GP-2120TU", "GP-2120TU", 14, "label", "label"},
        {"BIXOLON SRP-350III", "SRP-350III", 15, "receipt", "t80"},
        {"SLP-TX400", "SLP-TX400", 16, "label", "label"},
        {"SEWOO LK-TL202", "LK-TL202", 17, "receipt", "t80"},
        {"CITIZEN CT-S310II", "CT-S310II", 18, "receipt", "t80"},
        {"Star TSP143IIIU", "TSP143", 19, "receipt", "t80"},
        {"SUNMI Cloud Printer", "", 20, "receipt", "t80"},
        {"Thermal Printer", "", 21, "receipt", "t80"},
        {"58mm Series Printer", "", 22, "receipt", "t58"},
        {"ZDesigner GK420d", "ZDesigner GK420d", 23, "label", "label"},
        {"TSC TTP-244 Pro", "", 24, "label", "label"},
        {"Godex G500", "", 25, "label", "label"},
        {"Argox OS-214 plus", "", 26, "label", "label"},
        {"Brother QL-800", "", 27, "label", "label"},
        {"DYMO LabelWriter 450", "", 28, "label", "label"},
        {"Barcode Printer", "", 29, "label", "label"},
        {"HP LaserJet Pro M404", "", 30, "office", "a4"},
        {"Canon LBP6030", "", 31, "office", "a4"},
        {"EPSON L3150 Series", "", 32, "office", "a4"},
        {"Brother HL-L2350DW", "", 33, "office", "a4"},
        {"Kyocera ECOSYS P2040dn", "", 34, "office", "a4"},
        // Several rows match; the first one wins.
        {"POS-80 Series", "POS-80", 4, "receipt", "t80"},                   // not row 21's "80mm series"
        {"EPSON TM-T20II", "EPSON TM-T20II Receipt", 6, "receipt", "t80"},  // not row 21's "receipt"
        {"Zebra label printer", "", 23, "label", "label"},                  // not row 29's "label"
        {"HPRT HT300", "", 11, "receipt", "t80"},                // row 11 names the maker before row 12
        {"Office", "Epson ET-2710 Series", 32, "office", "a4"},  // the driver alone can match
        {"Some printer", "Unknown driver", 0, "unknown", "a4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The default flag is always off here. The driver name can match on its own, as the case
        // resolving to row 32 shows.
        const DetectedPrinter p = PrinterDetector::analyze(c.name, c.driver, false);
        EXPECT_EQ(rowOf(p), c.row);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.paper, c.paper);
    }
}

// The driver's paper names refine kind and paper: 80 mm wins over 58 mm, A4 keeps a printer
// off the roll papers, and a label's size is read from its paper names.
TEST_F(PrinterDetectorTest, PaperNamesRefineTheGuess) {
    struct Case {
        const char* name;
        QStringList papers;
        const char* kind;
        const char* paper;
        std::optional<double> w, h;
    };
    // Paper names override the model's row: a row giving t80 drops to t58 when only a 58 mm paper
    // is listed, and a row giving t58 rises to t80 when an 80 mm paper is present. For labels the
    // first sized paper gives the size, with fractions dropped: 40.5mm x 25.5mm yields 40 by 25. A
    // paper with no size leaves both dimensions empty.
    const Case cases[] = {
        {"Some printer", {"80 x 297 mm"}, "receipt", "t80", {}, {}},
        {"Some printer", {"A4"}, "office", "a4", {}, {}},
        {"Some printer", {"A4", "80 x 297 mm"}, "office", "a4", {}, {}},
        {"Some printer", {"Letter"}, "office", "a4", {}, {}},
        {"Some printer", {"58(48) x 210 mm"}, "receipt", "t58", {}, {}},
        {"Some printer", {}, "unknown", "a4", {}, {}},
        {"XP-80C", {"58 x 210 mm"}, "receipt", "t58", {}, {}},
        {"XP-58", {"80(72.1) x 297 mm", "58 x 297 mm"}, "receipt", "t80", {}, {}},
        {"XP-58", {"Roll Paper 80"}, "receipt", "t80", {}, {}},
        {"Zebra GK420d", {"50 x 30 mm", "100 x 150 mm"}, "label", "label", 50.0, 30.0},
        {"Zebra GK420d", {"40.5mm x 25.5mm"}, "label", "label", 40.0, 25.0},
        {"Zebra GK420d", {"User defined"}, "label", "label", {}, {}},
        {"HP LaserJet", {"80 x 297 mm"}, "office", "a4", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.papers.join(',').toStdString());
        // Driver and port are empty, and the printer is neither default nor offline, so only the
        // name and the paper names move the result.
        const DetectedPrinter p = PrinterDetector::analyze(c.name, "", false, "", false, c.papers);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.paper, c.paper);
        EXPECT_EQ(p.labelW, c.w);
        EXPECT_EQ(p.labelH, c.h);
    }
}

TEST_F(PrinterDetectorTest, NotesComeInTheirOrder) {
    // The expected notes go through i18n::tr with their Arabic source texts, so they match the
    // language set in SetUp.
    const QString generic = i18n::tr(
        "متركّبة بتعريف «Generic / Text Only» — الطباعة هتطلع ضعيفة ومن غير لوجو أو عربي. نزّل تعريف الطابعة "
        "الأصلي (غالباً POS-80 أو POS-58).");
    const QString classDriver =
        i18n::tr("ويندوز ركّب لها تعريف عام — لو الطباعة صغيرة أو مقطوعة، نزّل تعريف الشركة.");
    const QString offline = i18n::tr("الطابعة أوفلاين أو مفصولة — اتأكد من الكابل والكهربا.");
    const QString drawer = i18n::tr("بتدعم فتح درج الكاشير من منفذ RJ11.");
    const QString unknown = i18n::tr("مش موجودة في المكتبة — اختار نوعها ومقاسها بإيدك لو التخمين مش مظبوط.");

    // The notes come in a fixed order: generic driver, then offline, then drawer. The fifth
    // argument marks this printer offline, and the port is given as the fourth.
    EXPECT_EQ(PrinterDetector::analyze("POS-80", "Generic / Text Only", false, "USB001", true).notes,
              (QStringList{generic, offline, drawer}));
    EXPECT_EQ(PrinterDetector::analyze("Thermal 80", "Microsoft USB Print Class Driver", false).notes,
              (QStringList{classDriver, drawer}));
    // A receipt printer without the drawer flag gets no drawer note.
    EXPECT_EQ(PrinterDetector::analyze("RP58", "RP58", false).notes, QStringList{});
    // An unmatched printer with a generic driver gets both the generic-driver note and the
    // not-in-library note, in that order.
    EXPECT_EQ(PrinterDetector::analyze("Some printer", "Generic text driver", false).notes,
              (QStringList{generic, unknown}));
    // The class-driver note is for receipt printers only.
    EXPECT_EQ(PrinterDetector::analyze("HP LaserJet", "Microsoft IPP Class Driver", false).notes,
              QStringList{});

    // In English the single not-in-library note differs from the Arabic one, so notes follow the
    // language current at the call.
    i18n::setAppLang("en");
    const auto english = PrinterDetector::analyze("Some printer", "", false).notes;
    ASSERT_EQ(english.size(), 1);
    EXPECT_NE(english[0], unknown);
}

TEST_F(PrinterDetectorTest, ConnectionFromThePort) {
    const std::pair<const char*, QString> cases[] = {
        {"USB001", "USB"},
        {"usb://XP/80?serial=1", "USB"},
        {"BTHENUM", i18n::tr("بلوتوث")},
        {"Bluetooth-Incoming", i18n::tr("بلوتوث")},
        {"COM3:", i18n::tr("سيريال (COM)")},
        {"serial:/dev/ttyS0", i18n::tr("سيريال (COM)")},
        {"LPT1:", "LPT"},
        {"IP_192.168.1.50", i18n::tr("شبكة")},
        {"192.168.1.50", i18n::tr("شبكة")},
        {"WSD-1234", i18n::tr("شبكة")},
        {"socket://192.168.1.50:9100", i18n::tr("شبكة")},
        {"ipp://printer.local/ipp/print", i18n::tr("شبكة")},
        {"PORTPROMPT:", i18n::tr("ملف")},
        {"FILE:", i18n::tr("ملف")},
        {"cups-pdf:/", i18n::tr("ملف")},
        {"Ne01:", "Ne01:"},
        {"", "—"},
    };
    for (const auto& [port, text] : cases) {
        // Only the port is set; every other field keeps its default.
        DetectedPrinter p;
        p.port = QString::fromUtf8(port);
        EXPECT_EQ(p.connection(), text) << port;
    }
}

TEST_F(PrinterDetectorTest, PaperLabels) {
    // Display rounds the label size to whole millimetres, so 40.5 by 25.4 shows as 41 by 25. This
    // differs from the truncation applied when sizes are read from paper names.
    auto label = [](std::optional<double> w, std::optional<double> h) {
        DetectedPrinter p;
        p.paper = "label";
        p.labelW = w;
        p.labelH = h;
        return p.paperLabel();
    };
    auto paper = [](const char* name) {
        DetectedPrinter p;
        p.paper = name;
        return p.paperLabel();
    };
    EXPECT_EQ(paper("t58"), i18n::tr("رول 58 مم"));
    EXPECT_EQ(paper("t80"), i18n::tr("رول 80 مم"));
    EXPECT_EQ(paper("a4"), "A4");
    EXPECT_EQ(label(50, 30), i18n::trf("ليبل {0}×{1} مم", {50, 30}));
    // The same label spelled out literally checks that the placeholders are filled with plain
    // digits in the Arabic text.
    EXPECT_EQ(label(50, 30), "ليبل 50×30 مم");
    EXPECT_EQ(label(40.5, 25.4), "ليبل 41×25 مم");
    EXPECT_EQ(label({}, {}), i18n::tr("ليبل"));
    // After switching to English the roll paper reads differently, so paper labels are translated
    // at call time.
    i18n::setAppLang("en");
    EXPECT_NE(paper("t80"), "رول 80 مم");
}

TEST_F(PrinterDetectorTest, PickBestScoresOnlineDefaultAndNamedModels) {
    // Printers get no driver and no port, so besides the model row only the default and offline
    // flags count.
    auto printer = [](const char* name, bool isDefault, bool offline) {
        return PrinterDetector::analyze(name, "", isDefault, "", offline);
    };
    // Two online receipt printers: the default one.
    auto best = PrinterDetector::pickBest({printer("XP-80C", false, false), printer("Thermal", true, false)});
    ASSERT_TRUE(best.receipt);
    EXPECT_EQ(best.receipt->name, "Thermal");
    // An offline default (2 + 1) loses to an online printer that is not the default (4).
    best = PrinterDetector::pickBest({printer("XP-80C", true, true), printer("Thermal", false, false)});
    EXPECT_EQ(best.receipt->name, "Thermal");
    // A named maker's model beats a generic row; on a tie the earlier printer wins.
    best =
        PrinterDetector::pickBest({printer("Thermal", false, false), printer("XP-80C", false, false),
                                   printer("Zebra GK420d", false, false), printer("Godex G500", false, false),
                                   printer("HP LaserJet", false, false)});
    EXPECT_EQ(best.receipt->name, "XP-80C");
    EXPECT_EQ(best.label->name, "Zebra GK420d");
    EXPECT_EQ(best.office->name, "HP LaserJet");
    // Virtual and unknown printers are never picked.
    best = PrinterDetector::pickBest(
        {printer("Microsoft Print to PDF", true, false), printer("Some printer", true, false)});
    // With only a virtual and an unknown printer, both marked default, no kind gets a pick.
    EXPECT_FALSE(best.receipt || best.label || best.office);
}

TEST_F(PrinterDetectorTest, ScanSortsByKindWithTheDefaultFirst) {
    cups_test::ensureApplication();
    platform::FakePrinting fake;
    platform::ScopedPrinting scope(fake);
    // Each row gives name, driver, port, the default and offline flags, an integer and the paper
    // names.
    fake.inventoryRows = {
        {"Microsoft Print to PDF", "Microsoft Print To PDF", "PORTPROMPT:", false, false, 0, {}},
        {"HP LaserJet", "HP Universal", "IP_10.0.0.9", false, false, 0, {"A4"}},
        {"Some printer", "Driver", "", false, false, 0, {}},
        {"Zebra", "ZDesigner GK420d", "USB002", false, false, 0, {"50 x 30 mm"}},
        {"Thermal", "POS-80", "USB001", false, false, 0, {}},
        {"Counter", "POS-80", "USB003", true, true, 7, {}},
    };
    // scan is a coroutine; waitFor runs it to completion against the fake.
    const QList<DetectedPrinter> printers = QCoro::waitFor(PrinterDetector::scan());
    QStringList order;
    for (const auto& p : printers) order << p.name;
    // The list is sorted by kind: receipt, label, office, unknown, then virtual. Among receipts
    // the default comes first, even though it is offline and listed last.
    EXPECT_EQ(order, (QStringList{"Counter", "Thermal", "Zebra", "HP LaserJet", "Some printer",
                                  "Microsoft Print to PDF"}));
    EXPECT_TRUE(printers[0].offline);
    EXPECT_EQ(printers[0].port, "USB003");
    // Paper names reach the scanned result: the 50 x 30 mm paper gives the label printer a width
    // of 50.
    EXPECT_EQ(printers[2].labelW, 50.0);

    // A failing printer list yields an empty result, not an error.
    fake.listError = "no print server";
    EXPECT_TRUE(QCoro::waitFor(PrinterDetector::scan()).isEmpty());
}

// The CI's own queues, listed by CUPS, come back classified.
TEST_F(PrinterDetectorTest, CupsQueuesComeBackClassified) {
    cups_test::ensureApplication();
    REQUIRE_CUPS_SCHEDULER();
    cups_test::TestPrinters testPrinters;
    const cups_test::Queues& queues = testPrinters.queues;
    ASSERT_TRUE(queues.error.isEmpty()) << queues.error.toStdString();
    const QList<DetectedPrinter> printers = QCoro::waitFor(PrinterDetector::scan());
    // A missing queue records a failure and returns an empty DetectedPrinter, so the checks after
    // it fail instead of using a printer from the wrong queue.
    auto find = [&](const QString& name) {
        for (const auto& p : printers) {
            if (p.name == name) return p;
        }
        ADD_FAILURE() << "not found: " << name.toStdString();
        return DetectedPrinter{};
    };
    const DetectedPrinter raw = find(queues.raw);
    // The raw queue is the scheduler's default, and its port reads as a network connection.
    EXPECT_TRUE(raw.isDefault);
    EXPECT_EQ(raw.connection(), i18n::tr("شبكة"));
    EXPECT_EQ(raw.kind, "unknown");
    const DetectedPrinter pdf = find(queues.pdf);
    EXPECT_FALSE(pdf.isDefault);
    EXPECT_TRUE(pdf.driver.contains("CUPS-PDF", Qt::CaseInsensitive)) << pdf.driver.toStdString();
    EXPECT_EQ(pdf.connection(), i18n::tr("ملف"));
    // Its paper names (A4 among them) make it an office printer on A4.
    EXPECT_EQ(pdf.kind, "office");
    EXPECT_EQ(pdf.paper, "a4");
    const DetectedPrinter closed = find(queues.closed);
    EXPECT_FALSE(closed.offline);  // not accepting jobs, but not stopped
}

}  // namespace
