// Code entry at the checkout: what a submitted code adds (barcodes, cartons, scale labels,
// quantity prefixes in either digit set, PLU and name searches), what it refuses and how, the
// scanner-burst detector on its injected clock, and the stock warning over the whole cart.
#include "checkout_fixture.h"
#include "core/scale_barcode.h"
#include "ui/checkout/scan_burst.h"

namespace {

using checkouttest::CheckoutTest;
using Lines = QList<QPair<QString, qint64>>;

TEST(ScanBurst, TellsAScannerFromTyping) {
    struct Case {
        const char* name;
        QString text;
        int gapMs;
        bool scan;
        bool likely;  // still arriving: the search may wait
    } cases[] = {
        {"13 digits at 10 ms", "6221234567890", 10, true, true},
        {"13 digits at 35 ms (the limit)", "6221234567890", 35, true, true},
        {"13 digits at 36 ms", "6221234567890", 36, false, false},
        {"13 digits typed at 120 ms", "6221234567890", 120, false, false},
        {"5 digits", "12345", 5, false, true},
        {"6 digits", "123456", 5, true, true},
        {"a letter inside", "62212A4567890", 5, false, false},
        {"a blank inside", "622123 567890", 5, false, false},
        {"Arabic-Indic digits", u"٦٢٢١٢٣٤٥٦٧٨٩٠"_qs, 5, true, true},
        {"one digit", "6", 5, false, false},
    };
    for (const Case& c : cases) {
        qint64 now = 0;
        ui::ScanBurstDetector d([&now] { return now; });
        bool last = false;
        for (qsizetype i = 1; i <= c.text.size(); ++i) {
            now += c.gapMs;
            last = d.edit(c.text.left(i));
        }
        EXPECT_EQ(last, c.scan) << c.name;
        EXPECT_EQ(d.burstLikely(c.text), c.likely) << c.name;
    }
    // Only the last 40 edit times are kept, and one edit alone is never a burst.
    qint64 now = 0;
    ui::ScanBurstDetector d([&now] { return now; });
    EXPECT_FALSE(d.edit("1234567"));
    for (int i = 0; i < 60; ++i) d.edit("1");
    EXPECT_EQ(d.times().size(), 40u);
}

TEST_F(CheckoutTest, SubmittedCodesTable) {
    const QString weightLabel = core::buildScaleBarcode(false, u"00042", u"21", 250, u"20");
    const QString priceLabel = core::buildScaleBarcode(true, u"00042", u"21", 6000, u"20");
    struct Case {
        QString text;
        Lines lines;
        QString toast;  // empty: none expected
    } cases[] = {
        {"6221234567890", {{"p-milk", 1000}}, {}},
        {"6221234567999", {{"p-milk", 12000}}, {}},
        {"3*6221234567999", {{"p-milk", 36000}}, {}},
        {"3*6221234567890", {{"p-milk", 3000}}, {}},
        {"2.5x6221234567890", {{"p-milk", 2500}}, {}},
        {u"٣×6221234567890"_qs, {{"p-milk", 3000}}, {}},
        {weightLabel, {{"p-cheese", 250}}, {}},
        {"2*" + weightLabel, {{"p-cheese", 250}}, {}},
        {priceLabel, {{"p-cheese", 250}}, {}},
        {"00077", {{"p-rice", 1000}}, {}},   // a PLU finds its product through the search
        {u"رز"_qs, {{"p-rice", 1000}}, {}},  // one name match is added at once
        {"2*" + QString(u"رز"_qs), {{"p-rice", 2000}}, {}},
        {"0*6221234567890", {}, u"الكمية مش صحيحة — اكتب كمية أكبر من صفر"_qs},
        {"-2*6221234567890", {}, u"الكمية مش صحيحة — اكتب كمية أكبر من صفر"_qs},
        {"99999999999999999999*6221234567890", {}, u"الكمية مش صحيحة — اكتب كمية أكبر من صفر"_qs},
        {"900000*6221234567999", {}, u"الكمية مش صحيحة — اكتب كمية أكبر من صفر"_qs},
        {"6220000000099", {}, u"الصنف ده سعره صفر — عدّل السعر من الأصناف"_qs},
        {u"شاي"_qs, {}, u"2 صنف — اختار من القايمة"_qs},
        {"zzqq", {}, u"مش لاقي صنف بالكود/الاسم ده"_qs},
    };
    open();
    for (const Case& c : cases) {
        S().checkout->cart().clear();
        field()->clear();
        clearToast();
        scan(c.text);
        EXPECT_EQ(lines(), c.lines) << c.text.toStdString();
        EXPECT_EQ(toastText(), c.toast) << c.text.toStdString();
        // An added code empties the field; a refused or open one keeps it for the next key.
        EXPECT_EQ(field()->text().isEmpty(), !c.lines.isEmpty()) << c.text.toStdString();
    }
}

TEST_F(CheckoutTest, SeveralMatchesListedNothingFoundSelected) {
    open();
    scan(u"شاي"_qs);
    ASSERT_TRUE(_screen->results().has_value());
    EXPECT_EQ(_screen->results()->size(), 2);
    auto rows = _screen->findChildren<QFrame*>("resultRow");
    ASSERT_EQ(rows.size(), 2);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(lines(), (Lines{{"p-tea2", 1000}}));
    EXPECT_TRUE(field()->text().isEmpty());
    EXPECT_FALSE(_screen->results().has_value());

    scan("zzqq");
    bool error = false;
    EXPECT_EQ(toastText(&error), u"مش لاقي صنف بالكود/الاسم ده"_qs);
    EXPECT_TRUE(error);
    EXPECT_EQ(field()->selectedText(), "zzqq");
    EXPECT_EQ(beeps().last(), "err");
    // The grid shows the empty search's empty state while the text stays.
    QApplication::processEvents();
    EXPECT_NE(_screen->findChild<QWidget*>("catalogEmpty"), nullptr);
    // One character clears the list.
    field()->clear();
    uitest::typeText(field(), "z");
    EXPECT_FALSE(_screen->results().has_value());
}

TEST_F(CheckoutTest, ZeroPriceIsRefusedBeforeTheAcceptingBeep) {
    open();
    scan("6220000000099");
    EXPECT_EQ(beeps(), QStringList{"err"});
    EXPECT_TRUE(lines().isEmpty());
    scan("6221234567890");
    EXPECT_EQ(beeps(), (QStringList{"err", "ok"}));
}

TEST_F(CheckoutTest, StockWarningCountsWhatTheCartAlreadyHolds) {
    S().settings->set("allowNegativeStock", false);
    S().catalog->applyPosting(services::PostingChange{.levels = {{"p-rice", 1500}}});
    open();
    scan("6220000000017");
    EXPECT_TRUE(toastText().isEmpty());
    scan("6220000000017");  // 2 in the cart against 1.5 in stock
    bool error = false;
    EXPECT_EQ(toastText(&error), u"المخزون مش كفاية: رز الضحى"_qs);
    EXPECT_TRUE(error);
    EXPECT_EQ(lines(), (Lines{{"p-rice", 2000}}));  // the line stays; paying refuses it
}

TEST_F(CheckoutTest, ScannerBurstWithoutEnterIsSubmittedOnce) {
    open();
    field()->setFocus();
    typeAt("6221234567890", 10);
    EXPECT_TRUE(lines().isEmpty());  // not before the pause
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lines().isEmpty(); }, 60000));
    // Once only: nothing shows that no second submit is coming, so wait past its delay.
    QTest::qWait(ui::ScanBurstDetector::kSubmitDelayMs + 60);
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}}));

    // The same digits typed by hand wait for Enter.
    S().checkout->cart().clear();
    typeAt("6221234567890", 120);
    QTest::qWait(ui::ScanBurstDetector::kSubmitDelayMs * 2);  // past the delay: no submit came
    EXPECT_TRUE(lines().isEmpty());
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}}));

    // A scanner that sends Enter: one submit; the timer finds the field emptied.
    S().checkout->cart().clear();
    scan("6221234567890");
    QTest::qWait(ui::ScanBurstDetector::kSubmitDelayMs * 2);  // past the delay: no second submit
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}}));
}

// The name search waits for a scanner's burst to end (its keystrokes would each search the
// catalogue for a code about to be submitted); digits typed by hand search as they come.
TEST_F(CheckoutTest, TheSearchWaitsForAScannersBurstToEnd) {
    open();
    field()->setFocus();
    typeAt("62212", 10);
    EXPECT_FALSE(_screen->results().has_value()) << "searched during the burst";
    EXPECT_TRUE(QTest::qWaitFor([&] { return _screen->results().has_value(); }, 5000));
    EXPECT_FALSE(_screen->results()->isEmpty());

    field()->clear();
    _mono += 1000;
    QApplication::processEvents();
    typeAt("62", 150);
    EXPECT_TRUE(_screen->results().has_value()) << "typing by hand keeps its live search";
    // A burst of names is typing too: letters never wait.
    field()->clear();
    typeAt(u"شاي"_qs, 10);
    EXPECT_TRUE(_screen->results().has_value());
}

TEST_F(CheckoutTest, WeighedProductAsksTheWeight) {
    open();
    scan("2900000000042");
    QWidget* dialog = uitest::topLevel("weightDialog");
    ASSERT_NE(dialog, nullptr);
    auto* add = uitest::child<QPushButton>(dialog, "okButton");
    EXPECT_FALSE(add->isEnabled());
    QTest::mouseClick(uitest::child<QPushButton>(dialog, "weightChip250"), Qt::LeftButton);
    EXPECT_EQ(uitest::child<QLineEdit>(dialog, "weightField")->text(), "0.250");
    EXPECT_EQ(uitest::child<QLabel>(dialog, "weightPrice")->text(), u"السعر = 60.00"_qs);
    EXPECT_TRUE(add->isEnabled());
    QTest::mouseClick(add, Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lines().isEmpty(); }, 60000));
    EXPECT_EQ(lines(), (Lines{{"p-cheese", 250}}));

    // Cancelling adds nothing.
    scan("2900000000042");
    dialog = uitest::topLevel("weightDialog");
    ASSERT_NE(dialog, nullptr);
    QTest::mouseClick(uitest::child<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(lines().size(), 1);
}

}  // namespace
