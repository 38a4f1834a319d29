// The checkout's receipt through the real print service over a scripted printing layer: one sale
// from a scanned code to the printed PDF and the drawer's pulse with its documents in the
// ledger, the after-sale dialog's keys and its share, and prints that fail: the sale stays
// posted, the cashier reads why, and the drawer follows the print service's rule.
#include "checkout_fixture.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "platform/printing_fake.h"
#include "services/print/print_service.h"
#include "services/print/raw_printer.h"
#include "ui/checkout/payment_dialog.h"
#include "ui/checkout/receipt_preview.h"
#include "ui/widgets/money_field.h"

#include <QScrollArea>

namespace {

using checkouttest::CheckoutTest;

const QByteArray kPulse("\x1b\x70\x00\x19\xfa", 5);  // ESC p 0 25 250

class ReceiptPrintingTest : public CheckoutTest {
  protected:
    void SetUp() override {
        CheckoutTest::SetUp();
        _printer.printerList = {{"Counter", "usb://counter", "Thermal 80", true}};
    }
    // The checkout with the program's own printing link over the fixture's print service.
    ui::PosScreen* openPrinting() {
        ui::CheckoutLinks links{ui::printingOf(*S().print), _shifts, _editor};
        _screen = new ui::PosScreen(*_shop, links);
        _screen->resize(1280, 800);
        _screen->show();
        QApplication::processEvents();
        return _screen;
    }
    // F12, the payment dialog confirmed with Enter (cash as given, else the total); answers the
    // running payment, now waiting at the after-sale dialog when the shop previews receipts.
    QCoro::Task<> startPayCash(const QString& cash = {}) {
        auto task = _screen->_pay();
        QWidget* d = uitest::topLevel("paymentDialog");
        EXPECT_NE(d, nullptr);
        if (d) {
            auto* field = d->findChild<ui::MoneyField*>("pay_cash");
            if (!cash.isEmpty()) field->setText(cash);
            QTest::keyClick(field, Qt::Key_Return);
        }
        QApplication::processEvents();
        return task;
    }
    ui::ReceiptPreviewDialog* preview() {
        (void)QTest::qWaitFor([] { return uitest::topLevel("receiptPreview") != nullptr; }, 60000);
        return qobject_cast<ui::ReceiptPreviewDialog*>(uitest::topLevel("receiptPreview"));
    }
    QList<mireld::ValueMap> ledger(const char* store) {
        return data::dbAll(S().db->ledgerAtMs(_clock.nowMs()), data::st(QString::fromLatin1(store)));
    }
    void setRoute(bool enabled, const QString& printer = {}) {
        services::PrintRoute route = S().settings->route(u"receipt");
        route.enabled = enabled;
        route.printer = printer;
        S().settings->setRoute("receipt", route);
    }

    platform::FakePrinting _printer;
    platform::ScopedPrinting _printerScope{_printer};
};

TEST_F(ReceiptPrintingTest, OneSaleFromScanToPrintedReceiptAndDrawer) {
    setRoute(true, "Counter");
    openPrinting();
    scan("2*6221234567890");
    scan("6220000000017");
    auto task = startPayCash("100");
    ui::ReceiptPreviewDialog* d = preview();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(sales().size(), 1);
    const data::Sale sale = sales().first();
    // The cart is emptied before the dialog: the next customer can be served under it.
    EXPECT_TRUE(S().checkout->cart().isEmpty());
    EXPECT_EQ(uitest::child<QLabel>(d, "receiptNo")->text(),
              u"فاتورة رقم \u2066"_qs + sale.no + u"\u2069"_qs);
    // The value of a row, without the marks that keep it left to right.
    const auto value = [d](const char* name) {
        return uitest::child<QLabel>(uitest::child<QWidget>(d, name), "kvValue")
            ->text()
            .remove(QChar(0x2066))
            .remove(QChar(0x2069));
    };
    EXPECT_EQ(value("receiptTotal"), "85.00");
    EXPECT_EQ(value("receiptPaid"), "100.00");
    EXPECT_EQ(value("receiptChange"), "15.00");
    // The receipt image is the print service's preview, shown narrower than the roll.
    const QPixmap image = uitest::child<QLabel>(d, "receiptImage")->pixmap();
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.width(), 340);
    EXPECT_GT(image.height(), 340);
    EXPECT_TRUE(_printer.jobs.isEmpty());
    EXPECT_TRUE(_printer.rawJobs.isEmpty());

    QTest::keyClick(d, Qt::Key_Return);
    uitest::answer(task);
    // One PDF job on the counter's printer, 80 mm wide, then one drawer pulse to it.
    ASSERT_EQ(_printer.jobs.size(), 1);
    EXPECT_EQ(_printer.jobs[0].printer, "Counter");
    EXPECT_TRUE(_printer.jobs[0].pdf.startsWith("%PDF"));
    EXPECT_DOUBLE_EQ(_printer.jobs[0].format.widthMm, 80.0);
    ASSERT_EQ(_printer.rawJobs.size(), 1);
    EXPECT_EQ(_printer.rawJobs[0].printer, "Counter");
    EXPECT_EQ(_printer.rawJobs[0].bytes, kPulse);
    EXPECT_EQ(print::RawPrinter::drawerPulse(), kPulse);
    EXPECT_EQ(toastText(), u"تم البيع وطباعة الفاتورة"_qs);
    // The print log holds both: the receipt and the drawer.
    QStringList logged;
    for (const auto& e : S().print->log()) logged << e.kind + (e.ok ? "+" : "-");
    EXPECT_EQ(logged, (QStringList{"openDrawer+", "receipt+"}));
    // The sale's documents in the month's ledger, none left pending.
    EXPECT_EQ(sale.total, 8500);
    EXPECT_EQ(sale.change, 1500);
    EXPECT_EQ(ledger("sales").size(), 1);
    EXPECT_EQ(ledger("stock_moves").size(), 2);
    EXPECT_EQ(ledger("cash_moves").size(), 1);
    EXPECT_TRUE(ledger("pending").isEmpty());
    EXPECT_EQ(S().catalog->levelOf("p-milk"), 48000);

    // The last-invoice line reprints: a second job, no second pulse.
    QTest::mouseClick(_screen->findChild<QPushButton*>("reprintButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return _printer.jobs.size() == 2; }, 60000));
    EXPECT_EQ(_printer.rawJobs.size(), 1);
}

TEST_F(ReceiptPrintingTest, AfterSaleDialogKeys) {
    struct Case {
        const char* name;
        int key;  // 0: the dialog closed another way
        Qt::KeyboardModifiers mods;
        bool prints;
    } cases[] = {
        {"Enter", Qt::Key_Return, Qt::NoModifier, true},
        {"numeric-pad Enter", Qt::Key_Enter, Qt::KeypadModifier, true},
        {"F12", Qt::Key_F12, Qt::NoModifier, true},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, false},
        {"F11", Qt::Key_F11, Qt::NoModifier, false},
        {"closed", 0, Qt::NoModifier, false},
    };
    setRoute(true, "Counter");
    openPrinting();
    int sold = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _printer.jobs.clear();
        _printer.rawJobs.clear();
        clearToast();
        scan("6221234567890");
        auto task = startPayCash();
        ui::ReceiptPreviewDialog* d = preview();
        ASSERT_NE(d, nullptr);
        if (c.key)
            QTest::keyClick(d, Qt::Key(c.key), c.mods);
        else
            d->close();
        uitest::answer(task);
        EXPECT_EQ(sales().size(), ++sold);
        EXPECT_EQ(_printer.jobs.size(), c.prints ? 1 : 0);
        // A cash sale opens the drawer either way: after the print, or on its own.
        EXPECT_EQ(_printer.rawJobs.size(), 1);
        EXPECT_EQ(toastText(),
                  c.prints ? u"تم البيع وطباعة الفاتورة"_qs : u"تم البيع من غير طباعة — 25.00"_qs);
        EXPECT_EQ(uitest::topLevel("receiptPreview"), nullptr);
    }
}

TEST_F(ReceiptPrintingTest, ShareFromTheDialogKeepsItOpen) {
    openPrinting();
    scan("6221234567890");
    auto task = startPayCash();
    ui::ReceiptPreviewDialog* d = preview();
    ASSERT_NE(d, nullptr);
    const QString no = sales().first().no;
    auto* share = uitest::child<QPushButton>(d, "shareButton");
    ASSERT_NE(share, nullptr);
    // Shared: one PDF offered under the invoice's name; the dialog stays.
    QTest::mouseClick(share, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return _printer.saved.size() == 1; }, 60000));
    EXPECT_EQ(_printer.saved[0].fileName, "tovra-" + no + ".pdf");
    EXPECT_TRUE(_printer.saved[0].pdf.startsWith("%PDF"));
    EXPECT_EQ(uitest::topLevel("receiptPreview"), d);
    // Cancelled: nothing said. Failed: said over the dialog, which stays.
    _printer.saveAccepted = false;
    QTest::mouseClick(share, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_TRUE(d->findChildren<QLabel*>("toast").isEmpty());
    _printer.saveAccepted = true;
    _printer.saveError = "disk full";
    QTest::mouseClick(share, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !d->findChildren<QLabel*>("toast").isEmpty(); }, 60000));
    QLabel* toast = d->findChildren<QLabel*>("toast").last();
    EXPECT_EQ(toast->text(), u"تعذرت مشاركة الفاتورة: disk full"_qs);
    EXPECT_TRUE(toast->property("error").toBool());
    EXPECT_EQ(uitest::topLevel("receiptPreview"), d);
    EXPECT_TRUE(share->isEnabled());
    QTest::keyClick(d, Qt::Key_Escape);
    uitest::answer(task);
    EXPECT_EQ(_printer.saved.size(), 1);
    EXPECT_TRUE(_printer.jobs.isEmpty());
}

TEST_F(ReceiptPrintingTest, AFailedPrintIsSaidAndTheSaleStays) {
    struct Case {
        const char* name;
        bool preview;          // printed from the after-sale dialog, else printed at once
        QString routePrinter;  // the receipt route's printer; empty: the default one
        bool refuse;           // the printer refuses the job
        QString printError;    // the printing system cannot be reached
        QString rawError;      // the drawer's pulse cannot be sent
        QString toast;
        int pulses;
        bool declined = false;  // the preview is closed without printing
    } cases[] = {
        {"refused", true, "Counter", true, {}, {}, u"الطابعة رفضت المهمة"_qs, 1},
        {"no printing system", false, "Counter", false, "scheduler down", {}, u"فشلت الطباعة: scheduler down"_qs,
         1},
        {"printer gone",
         false,
         "Kitchen",
         false,
         {},
         {},
         u"الطابعة \"Kitchen\" مش موجودة — راجع الإعدادات\nالدرج مافتحش: تعذر فتح الطابعة \"Kitchen\""_qs,
         0},
        // The cashier must not hand change out of a drawer that stayed shut: on the receipt
        // printer the owner chose, it is said at every sale.
        {"printed, drawer fails",
         true,
         "Counter",
         false,
         {},
         "port busy",
         u"الدرج مافتحش: فشل إرسال الأمر للطابعة"_qs,
         0},
        {"at once, drawer fails",
         false,
         "Counter",
         false,
         {},
         "port busy",
         u"الدرج مافتحش: فشل إرسال الأمر للطابعة"_qs,
         0},
        {"not printed, drawer fails",
         true,
         "Counter",
         false,
         {},
         "port busy",
         u"الدرج مافتحش: فشل إرسال الأمر للطابعة"_qs,
         0,
         true},
        // No receipt printer chosen: no pulse goes to the default printer (a page printer would
        // print it as a blank sheet), and likely there is no drawer either. Said once, with the
        // way to choose the printer or turn the drawer off, not at every cash sale.
        {"no receipt printer chosen",
         false,
         {},
         false,
         {},
         {},
         u"الدرج مافتحش: مفيش طابعة فواتير متختارة للدرج — اختارها من إعدادات الطباعة، أو لو مفيش درج اقفل «فتح درج الكاشير مع البيع النقدي»"_qs,
         0},
        {"the next cash sale", false, {}, false, {}, {}, u"تم البيع وطباعة الفاتورة"_qs, 0},
    };
    openPrinting();
    int sold = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSet<QString> before;
        for (const data::Sale& s : sales()) before.insert(s.id);
        _printer.jobs.clear();
        _printer.rawJobs.clear();
        _printer.refusing = c.refuse ? QSet<QString>{"Counter"} : QSet<QString>{};
        _printer.printError = c.printError;
        _printer.rawError = c.rawError;
        setRoute(true, c.routePrinter);
        S().settings->set("receiptPreview", c.preview);
        clearToast();
        scan("6221234567890");
        auto task = startPayCash();
        if (c.preview) {
            ui::ReceiptPreviewDialog* d = preview();
            ASSERT_NE(d, nullptr);
            QTest::keyClick(d, c.declined ? Qt::Key_Escape : Qt::Key_Return);
        }
        uitest::answer(task);
        bool error = false;
        EXPECT_EQ(toastText(&error), c.toast);
        EXPECT_EQ(error, c.toast != u"تم البيع وطباعة الفاتورة"_qs);
        // The sale is posted once and the cart is empty, whatever the printer did.
        EXPECT_EQ(sales().size(), ++sold);
        EXPECT_TRUE(S().checkout->cart().isEmpty());
        ASSERT_TRUE(_screen->lastSale().has_value());
        EXPECT_FALSE(before.contains(_screen->lastSale()->id));
        // The drawer goes to the receipt printer chosen whatever the print's outcome; a printer
        // that is not there takes no pulse either, nor does the default one.
        EXPECT_EQ(_printer.rawJobs.size(), c.pulses);
        EXPECT_FALSE(_screen->paying());
    }
}

}  // namespace
