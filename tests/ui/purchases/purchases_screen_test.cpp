// The purchases destination: supplier balances and payables, a supplier's account with its
// payments, the receipts of the last 180 days with their reprint, and the checks made before a
// shift is asked for.
#include "core/bidi_text.h"
#include "ui/purchases/purchases_screen.h"
#include "ui/purchases/supplier_detail.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/pushed_pages.h"
#include "../stock/stock_fixture.h"

#include <QCheckBox>
#include <QTabWidget>

namespace {

// Tests the purchases screen on the stock fixture: each test first posts receipts or supplier
// payments straight through the engine, then opens the screen and checks its figures, supplier
// list, supplier ledger, toasts and prints. The helper receive posts a one-line receipt at the
// clock's current time. The helper pay fills the supplier payment dialog but leaves its task
// pending, so a test can answer an opening-cash prompt before finishPayment completes it. open
// comes after the posting in every test. kPurchasesTestDay is one day in milliseconds, used to set
// the clock back past the receipts window.
constexpr qint64 kPurchasesTestDay = 86'400'000;

class PurchasesScreenTest : public uitest::StockTest {
  protected:
    ui::PurchasesScreen& open() {
        _screen = std::make_unique<ui::PurchasesScreen>(*_shop, *_shift);
        _screen->resize(1100, 800);
        _screen->show();
        QApplication::processEvents();
        return *_screen;
    }
    data::Supplier supplier(const char* id) { return catalog().suppliers().value(QString::fromLatin1(id)); }
    // A receipt of one line (cost per unit, one unit) posted at the clock's time.
    data::Purchase receive(qint64 total, qint64 paid, std::optional<data::Supplier> s, bool fromDrawer = false,
                           std::optional<data::Shift> shift = std::nullopt) {
        // A qty of 1000 is one unit, in thousandths, so a unitCost equal to total makes the
        // receipt sum to total; for example, receive(10000, …) is a receipt of 100.00.
        const QList<data::PurchaseLine> lines{{.productId = "p-tea", .name = "شاي", .qty = 1000, .unitCost = total}};
        // value() on the fixture's current user requires someone to be signed in.
        return engine().receivePurchase(&auth().current().value(), lines, paid, fromDrawer, shift, s);
    }
    // Pays from the open supplier page: amount typed, drawer switch as given.
    void pay(ui::SupplierDetail& page, const QString& amount, bool fromDrawer) {
        // The task is kept in a member, not awaited, so the dialog can be filled and a prompt
        // answered before finishPayment answers the task.
        _payment = std::make_unique<QCoro::Task<>>(page.pay());
        QApplication::processEvents();
        QDialog* d = dialog(QStringLiteral("supplierPayment"));
        ASSERT_NE(d, nullptr);
        d->findChild<ui::MoneyField*>("paymentAmount")->setText(amount);
        d->findChild<QCheckBox*>("paymentDrawer")->setChecked(fromDrawer);
        d->findChild<QPushButton*>("okButton")->click();
        QApplication::processEvents();
    }
    void finishPayment() {
        uitest::answer(*_payment);
        QApplication::processEvents();
    }
    std::unique_ptr<ui::PurchasesScreen> _screen;
    std::unique_ptr<QCoro::Task<>> _payment;
};

TEST_F(PurchasesScreenTest, SupplierPillsByBalance) {
    struct Case {
        qint64 balance;
        const char16_t* text;
        bool owed;
    };
    // The sign sets the pill: positive means the shop owes the supplier (owed), negative means the
    // supplier owes the shop, and zero is settled.
    const Case cases[] = {{0, u"مسدد", false}, {-5000, u"عليه 50.00", false}, {12000, u"مستحق له 120.00", true}};
    for (const Case& c : cases) {
        const ui::BalancePill p = ui::supplierPill(c.balance);
        EXPECT_EQ(p.text, QString::fromUtf16(c.text));
        EXPECT_EQ(p.owed, c.owed);
    }
    // In English what the shop owes a supplier is its debt, not the supplier's credit.
    i18n::setAppLang("en");
    EXPECT_EQ(ui::supplierPill(12000).text, "We owe 120.00");
    EXPECT_EQ(ui::supplierPill(-5000).text, "Owes 50.00");
    // Arabic is restored so later tests in the same process see Arabic text.
    i18n::setAppLang("ar");
}

TEST_F(PurchasesScreenTest, PayablesSumOnlyWhatTheShopOwesAndInactiveSuppliersAreHidden) {
    // Juhayna ends owed 10000. Pepsi's zero receipt plus a 3000 payment leaves it at -3000, which
    // payables do not count, so figure(0) is Juhayna's 100.00 alone. The inactive s-old is missing
    // from the list.
    receive(10000, 0, supplier("s-juhayna"));
    receive(0, 0, supplier("s-pepsi"));
    engine().supplierPayment(auth().actor(), supplier("s-pepsi"), 3000, false, std::nullopt);
    catalog().saveSupplier(data::Supplier{.id = "s-old", .name = "مورد قديم", .active = false});
    ui::PurchasesScreen& s = open();
    EXPECT_EQ(s.figure(0), "100.00");
    QStringList names;
    for (const data::Supplier& sup : s.suppliers()) names.append(sup.id);
    EXPECT_EQ(names, (QStringList{"s-pepsi", "s-juhayna"}));  // by name
    EXPECT_EQ(catalog().supplierBalance("s-pepsi"), -3000);
}

TEST_F(PurchasesScreenTest, APaymentAboveTheBalanceLeavesTheSupplierOwingAndPrintsItsVoucher) {
    receive(10000, 0, supplier("s-juhayna"));
    ui::PurchasesScreen& s = open();
    ui::SupplierDetail* page = s.openSupplier("s-juhayna");
    EXPECT_EQ(s.pages()->depth(), 1);
    EXPECT_EQ(s.pages()->barOf(page)->title(), "شركة جهينة");
    EXPECT_EQ(page->balanceText(), "100.00");
    // Moving the clock a minute makes the payment later than the receipt, and the page lists the
    // newest first.
    _clock.advance(60'000);
    // Paying 150 against 100 owed gives 10000 - 15000 = -5000, so the supplier now owes 50.00.
    pay(*page, QStringLiteral("150"), false);
    finishPayment();
    EXPECT_EQ(catalog().supplierBalance("s-juhayna"), -5000);
    EXPECT_EQ(page->balanceText(), "-50.00");
    EXPECT_EQ(ui::supplierPill(-5000).text, "عليه 50.00");
    ASSERT_EQ(page->shown().size(), 2);
    EXPECT_EQ(ui::ledgerTitle(page->shown().first()), core::isolatedLine({"دفعة", "SP-000001"}, " "));
    EXPECT_EQ(page->shown().first().amount, -15000);
    EXPECT_EQ(ui::ledgerTitle(page->shown().last()), core::isolatedLine({"مشتريات", "PU-000001"}, " "));
    EXPECT_TRUE(printed().contains("supPayment"));
    EXPECT_FALSE(shiftOpen());
    // Escape goes back to the list.
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_EQ(s.pages()->depth(), 0);
}

TEST_F(PurchasesScreenTest, APaymentStoredButNotAppliedIsSaid) {
    receive(10000, 0, supplier("s-juhayna"));
    ui::PurchasesScreen& s = open();
    ui::SupplierDetail* page = s.openSupplier("s-juhayna");
    // The payment is stored but its effect is not applied, so the balance stays at 10000 and the
    // page says so.
    failApplyOfNextPosting();
    pay(*page, QStringLiteral("40"), false);
    finishPayment();
    _fs.clear();
    EXPECT_EQ(toastText(page), storedNotApplied());
    EXPECT_EQ(catalog().supplierBalance("s-juhayna"), 10000);
}

TEST_F(PurchasesScreenTest, AnEmptyPaymentIsRefusedBeforeAShiftIsAskedFor) {
    receive(10000, 0, supplier("s-juhayna"));
    ui::PurchasesScreen& s = open();
    ui::SupplierDetail* page = s.openSupplier("s-juhayna");
    // An empty amount with the drawer switch on is refused before any opening-cash prompt, so no
    // shift opens and the ledger still shows only the receipt.
    pay(*page, QString(), true);
    EXPECT_EQ(dialog(QStringLiteral("promptDialog")), nullptr);  // no opening cash asked
    finishPayment();
    EXPECT_FALSE(shiftOpen());
    EXPECT_EQ(toastText(page), "المبلغ لازم يكون أكبر من صفر");
    EXPECT_EQ(page->shown().size(), 1);
    // A real amount from the drawer asks for the shift, then pays out of it.
    pay(*page, QStringLiteral("40"), true);
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("500")));
    finishPayment();
    EXPECT_TRUE(shiftOpen());
    EXPECT_EQ(catalog().supplierBalance("s-juhayna"), 6000);
}

TEST_F(PurchasesScreenTest, ReceiptsOfTheLastHalfYearAndAReprintPastASwitchedOffRoute) {
    // 181 days back puts this receipt outside the 180-day window, so only the two later receipts
    // are listed. They are newest first, so [0] is PU-000003.
    _clock.set(_clock.nowMs() - 181 * kPurchasesTestDay);
    receive(99900, 0, std::nullopt);
    _clock.set(uitest::cairo("2026-03-01T09:00:00"));
    // Paying 9999 of 10000 leaves 1 piaster, shown as remaining 0.01.
    receive(10000, 9999, supplier("s-pepsi"));
    _clock.set(uitest::cairo("2026-03-05T10:00:00"));
    receive(5000, 5000, std::nullopt);
    ui::PurchasesScreen& s = open();
    ASSERT_EQ(s.receipts().size(), 2);
    EXPECT_EQ(s.receipts()[0].no, "PU-000003");
    EXPECT_EQ(ui::remainingPill(s.receipts()[1]), std::optional<QString>("متبقي 0.01"));
    EXPECT_EQ(ui::remainingPill(s.receipts()[0]), std::nullopt);  // paid in full
    // 100.00 + 50.00 from the two receipts in the window; the 999.00 receipt is left out.
    EXPECT_EQ(s.figure(1), "150.00");
    // The reprint still prints with the purchase route switched off.
    routeOff(QStringLiteral("purchase"));
    auto reprint = s.reprint(s.receipts()[1]);
    uitest::answer(reprint);
    EXPECT_EQ(printed(), QStringList{"purchase"});
    EXPECT_EQ(toastText(&s), "اتطبع الإذن");
}

TEST_F(PurchasesScreenTest, AnUnknownSupplierShowsOnlyThatItIsMissing) {
    ui::PurchasesScreen& s = open();
    // An id with no supplier hides the page's bar and shows only the missing placeholder.
    ui::SupplierDetail* page = s.openSupplier("s-nobody");
    EXPECT_FALSE(s.pages()->barOf(page)->isVisible());
    EXPECT_TRUE(page->findChild<QWidget*>("supplierMissing")->isVisible());
}

TEST_F(PurchasesScreenTest, TheSupplierEditorSavesOnlyANamedSupplier) {
    ui::PurchasesScreen& s = open();
    auto task = s.newSupplier();
    QDialog* d = dialog(QStringLiteral("supplierEditor"));
    ASSERT_NE(d, nullptr);
    d->findChild<QPushButton*>("okButton")->click();
    EXPECT_TRUE(d->isVisible());  // an empty name does nothing
    d->findChild<QLineEdit*>("supplierName")->setText(QStringLiteral("  الأهرام  "));
    d->findChild<QLineEdit*>("supplierPhone")->setText(QStringLiteral(" 0100 "));
    d->findChild<QPushButton*>("okButton")->click();
    uitest::answer(task);
    QApplication::processEvents();
    // The fixture's two suppliers plus the new one. The name and phone are stored trimmed, and the
    // list is in name order.
    ASSERT_EQ(s.suppliers().size(), 3);
    EXPECT_EQ(s.suppliers()[0].name, "الأهرام");
    EXPECT_EQ(s.suppliers()[0].phone, "0100");
    EXPECT_TRUE(s.suppliers()[0].active);
}

}  // namespace
