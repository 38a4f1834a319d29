// The after-sale dialog alone: its keys, a scan that answers nothing, what it shows with and
// without change, its two layouts by the window's width, and a share that leaves it open.
#include "../ui_fixture.h"
#include "platform/recording_sound.h"
#include "services/checkout/beep.h"
#include "ui/checkout/receipt_preview.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QPushButton>

namespace {

class ReceiptPreviewTest : public uitest::UiTest {
  protected:
    static data::Sale sale(qint64 total, qint64 change) {
        data::Sale s;
        s.no = QStringLiteral("01-P1-000042");
        s.total = total;
        s.paid = total;
        s.change = change;
        return s;
    }
    // A tall receipt image, as the print service renders one.
    static QByteArray png() {
        QImage image(576, 1400, QImage::Format_RGB32);
        image.fill(Qt::white);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    static QString value(QWidget* d, const char* name) {
        auto* row = uitest::child<QWidget>(d, name);
        return row ? uitest::child<QLabel>(row, "kvValue")->text().remove(QChar(0x2066)).remove(QChar(0x2069))
                   : QString();
    }
};

TEST_F(ReceiptPreviewTest, KeysAnswerPrintOrNot) {
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        bool print;
    } cases[] = {
        {Qt::Key_Return, Qt::NoModifier, true}, {Qt::Key_Enter, Qt::KeypadModifier, true},
        {Qt::Key_F12, Qt::NoModifier, true},    {Qt::Key_Escape, Qt::NoModifier, false},
        {Qt::Key_F11, Qt::NoModifier, false},
    };
    QWidget window;
    window.resize(1280, 800);
    window.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto task = ui::showReceiptPreview(&window, sale(7800, 2200), png(), {});
        QWidget* d = uitest::topLevel("receiptPreview");
        ASSERT_NE(d, nullptr);
        // The print button holds the focus; the keys are the dialog's whoever has it.
        EXPECT_TRUE(uitest::child<QPushButton>(d, "printButton")->hasFocus() || !d->isActiveWindow());
        QTest::keyClick(d, c.key, c.mods);
        EXPECT_EQ(uitest::answer(task), c.print);
    }
}

// The next customer's first scan comes while the cashier hands back the change: it neither
// prints nor closes the preview, and it is refused aloud (the scanner's error beep and a toast
// over the preview), so the cashier knows to scan it again at the counter. The cashier's own
// Enter still prints.
TEST_F(ReceiptPreviewTest, AScanAnswersNothingAndIsRefusedAloud) {
    QTemporaryDir beeps;
    services::Beep::_useFolder(beeps.path());
    platform::RecordingSound sound;
    platform::ScopedSound heard(sound);
    QWidget window;
    window.resize(1280, 720);
    window.show();
    uitest::WindowKeys keys;
    // The scan's Enter right behind its code, and a moment later.
    for (const int enterGap : {uitest::WindowKeys::kScanner, 76}) {
        SCOPED_TRACE(enterGap);
        auto task = ui::showReceiptPreview(&window, sale(7800, 2200), png(), {});
        QWidget* d = uitest::topLevel("receiptPreview");
        ASSERT_NE(d, nullptr);
        const qsizetype before = sound.plays().size();
        keys.scan("6221234567890", enterGap);
        ASSERT_EQ(uitest::topLevel("receiptPreview"), d) << "the scan answered the preview";
        int refusals = 0;
        for (auto* bar : d->findChildren<QLabel*>("toast"))
            refusals += bar->property("error").toBool() ? 1 : 0;
        EXPECT_EQ(refusals, 1);
        ASSERT_EQ(sound.plays().size(), before + 1);
        EXPECT_TRUE(QFileInfo(sound.plays().last().path).completeBaseName().endsWith(QLatin1String("err")));
        keys.press(Qt::Key_Return, 1000);
        EXPECT_TRUE(uitest::answer(task));
    }
    services::Beep::_useFolder({});
}

TEST_F(ReceiptPreviewTest, ChangeShowsTheTenderedAmountAndTheBandOnlyWhenAboveZero) {
    ui::ReceiptPreviewDialog withChange(sale(7800, 2200), png(), {});
    EXPECT_EQ(value(&withChange, "receiptTotal"), "78.00");
    EXPECT_EQ(value(&withChange, "receiptPaid"), "100.00");
    EXPECT_EQ(value(&withChange, "receiptChange"), "22.00");

    ui::ReceiptPreviewDialog exact(sale(7800, 0), png(), {});
    EXPECT_EQ(value(&exact, "receiptTotal"), "78.00");
    EXPECT_EQ(uitest::child<QWidget>(&exact, "receiptPaid"), nullptr);
    EXPECT_EQ(uitest::child<QWidget>(&exact, "receiptChange"), nullptr);
    EXPECT_NE(uitest::child<QPushButton>(&exact, "printButton"), nullptr);
    EXPECT_NE(uitest::child<QPushButton>(&exact, "skipButton"), nullptr);
}

TEST_F(ReceiptPreviewTest, WideShowsTheReceiptBesideThePanelNarrowAbove) {
    struct Case {
        int width;
        bool narrow;
    } cases[] = {{1280, false}, {640, false}, {639, true}, {400, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        ui::ReceiptPreviewDialog d(sale(7800, 2200), png(), {}, nullptr, QSize(c.width, 800));
        d.show();
        QApplication::processEvents();
        EXPECT_EQ(d.isNarrow(), c.narrow);
        EXPECT_LE(d.width(), 780);
        EXPECT_LE(d.height(), 800 * 92 / 100);
        auto* scroll = uitest::child<QWidget>(&d, "receiptScroll");
        auto* panel = uitest::child<QWidget>(&d, "previewPanel");
        const QRect s = scroll->geometry(), p = panel->geometry();
        if (c.narrow) {
            EXPECT_LE(s.bottom(), p.top());
            EXPECT_EQ(uitest::child<QWidget>(&d, "checkMark"), nullptr);
        } else {
            // Side by side, the receipt in its 370 column at the printed width of 340.
            EXPECT_TRUE(s.right() < p.left() || p.right() < s.left());
            EXPECT_NE(uitest::child<QWidget>(&d, "checkMark"), nullptr);
            EXPECT_EQ(uitest::child<QLabel>(&d, "receiptImage")->pixmap().width(), 340);
        }
    }
}

TEST_F(ReceiptPreviewTest, SharingLeavesTheDialogOpen) {
    int shares = 0;
    ui::ShareReceipt share = [&shares](data::Sale) -> QCoro::Task<print::PrintResult> {
        ++shares;
        co_return print::PrintResult{};
    };
    QWidget window;
    window.resize(1280, 800);
    window.show();
    auto task = ui::showReceiptPreview(&window, sale(7800, 0), png(), share);
    QWidget* d = uitest::topLevel("receiptPreview");
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(uitest::child<QPushButton>(d, "shareButton"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(shares, 1);
    EXPECT_EQ(uitest::topLevel("receiptPreview"), d);
    QTest::keyClick(d, Qt::Key_Escape);
    EXPECT_FALSE(uitest::answer(task));
}

}  // namespace
