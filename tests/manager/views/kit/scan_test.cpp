// The barcode reader and the camera scan page: codes drawn by the project's own renderers read
// back through the still-image feed, and the page's first-code-once rule with scripted reads.
#include "../../hub_fixture.h"
#include "manager/views/kit/scan_page.h"
#include "platform/barcode_scanner.h"
#include "platform/recording_sound.h"
#include "services/checkout/beep.h"
#include "services/print/barcodes.h"
#include "services/print/qr_symbol.h"
#include "services/sync/vocabulary/cloud_codes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>

namespace mgrtest {
namespace {

// The modules as black bars on white, with a quiet zone of ten modules each side.
QImage drawLinear(const std::vector<bool>& modules, int px, int height) {
    // For example, 95 modules at 3 px with a height of 120 give a 345 × 180 image: 285 px of bars
    // plus 30 px of quiet zone on each side.
    const int quiet = 10 * px;
    QImage img(int(modules.size()) * px + 2 * quiet, height + 2 * quiet, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (size_t i = 0; i < modules.size(); ++i)
        if (modules[i]) p.fillRect(quiet + int(i) * px, quiet, px, height, Qt::black);
    return img;
}

// Each dark module from at(r, c) is drawn as a px-square. The quiet zone here is four modules
// wide.
QImage drawQr(const print::QrSymbol& qr, int px) {
    const int quiet = 4 * px;
    QImage img(qr.side * px + 2 * quiet, qr.side * px + 2 * quiet, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    for (int r = 0; r < qr.side; ++r)
        for (int c = 0; c < qr.side; ++c)
            if (qr.at(r, c)) p.fillRect(quiet + c * px, quiet + r * px, px, px, Qt::black);
    return img;
}

TEST(BarcodeDecode, CodesDrawnByOurRenderersReadBackExactly) {
    // The pairing payload is rendered to a QR code and must decode back to exactly the same
    // string.
    const QString pair = cloud::pairQrPayload(S("ABCDEFGHJK"), S("shop-1.example"));
    const std::optional<print::QrSymbol> qr = print::qrSymbol(pair);
    ASSERT_TRUE(qr);
    struct Case {
        const char* what;
        QImage image;
        QStringList codes;
    };
    const QList<Case> cases{
        {"EAN-13", drawLinear(print::barcodes::ean13Modules(S("6221031490101")), 3, 120), {S("6221031490101")}},
        // Wider than the decoding width: read from the grey copy scaled down to 640 px.
        {"EAN-13 at 1700 px", drawLinear(print::barcodes::ean13Modules(S("4006381333931")), 15, 600), {S("4006381333931")}},
        {"pairing QR", drawQr(*qr, 6), {pair}},
        {"blank picture", [] {
             QImage i(640, 480, QImage::Format_RGB32);
             i.fill(Qt::white);
             return i;
         }(), {}},
        {"no picture", QImage(), {}},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh scanner so the signal counts of different cases never mix.
        platform::ImageFeedScanner scanner;
        QSignalSpy frames(&scanner, &platform::BarcodeScanner::frameReady);
        QSignalSpy read(&scanner, &platform::BarcodeScanner::detected);
        scanner.feed(c.image);
        // frameReady fires once per fed image, even for a blank or null image where nothing is
        // read.
        EXPECT_EQ(frames.size(), 1) << c.what;
        if (c.codes.isEmpty()) {
            EXPECT_EQ(read.size(), 0) << c.what;
        } else {
            ASSERT_EQ(read.size(), 1) << c.what;
            // The first argument of the detected signal is the list of codes read.
            EXPECT_EQ(read[0][0].toStringList(), c.codes) << c.what;
        }
    }
}

// The scan page driven by a scripted scanner, with beeps recorded.
class ScanPageTest : public ::testing::Test {
  protected:
    ScanPageTest() {
        // Beep files go to the temporary folder for the fixture's lifetime. The destructor undoes
        // this and flushes deferred deletions, so the page's widgets are gone before the next
        // test.
        services::Beep::_useFolder(dir.path());
    }
    ~ScanPageTest() override {
        services::Beep::_useFolder(QString());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Shared between the test and the scanning coroutine. done is set only after scanBarcode has
    // returned.
    struct Outcome {
        bool done = false;
        std::optional<QString> code;
    };
    // Opens the page and answers where its outcome will land.
    std::shared_ptr<Outcome> open() {
        auto out = std::make_shared<Outcome>();
        // The Outcome is taken as a by-value parameter, not a lambda capture, because a coroutine
        // lambda's captures dangle once the temporary lambda dies. The task is not awaited, so
        // open returns while the page is still up.
        [](std::shared_ptr<Outcome> o) -> QCoro::Task<> {
            std::optional<QString> code = co_await manager::views::scanBarcode(nullptr);
            o->code = code;
            o->done = true;
        }(out);
        return out;
    }
    // Returns null once the page is hidden or gone.
    static QDialog* page() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == S("scanPage") && w->isVisible()) return qobject_cast<QDialog*>(w);
        return nullptr;
    }

    QTemporaryDir dir;
    // Members are built in order and destroyed in reverse. The recording sound is installed
    // through scopedSound, and the source that creates the scanners is installed through
    // scopedSource.
    platform::RecordingSound sound;
    platform::ScopedSound scopedSound{sound};
    QPointer<platform::ScriptedScanner> scripted;  // gone with its page
    // Every scanner the page asks for is remembered in the QPointer, which turns null when the
    // page deletes the scanner.
    platform::FunctionScannerSource source{[this] {
        auto s = std::make_unique<platform::ScriptedScanner>();
        scripted = s.get();
        return s;
    }};
    platform::ScopedScannerSource scopedSource{source};
};

// The first read's first code " 123 " is answered trimmed, as "123". The later reads are ignored,
// and only one beep is played. The loop checks scripted because the page may already have
// destroyed the scanner.
TEST_F(ScanPageTest, QuickDetectionsCloseThePageOnceWithOneBeep) {
    auto out = open();
    ASSERT_TRUE(QTest::qWaitFor([] { return page() != nullptr; }, 3000));
    ASSERT_NE(scripted, nullptr);
    EXPECT_TRUE(scripted->started());
    scripted->read({S(" 123 "), S("999")});
    for (const char* later : {"456", "789"}) {
        QTest::qWait(10);  // the camera's pace: detections come a few milliseconds apart
        if (scripted) scripted->read({S(later)});
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 3000));
    EXPECT_EQ(out->code, S("123"));
    EXPECT_EQ(sound.plays().size(), 1);
}

// A read whose first code is empty, and a read with no codes at all, both keep the page open. The
// torch button switches the scanner's torch on, and Back answers no code with no beep.
TEST_F(ScanPageTest, EmptyReadsKeepItOpenAndBackAnswersNone) {
    auto out = open();
    ASSERT_TRUE(QTest::qWaitFor([] { return page() != nullptr; }, 3000));
    scripted->read({QString(), S("777")});  // the first code has no text
    scripted->read({});
    QTest::qWait(20);  // a moment in which an answer would have closed the page
    EXPECT_FALSE(out->done);
    EXPECT_NE(page(), nullptr);
    auto* torch = page()->findChild<QPushButton*>(S("scanTorch"));
    torch->click();
    EXPECT_TRUE(scripted->torch());
    page()->findChild<QAbstractButton*>(S("pageBack"))->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 3000));
    EXPECT_EQ(out->code, std::nullopt);
    EXPECT_EQ(sound.plays().size(), 0);
}

TEST_F(ScanPageTest, AFailingCameraShowsItsTextAndBackAnswersNone) {
    auto out = open();
    ASSERT_TRUE(QTest::qWaitFor([] { return page() != nullptr; }, 3000));
    scripted->fail();
    QWidget* view = page()->findChild<QWidget*>(S("scanView"));
    ASSERT_NE(view, nullptr);
    // After a failure, the view carries a true "missing" property.
    EXPECT_TRUE(view->property("missing").toBool());
    page()->reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return out->done; }, 3000));
    EXPECT_EQ(out->code, std::nullopt);
}

TEST(CameraScannerTest, NoCameraOnThisMachineFails) {
    // This check only makes sense on a machine with no camera, where start reports failed exactly
    // once before returning.
    if (platform::CameraScanner::available()) GTEST_SKIP() << "this machine has a camera";
    platform::CameraScanner scanner;
    QSignalSpy failed(&scanner, &platform::BarcodeScanner::failed);
    scanner.start();
    EXPECT_EQ(failed.size(), 1);
}

}  // namespace
}  // namespace mgrtest
