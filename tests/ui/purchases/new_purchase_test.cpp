// The goods receipt page: its sums, what Enter in the search adds, the expiry button, and its
// save paths (with and without drawer cash, without supplier, refused before a shift).
#include "ui/purchases/new_purchase.h"
#include "../stock/stock_fixture.h"
#include "core/dates.h"
#include "core/figure_refusal.h"
#include "ui/purchases/purchases_screen.h"
#include "ui/widgets/date_picker.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/pushed_pages.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QListWidget>
#include <QToolButton>

namespace {

class NewPurchaseTest : public uitest::StockTest {
  protected:
    // The page as the purchases screen pushes it.
    ui::NewPurchase& open() {
        _screen = std::make_unique<ui::PurchasesScreen>(*_shop, *_shift);
        _screen->resize(1100, 800);
        _screen->show();
        _page = _screen->newPurchase();
        QApplication::processEvents();
        return *_page;
    }
    QLineEdit* search() { return _page->findChild<QLineEdit*>("purchaseSearch"); }
    void enter(const QString& text) {
        search()->setText(text);
        QTest::keyClick(search(), Qt::Key_Return);
    }
    // The page with two lines: the tea, whose expiry is now tracked, then the sugar, whose is not.
    ui::NewPurchase& openWithATrackedLine() {
        data::Product tea = product(QStringLiteral("p-tea"));
        tea.trackExpiry = true;
        catalog().saveProduct(tea);
        ui::NewPurchase& p = open();
        enter(QStringLiteral("6221000000011"));
        enter(QStringLiteral("6221000000073"));
        return p;
    }
    QString totalText() { return _page->findChild<QLabel*>("purchaseTotal")->text(); }
    void save(const QString& paid, bool drawer, std::optional<QString> openingCash = std::nullopt) {
        _page->findChild<ui::MoneyField*>("paidField")->setText(paid);
        _page->findChild<QPushButton*>("drawerChip")->setChecked(drawer);
        auto task = _page->save();
        if (openingCash) {
            EXPECT_TRUE(uitest::answerPrompt(*openingCash));
        }
        uitest::answer(task);
        QApplication::processEvents();
    }
    std::unique_ptr<ui::PurchasesScreen> _screen;
    QPointer<ui::NewPurchase> _page;
};

// A carton's code adds the carton's pieces, as it rings them at the counter, at the piece's cost.
TEST_F(NewPurchaseTest, ScansAddUnitsToOneLinePerProduct) {
    ui::NewPurchase& p = open();
    enter(QStringLiteral("6221000000028"));
    enter(QStringLiteral("6221000000028"));
    enter(QStringLiteral("16221000000025"));  // the carton of 24
    ASSERT_EQ(p.lines().size(), 1);
    EXPECT_EQ(p.lines()[0].qty, 26000);
    EXPECT_EQ(p.lines()[0].qtyField->text(), "26");
    EXPECT_EQ(p.lines()[0].unitCost, 800);
    EXPECT_EQ(search()->text(), "");
    EXPECT_EQ(p.total(), 26 * 800);
    // A carton first makes the line of its pieces.
    p.findChild<QToolButton*>("lineRemove")->click();
    QApplication::processEvents();
    ASSERT_TRUE(p.lines().isEmpty());
    QTest::keyClicks(search(), QStringLiteral("16221000000025"));
    QTest::keyClick(search(), Qt::Key_Return);
    ASSERT_EQ(p.lines().size(), 1);
    EXPECT_EQ(p.lines()[0].qty, 24000);
    EXPECT_EQ(p.total(), 24 * 800);
}

TEST_F(NewPurchaseTest, LineFieldsUpdateTheAmountAndTotalAsTypedWithoutRemakingTheLine) {
    ui::NewPurchase& p = open();
    enter(QStringLiteral("6221000000011"));
    QLineEdit* qty = p.lines()[0].qtyField;
    QLineEdit* cost = p.lines()[0].costField;
    EXPECT_EQ(cost->text(), "28.00");
    qty->setFocus();
    qty->selectAll();
    uitest::typeText(qty, QStringLiteral("1,5"));
    cost->selectAll();
    uitest::typeText(cost, QStringLiteral("2.35"));
    EXPECT_EQ(p.lines()[0].qtyField, qty);  // the same field: cursor and text stay
    EXPECT_EQ(p.lines()[0].qty, 1500);
    EXPECT_EQ(p.lines()[0].unitCost, 235);
    EXPECT_EQ(p.lines()[0].amount->text(), "3.53");  // 352.5 piasters, halves away from zero
    EXPECT_EQ(totalText(), "الإجمالي: 3.53");
    // An emptied quantity is a line of nothing, which no receipt takes: no amount, no total.
    qty->clear();
    EXPECT_EQ(p.lines()[0].amount->text(), "—");
    EXPECT_EQ(p.total(), std::nullopt);
    EXPECT_EQ(totalText(), "الإجمالي: —");
}

// A unit cost is never below zero: a minus sign typed (each key held as a person holds it, the
// next pressed before the last is let go) or pasted does not get into the field, so a line of
// goods never takes off what the supplier is owed.
TEST_F(NewPurchaseTest, AUnitCostTakesNoMinusSign) {
    ui::NewPurchase& p = open();
    p.findChild<QComboBox*>("supplierBox")->setCurrentIndex(1);
    enter(QStringLiteral("6221000000011"));
    enter(QStringLiteral("6221000000073"));
    QLineEdit* cost = p.lines()[0].costField;
    cost->setFocus();
    cost->selectAll();
    const QString typed = QStringLiteral("-90");
    QChar down;
    for (QChar c : typed) {
        QTest::keyPress(cost, char(c.unicode()));
        QTest::qWait(30);
        if (!down.isNull()) QTest::keyRelease(cost, char(down.unicode()));  // held 90 ms
        down = c;
        QTest::qWait(30);
    }
    QTest::keyRelease(cost, char(down.unicode()));
    EXPECT_EQ(cost->text(), "90");
    EXPECT_EQ(p.lines()[0].unitCost, 9000);
    QLineEdit* second = p.lines()[1].costField;
    second->selectAll();
    second->insert(QStringLiteral("-10.00"));  // as a paste arrives
    EXPECT_EQ(second->text(), "10.00");
    EXPECT_EQ(p.lines()[1].unitCost, 1000);
    EXPECT_EQ(totalText(), "الإجمالي: 100.00");
    save(QString(), false);
    ASSERT_EQ(_screen->receipts().size(), 1);
    EXPECT_EQ(_screen->receipts()[0].total, 10000);
    EXPECT_EQ(catalog().supplierBalance(catalog().suppliers().slot(0).key), 10000);
}

TEST_F(NewPurchaseTest, EnterScansFirstThenTakesTheFirstSuggestionElseKeepsTheText) {
    ui::NewPurchase& p = open();
    search()->setText(QStringLiteral("ش"));
    EXPECT_TRUE(p.suggestions().isEmpty());  // one character searches nothing
    search()->setText(QStringLiteral("زيت"));
    EXPECT_TRUE(p.suggestions().isEmpty());  // a stopped product is never suggested
    enter(QStringLiteral("6221000000059"));  // nor scanned
    EXPECT_TRUE(p.lines().isEmpty());
    EXPECT_EQ(search()->text(), "6221000000059");
    enter(QStringLiteral("99999"));  // unknown: nothing, the text stays
    EXPECT_TRUE(p.lines().isEmpty());
    EXPECT_EQ(search()->text(), "99999");
    search()->setText(QStringLiteral("لبن"));
    ASSERT_EQ(p.suggestions().size(), 1);
    EXPECT_TRUE(p.findChild<QListWidget*>("suggestions")->isVisible());
    // Escape closes the suggestions and leaves the page where it is.
    QTest::keyClick(search(), Qt::Key_Escape);
    EXPECT_TRUE(p.suggestions().isEmpty());
    EXPECT_EQ(_screen->pages()->depth(), 1);
    search()->clear();
    search()->setText(QStringLiteral("لبن"));
    QTest::keyClick(search(), Qt::Key_Return);
    ASSERT_EQ(p.lines().size(), 1);
    EXPECT_EQ(p.lines()[0].product.id, "p-milk");
    EXPECT_TRUE(p.suggestions().isEmpty());
}

TEST_F(NewPurchaseTest, TheExpiryButtonOnlyForTrackedProductsAndItsDateIsLocalMidnight) {
    ui::NewPurchase& p = openWithATrackedLine();
    ASSERT_EQ(p.lines().size(), 2);
    ASSERT_NE(p.lines()[0].expiryButton, nullptr);
    EXPECT_EQ(p.lines()[1].expiryButton, nullptr);
    EXPECT_EQ(p.lines()[0].expiryButton->text(), "صلاحية");
    auto task = p.pickExpiry(0);
    QDialog* d = dialog(QStringLiteral("datePicker"));
    ASSERT_NE(d, nullptr);
    auto* cal = d->findChild<QCalendarWidget*>("datePickerCalendar");
    EXPECT_EQ(cal->selectedDate(), QDate(2026, 6, 3));  // today + 90
    EXPECT_EQ(cal->minimumDate(), QDate(2026, 3, 5));
    EXPECT_EQ(cal->maximumDate(), QDate(2026, 3, 5).addDays(3650));
    cal->setSelectedDate(QDate(2026, 4, 24));  // the day Cairo skips midnight
    d->findChild<QPushButton*>("okButton")->click();
    uitest::answer(task);
    EXPECT_EQ(p.lines()[0].expiry, uitest::cairo("2026-04-24T01:00:00"));
    EXPECT_EQ(p.lines()[0].expiryButton->text(), "24/04/2026");
    // With the expiry system off no line gets the button.
    settings().set(QStringLiteral("expiryEnabled"), false);
    _screen->pages()->pop();
    ui::NewPurchase& again = *_screen->newPurchase();
    _page = &again;
    enter(QStringLiteral("6221000000011"));
    EXPECT_EQ(again.lines()[0].expiryButton, nullptr);
}

TEST_F(NewPurchaseTest, LinesWithAndWithoutAnExpiryStandInOneColumn) {
    ui::NewPurchase& p = openWithATrackedLine();
    ASSERT_EQ(p.lines().size(), 2);
    for (bool dated : {false, true}) {
        if (dated) p.lines()[0].expiryButton->setText(QStringLiteral("24/04/2026"));
        QApplication::processEvents();
        // Each part of a line where the same part of the other line is.
        auto x = [&](int i, QWidget* w) { return w->mapTo(p.lines()[i].card, QPoint(0, 0)).x(); };
        for (int i = 0; i < 2; ++i) ASSERT_TRUE(p.lines()[i].card->isVisible());
        EXPECT_EQ(x(0, p.lines()[0].qtyField), x(1, p.lines()[1].qtyField)) << "dated " << dated;
        EXPECT_EQ(x(0, p.lines()[0].costField), x(1, p.lines()[1].costField)) << "dated " << dated;
        EXPECT_EQ(x(0, p.lines()[0].amount), x(1, p.lines()[1].amount)) << "dated " << dated;
    }
}

TEST_F(NewPurchaseTest, PaidZeroFromTheDrawerAsksNoShiftAndPrintsByTheRoute) {
    ui::NewPurchase& p = open();
    p.findChild<QComboBox*>("supplierBox")->setCurrentIndex(1);
    EXPECT_EQ(p.supplier()->id, catalog().suppliers().slot(0).key);
    enter(QStringLiteral("6221000000011"));
    save(QString(), true);
    EXPECT_FALSE(shiftOpen());
    EXPECT_TRUE(_page.isNull() || !_page->isVisible());
    EXPECT_EQ(_screen->pages()->depth(), 0);
    ASSERT_EQ(_screen->receipts().size(), 1);  // read again as the page closed
    EXPECT_EQ(_screen->receipts()[0].paid, 0);
    EXPECT_EQ(catalog().supplierBalance(catalog().suppliers().slot(0).key), 2800);
    EXPECT_EQ(printed(), QStringList{"purchase"});
    EXPECT_EQ(catalog().levelOf("p-tea"), 21000);
}

TEST_F(NewPurchaseTest, APartlyPaidReceiptWithoutSupplierIsSavedAndARouteOffPrintsNothing) {
    routeOff(QStringLiteral("purchase"));
    open();
    enter(QStringLiteral("6221000000011"));
    enter(QStringLiteral("6221000000011"));
    save(QStringLiteral("20"), true, QStringLiteral("100"));
    EXPECT_TRUE(shiftOpen());
    ASSERT_EQ(_screen->receipts().size(), 1);
    EXPECT_EQ(_screen->receipts()[0].supplierName, "");
    EXPECT_EQ(_screen->receipts()[0].total, 5600);
    EXPECT_EQ(_screen->receipts()[0].paid, 2000);
    EXPECT_TRUE(printed().isEmpty());
    for (const auto& slot : catalog().suppliers()) EXPECT_EQ(catalog().supplierBalance(slot.key), 0);
}

TEST_F(NewPurchaseTest, PaidAboveTheTotalIsRefusedBeforeAShiftAndKeepsTheLines) {
    ui::NewPurchase& p = open();
    enter(QStringLiteral("6221000000011"));
    p.findChild<ui::MoneyField*>("paidField")->setText(QStringLiteral("28.01"));
    p.findChild<QPushButton*>("drawerChip")->setChecked(true);
    auto task = p.save();
    EXPECT_FALSE(uitest::answerPrompt(QStringLiteral("100")));  // no opening cash asked
    uitest::answer(task);
    EXPECT_FALSE(shiftOpen());
    EXPECT_EQ(toastText(&p), "المدفوع أكبر من إجمالي الفاتورة");
    EXPECT_EQ(p.lines().size(), 1);
    EXPECT_EQ(_screen->pages()->depth(), 1);
    EXPECT_TRUE(_screen->receipts().isEmpty());
    // Cancelling the shift's opening cash stops the save silently.
    p.findChild<ui::MoneyField*>("paidField")->setText(QStringLiteral("10"));
    auto cancelled = p.save();
    EXPECT_TRUE(uitest::answerPrompt(std::nullopt));
    uitest::answer(cancelled);
    EXPECT_EQ(_screen->pages()->depth(), 1);
    EXPECT_TRUE(p.findChild<QPushButton*>("saveReceipt")->isEnabled());
}

// A 13-digit barcode scanned into a quantity field made the total wrap around and the save say
// the paid amount was above it. Quantities and unit costs beyond what the fields hold are refused
// with their own message; a quantity merely implausible asks first.
TEST_F(NewPurchaseTest, QuantitiesAndCostsBeyondTheFieldsAreRefusedAndALargeQuantityAsks) {
    ui::NewPurchase& p = open();
    enter(QStringLiteral("6221000000011"));
    QLineEdit* qty = p.lines()[0].qtyField;
    QLineEdit* cost = p.lines()[0].costField;
    qty->setText(QStringLiteral("6221000000028"));
    EXPECT_EQ(p.lines()[0].amount->text(), "—");
    EXPECT_EQ(totalText(), "الإجمالي: —");
    EXPECT_EQ(p.total(), std::nullopt);
    save(QStringLiteral("10"), false);
    EXPECT_EQ(toastText(&p), "الكمية في «شاي العروسة ٢٥٠ جم» أكبر من المسموح (1000000)");
    EXPECT_TRUE(_screen->receipts().isEmpty());
    EXPECT_TRUE(p.findChild<QPushButton*>("saveReceipt")->isEnabled());
    qty->setText(QStringLiteral("2"));
    cost->setText(QStringLiteral("10000000.01"));
    save(QString(), false);
    EXPECT_EQ(toastText(&p), "تكلفة الوحدة في «شاي العروسة ٢٥٠ جم» أكبر من المسموح (10,000,000.00)");
    EXPECT_TRUE(_screen->receipts().isEmpty());

    // Twenty thousand units: asked, and kept back when the answer is no.
    cost->setText(QStringLiteral("1"));
    qty->setText(QStringLiteral("20000"));
    EXPECT_EQ(p.total(), 2000000);
    auto declined = p.save();
    QTRY_VERIFY(dialog(QStringLiteral("confirmDialog")));
    EXPECT_TRUE(dialog(QStringLiteral("confirmDialog"))
                    ->findChild<QLabel*>("confirmBody")
                    ->text()
                    .startsWith("كمية «شاي العروسة ٢٥٠ جم» 20000."));
    dialog(QStringLiteral("confirmDialog"))->reject();
    uitest::answer(declined);
    EXPECT_TRUE(_screen->receipts().isEmpty());
    EXPECT_TRUE(p.findChild<QPushButton*>("saveReceipt")->isEnabled());
    auto confirmed = p.save();
    QTRY_VERIFY(dialog(QStringLiteral("confirmDialog")));
    dialog(QStringLiteral("confirmDialog"))->findChild<QPushButton*>("okButton")->click();
    uitest::answer(confirmed);
    ASSERT_EQ(_screen->receipts().size(), 1);
    EXPECT_EQ(_screen->receipts()[0].total, 2000000);
}

// A quantity, a unit cost or an amount paid that does not read ("28.5.0") is said, naming its
// field (a line's with its product), and nothing is booked; an amount paid typed with a comma for
// its point ("12,5") is 12.50.
TEST_F(NewPurchaseTest, AFigureThatDoesNotReadIsSaidAndNothingIsBooked) {
    ui::NewPurchase& p = open();
    enter(QStringLiteral("6221000000011"));
    const QString line = QStringLiteral("شاي العروسة ٢٥٠ جم — ");
    QLineEdit* qty = p.lines()[0].qtyField;
    QLineEdit* cost = p.lines()[0].costField;
    struct Case {
        QLineEdit* field;
        QString words;
    } const cases[] = {
        {qty, core::unreadFigure(line + QStringLiteral("الكمية"))},
        {cost, core::unreadFigure(line + QStringLiteral("تكلفة الوحدة"))},
        {p.findChild<ui::MoneyField*>("paidField"), core::unreadFigure(QStringLiteral("المدفوع الآن"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field->objectName().toStdString());
        qty->setText(QStringLiteral("2"));
        cost->setText(QStringLiteral("10"));
        const QString paid =
            c.field->objectName() == u"paidField" ? QStringLiteral("28.5.0") : QStringLiteral("5");
        if (c.field != p.findChild<ui::MoneyField*>("paidField")) c.field->setText(QStringLiteral("28.5.0"));
        save(paid, false);
        EXPECT_EQ(toastText(&p), c.words);
        EXPECT_TRUE(c.field->hasFocus());
        EXPECT_TRUE(_screen->receipts().isEmpty());
        EXPECT_EQ(p.lines().size(), 1);
    }
    qty->setText(QStringLiteral("2"));
    cost->setText(QStringLiteral("10"));
    save(QStringLiteral("12,5"), false);
    ASSERT_EQ(_screen->receipts().size(), 1);
    EXPECT_EQ(_screen->receipts()[0].paid, 1250);
}

// A full disk is said and gives the save button back; a receipt stored whose effects could not
// be applied closes the page, saying it completes by itself, so it is not entered twice.
TEST_F(NewPurchaseTest, AStorageFailureIsSaidAndAStoredReceiptIsNotOfferedTwice) {
    ui::NewPurchase& p = open();
    enter(QStringLiteral("6221000000011"));
    engine().db().currentLedger();  // open already: the fault must hit the commit
    platform::Fault ledger = tovra::testing::monthLedgerFault(engine().clock().nowMs());
    ledger.osError = 28;  // ENOSPC
    _fs.add(ledger);
    save(QString(), false);
    _fs.clear();
    EXPECT_EQ(toastText(&p), "ماتحفظش: الديسك مليان");
    EXPECT_TRUE(p.findChild<QPushButton*>("saveReceipt")->isEnabled());
    EXPECT_EQ(_screen->pages()->depth(), 1);
    EXPECT_EQ(catalog().levelOf("p-tea"), 20000);

    platform::Fault applying;
    applying.pathEndsWith = QStringLiteral("/main.db");  // not the compaction's ~main.db
    applying.nth = 2;  // the receipt's number is taken first
    applying.osError = 28;
    _fs.add(applying);
    save(QString(), false);
    _fs.clear();
    EXPECT_EQ(_screen->pages()->depth(), 0);
    EXPECT_EQ(toastText(_screen.get()),
              "اتسجلت ولسه ما اكتملتش (الديسك مليان): هتكمل لوحدها مع العملية الجاية لما الديسك يشتغل، متدخلهاش تاني");
    EXPECT_EQ(catalog().levelOf("p-tea"), 20000);
}

TEST_F(NewPurchaseTest, RemovingTheLastLineDisablesTheSave) {
    ui::NewPurchase& p = open();
    auto* saveButton = p.findChild<QPushButton*>("saveReceipt");
    EXPECT_FALSE(saveButton->isEnabled());
    enter(QStringLiteral("6221000000011"));
    EXPECT_TRUE(saveButton->isEnabled());
    p.lines()[0].card->findChild<QToolButton*>("lineRemove")->click();
    EXPECT_TRUE(p.lines().isEmpty());
    EXPECT_FALSE(saveButton->isEnabled());
    EXPECT_TRUE(p.findChild<QWidget*>("purchaseEmpty")->isVisible());
}

}  // namespace
