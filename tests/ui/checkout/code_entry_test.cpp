// Code entry at the checkout: what a submitted code adds (barcodes, cartons, scale labels,
// quantity prefixes in either digit set, PLU and name searches), what it refuses and how, the
// scanner's codes told from typing by their keys' own times at every real scanner's pace, and the
// stock warning over the whole cart.
#include "checkout_fixture.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "core/scale_barcode.h"
#include "../window_keys.h"
#include "ui/checkout/code_entry.h"

#include <QDialog>
#include <QThread>

namespace {

using checkouttest::CheckoutTest;
using Lines = QList<QPair<QString, qint64>>;

// A code submits itself without its end key when a scanner typed it (its keys' own times, not
// when the window got round to them) and it is at least six digits of any script; the end of
// the scan is waited for.
TEST_F(CheckoutTest, AScanOfSixDigitsOrMoreSubmitsItself) {
    struct Case {
        const char* name;
        QString text;
        int gapMs;
        bool submitted;
    } cases[] = {
        {"13 digits at 10 ms", "6221234567890", 10, true},
        {"13 digits at 35 ms (the limit)", "6221234567890", 35, true},
        {"13 digits at 36 ms", "6221234567890", 36, false},
        {"13 digits typed at 120 ms", "6221234567890", 120, false},
        {"5 digits", "12345", 5, false},
        {"6 digits", "123456", 5, true},
        {"a letter inside", "62212A4567890", 5, false},
        {"a blank inside", "622123 567890", 5, false},
        {"Arabic-Indic digits", u"٦٢٢١٢٣٤٥٦٧٨٩٠"_qs, 5, true},
    };
    open();
    field()->setFocus();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        field()->clear();
        const qsizetype heard = beeps().size();  // every submit beeps, found or not
        _keyTime += 1500;
        typeAt(c.text, c.gapMs);
        // An unknown code waits out the scanner's longest stall.
        const bool beeped = QTest::qWaitFor([&] { return beeps().size() > heard; },
                                            int(ui::ScanRhythm::kBurstGapMs) + (c.submitted ? 2000 : 200));
        EXPECT_EQ(beeped, c.submitted);
    }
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
        {"0*6221234567890", {}, u"الكمية لازم تكون أكبر من صفر"_qs},
        {"-2*6221234567890", {}, u"الكمية لازم تكون أكبر من صفر"_qs},
        {"99999999999999999999*6221234567890", {}, u"الكمية أكبر من المسموح (1000000)"_qs},
        {"900000*6221234567999", {}, u"الكمية أكبر من المسموح (1000000)"_qs},  // 12 a carton
        {"1000001*6221234567890", {}, u"الكمية أكبر من المسموح (1000000)"_qs},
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

// An empty grid says why it is empty: a code or name that matched nothing says so, in the
// screen's language, in a shop full of products; only a grid with nothing to offer sends the
// owner to the Products screen.
TEST_F(CheckoutTest, TheEmptyGridSaysWhetherASearchMatchedNothing) {
    enum How { typed, scanned, categoryChosen };
    struct Case {
        const char* name;
        const char* lang;
        How how;
        QString text;  // typed by hand (100 ms a key) or scanned with its Enter
        QString shown;
    } cases[] = {
        {"a name typed that matched nothing", "ar", typed, "zzqq", u"مش لاقي صنف بالكود/الاسم ده"_qs},
        {"the same in English", "en", typed, "zzqq", u"No product with this code/name"_qs},
        {"digits typed that matched nothing", "en", typed, "62299", u"No product with this code/name"_qs},
        {"a name scanned that matched nothing", "ar", scanned, "zzqq", u"مش لاقي صنف بالكود/الاسم ده"_qs},
        {"a category without products", "ar", categoryChosen, {}, u"مفيش أصناف — ضيف أصناف من شاشة الأصناف"_qs},
        {"the same in English", "en", categoryChosen, {},
         u"No products — add products from the Products screen"_qs},
    };
    S().catalog->saveCategory(data::Category{.id = "cat-empty", .name = u"مجمدات"_qs});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        i18n::setAppLang(QString::fromLatin1(c.lang));
        delete _screen;
        open();
        if (c.how == categoryChosen) {
            QPushButton* chip = nullptr;
            for (QPushButton* b : _screen->findChildren<QPushButton*>("categoryChip"))
                if (b->property("categoryId").toString() == "cat-empty") chip = b;
            ASSERT_NE(chip, nullptr);
            chip->click();
        } else if (c.how == scanned) {
            scan(c.text);
        } else {
            field()->setFocus();
            typeAt(c.text, 100);
        }
        QApplication::processEvents();
        auto* empty = _screen->findChild<QWidget*>("catalogEmpty");
        ASSERT_NE(empty, nullptr);
        auto* text = empty->findChild<QLabel*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), c.shown);
    }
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
    QTest::qWait(ui::CodeEntry::kSubmitDelayMs + 60);
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}}));

    // The same digits typed by hand wait for Enter.
    S().checkout->cart().clear();
    typeAt("6221234567890", 120);
    QTest::qWait(ui::CodeEntry::kSubmitDelayMs * 2);  // past the delay: no submit came
    EXPECT_TRUE(lines().isEmpty());
    QTest::keyClick(field(), Qt::Key_Return);
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}}));

    // A scanner that sends Enter: one submit; the timer finds the field emptied.
    S().checkout->cart().clear();
    scan("6221234567890");
    QTest::qWait(ui::CodeEntry::kSubmitDelayMs * 2);  // past the delay: no second submit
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
    _keyTime += 1500;  // longer than a scanner's radio stalls
    QApplication::processEvents();
    typeAt("62", 150);
    EXPECT_TRUE(_screen->results().has_value()) << "typing by hand keeps its live search";
    // A burst of names is typing too: letters never wait.
    field()->clear();
    typeAt(u"شاي"_qs, 10);
    EXPECT_TRUE(_screen->results().has_value());
}

// The counter takes a scanner's code at every real scanner's pace, with its Enter, its Tab or
// nothing after it, however its radio stalled: each is added once with one good beep, and the
// keyboard stays in the code field. So is one after a quantity typed before it ("3*").
TEST_F(CheckoutTest, TheCounterAddsEveryScannersCode) {
    uitest::WindowKeys keys;
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_screen));
    field()->setFocus();
    for (const bool quantity : {false, true})
        for (const uitest::ScannerPace& pace : uitest::scannerPaces()) {
            // A receipt's number is no product's; a quantity is typed before a scan without its end key.
            if (pace.code || (quantity && pace.end != Qt::Key_unknown)) continue;
            SCOPED_TRACE(testing::Message() << pace.name << (quantity ? ", after 3*" : ""));
            S().checkout->cart().clear();
            const qsizetype heard = beeps().size();
            if (quantity) {
                keys.rest(1000);
                keys.type("3*", uitest::WindowKeys::kPerson);
            }
            keys.scan("6221234567890", pace);
            EXPECT_TRUE(QTest::qWaitFor([&] { return !lines().isEmpty(); }, 2000));
            // No second submit comes, nor a refusal of a part.
            QTest::qWait(pace.end == Qt::Key_unknown ? int(ui::ScanRhythm::kBurstGapMs) + 100
                                                     : ui::CodeEntry::kSubmitDelayMs + 60);
            EXPECT_EQ(lines(), (Lines{{"p-milk", quantity ? 3000 : 1000}}));
            EXPECT_EQ(beeps().mid(heard), QStringList{"ok"});
            EXPECT_EQ(field()->text(), "");
            EXPECT_EQ(QApplication::focusWidget(), field());
        }
}

// A scanner's code the catalogue does not know (the head of one, cut short) is refused aloud,
// with its Enter, its Tab or nothing after it: it is never searched as a name, whose one hit would
// be added for it. The same digits typed by a person search as ever.
TEST_F(CheckoutTest, AScannersUnknownCodeIsRefusedAloudNeverSearched) {
    uitest::WindowKeys keys;
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_screen));
    field()->setFocus();
    const QString head = "622123456";  // the milk's code, cut short
    const uitest::ScannerPace paces[] = {
        {"5 ms, Enter", {5}},
        {"28 ms, Tab", {28}, -1, 0, Qt::Key_Tab},
        {"25 ms, no end key", {25}, -1, 0, Qt::Key_unknown},
    };
    for (const uitest::ScannerPace& pace : paces) {
        SCOPED_TRACE(pace.name);
        field()->clear();
        clearToast();
        const qsizetype heard = beeps().size();
        keys.scan(head, pace);
        // Refused once the scanner's longest stall has passed without the rest of it.
        (void)QTest::qWaitFor([&] { return beeps().size() > heard; }, 3000);
        QTest::qWait(ui::CodeEntry::kSubmitDelayMs);
        EXPECT_TRUE(lines().isEmpty());
        EXPECT_EQ(beeps().mid(heard), QStringList{"err"});
        bool error = false;
        EXPECT_EQ(toastText(&error), u"مش لاقي صنف بالكود/الاسم ده"_qs);
        EXPECT_TRUE(error);
    }
    field()->clear();
    keys.type(head, uitest::WindowKeys::kPerson);
    keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}}));
}

// A window busy while a scan comes (a long redraw in its middle) still takes it as a scan: its
// keys carry the times the scanner sent them. A code a scanner left in the field (one without
// its end key that does not submit itself) is replaced by the next scan, never extended, and a
// scan's Tab leaves the keyboard in the field.
TEST_F(CheckoutTest, AScanIntoABusyWindowIsTakenAndALeftCodeIsReplaced) {
    uitest::WindowKeys keys;
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_screen));
    field()->setFocus();
    const auto paceOf = [](const char* name) {
        for (const uitest::ScannerPace& pace : uitest::scannerPaces())
            if (QLatin1String(pace.name) == QLatin1String(name)) return pace;
        return uitest::ScannerPace{};
    };
    int edits = 0;
    const auto busy = QObject::connect(field(), &QLineEdit::textEdited, [&edits] {
        if (++edits == 7) QThread::msleep(600);
    });
    keys.scan("6221234567890", paceOf("25 ms, no end key"));
    QObject::disconnect(busy);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lines().isEmpty(); }, 2000)) << "left in the field: "
                                                                            << field()->text().toStdString();
    keys.scan("6220000000017", paceOf("28 ms, Tab"));
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}, {"p-rice", 1000}}));
    EXPECT_EQ(field()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), field());

    // An invoice's number, scanned without its end key, stays as it came; the next scan takes
    // its place.
    S().checkout->cart().clear();
    keys.scan("P1-000123", paceOf("25 ms, no end key"));
    QTest::qWait(ui::CodeEntry::kSubmitDelayMs * 2);
    EXPECT_EQ(field()->text(), "P1-000123");
    keys.scan("6221234567890", paceOf("28 ms, Tab"));
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}}));
    EXPECT_EQ(field()->text(), "");
    EXPECT_EQ(QApplication::focusWidget(), field());
}

// The weight prompt holds a weight to one line's most and its price to the money limit, and says
// which in place of the price; Enter adds nothing until a weight that makes a line is typed.
TEST_F(CheckoutTest, TheWeightPromptSaysAWeightPastItsLimits) {
    using uitest::WindowKeys;
    open();
    scan("2900000000042");  // cheese at 240.00 a kilo
    QWidget* dialog = uitest::topLevel("weightDialog");
    ASSERT_NE(dialog, nullptr);
    auto* add = uitest::child<QPushButton>(dialog, "okButton");
    auto* price = uitest::child<QLabel>(dialog, "weightPrice");
    WindowKeys keys;
    const auto typeOver = [&keys](const QString& text) {
        keys.chord(Qt::Key_Control, Qt::Key_A, WindowKeys::kPerson);
        keys.type(text, WindowKeys::kPerson);
        keys.letGo();
    };
    const struct {
        const char* name;
        QString typed;
        QString said;
    } cases[] = {
        {"a barcode's 13 digits", QStringLiteral("2900000000042"), core::aboveLineQtyLimit()},
        {"a kilo past one line's most", QStringLiteral("1000001"), core::aboveLineQtyLimit()},
        {"50,000 kg: 12,000,000.00", QStringLiteral("50000"), core::aboveMoneyLimit()},
        {"nought", QStringLiteral("0"), u"الكمية لازم تكون أكبر من صفر"_qs},
        {"41,666.667 kg: 10,000,000.08", QStringLiteral("41666.667"), core::aboveMoneyLimit()},
        {"41,666.666 kg: 9,999,999.84", QStringLiteral("41666.666"), u"السعر = 9,999,999.84"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        typeOver(c.typed);
        EXPECT_EQ(price->text(), c.said);
        EXPECT_EQ(add->isEnabled(), c.said.startsWith(u"السعر"));
    }
    typeOver(QStringLiteral("2900000000042"));
    keys.press(Qt::Key_Return, WindowKeys::kPerson);
    keys.letGo();
    EXPECT_EQ(uitest::topLevel("weightDialog"), dialog);
    EXPECT_TRUE(lines().isEmpty());
    typeOver(QStringLiteral("0.5"));
    EXPECT_EQ(price->text(), u"السعر = 120.00"_qs);
    keys.press(Qt::Key_Return, WindowKeys::kPerson);
    keys.letGo();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !lines().isEmpty(); }, 60000));
    EXPECT_EQ(lines(), (Lines{{"p-cheese", 500}}));
}

// Two codes from a scanner that sends no end key, the second right after the first (60 to 130 ms
// later, a stall's length) or both queued while the window was busy (400 ms apart by the
// keyboard's clock, taken at once): each code is added once, the first before the second starts.
TEST_F(CheckoutTest, TwoCodesWithoutAnEndKeyAreEachAdded) {
    uitest::WindowKeys keys;
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_screen));
    field()->setFocus();
    for (const int pace : {5, 28})
        for (const int gap : {60, 80, 110, 130, 400}) {
            SCOPED_TRACE(testing::Message() << pace << " ms a key, the second code " << gap << " ms after the first");
            const uitest::ScannerPace noEnd{"no end key", {pace}, -1, 0, Qt::Key_unknown};
            S().checkout->cart().clear();
            keys.scan("6221234567890", noEnd);
            keys.scan("6220000000017", noEnd, gap);
            EXPECT_TRUE(QTest::qWaitFor([&] { return lines().size() == 2; }, 2000));
            QTest::qWait(ui::CodeEntry::kSubmitDelayMs + 60);  // no third submit comes
            EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}, {"p-rice", 1000}}));
            EXPECT_EQ(field()->text(), "");
        }
}

// A scan queued behind the scan whose Enter opened the weight prompt (the window busy while both
// came) reaches the counter's window after the prompt opened over it: it is refused aloud, as the
// same keys are in the prompt itself, and types nothing.
TEST_F(CheckoutTest, AScanQueuedBehindTheWeightPromptIsRefusedAloud) {
    uitest::WindowKeys keys;
    open();
    ASSERT_TRUE(QTest::qWaitForWindowActive(_screen));
    field()->setFocus();
    const uitest::ScannerPace pace{"5 ms, Enter", {5}};
    keys.scan("2900000000042", pace);
    QWidget* dialog = uitest::topLevel("weightDialog");
    ASSERT_NE(dialog, nullptr);
    const qsizetype heard = beeps().size();
    uitest::WindowKeys::queuedFor(_screen);
    keys.scan("6220000000017", pace, 400);
    uitest::WindowKeys::queuedFor(nullptr);
    EXPECT_EQ(beeps().mid(heard), QStringList{"err"});
    EXPECT_EQ(uitest::child<QLineEdit>(dialog, "weightField")->text(), "");
    ASSERT_EQ(uitest::topLevel("weightDialog"), dialog);
    static_cast<QDialog*>(dialog)->reject();
    QApplication::processEvents();
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(field()->text(), "");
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
