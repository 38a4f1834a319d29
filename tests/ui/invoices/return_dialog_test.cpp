// The return dialog over a real shop: what each line offers, the refund methods, a refund to
// the customer's account, a double press, and the return started from the invoice dialog.
#include "../window_keys.h"
#include "invoices_fixture.h"
#include "month_ledger_fault.h"
#include "ui/invoices/invoice_dialog.h"
#include "ui/invoices/return_dialog.h"

namespace {

using invoicestest::InvoicesTest;

class ReturnDialogTest : public InvoicesTest {
  protected:
    std::unique_ptr<ui::ReturnDialog> dialogFor(const data::Sale& sale, const QString& preselect = {}) {
        auto d = std::make_unique<ui::ReturnDialog>(*_shop, sale, S().engine->returnsOf(sale),
                                                    *_shiftState->shift(), preselect);
        d->show();
        QApplication::processEvents();
        return d;
    }
    static QLineEdit* field(QWidget* d, int i) { return uitest::child<QLineEdit>(d, QStringLiteral("qty%1").arg(i)); }
    static QPushButton* all(QWidget* d, int i) { return uitest::child<QPushButton>(d, QStringLiteral("all%1").arg(i)); }
    static QString total(QWidget* d) {
        return uitest::child<QLabel>(d, "returnTotal")->text().remove(QChar(0x2066)).remove(QChar(0x2069));
    }
};

TEST_F(ReturnDialogTest, FieldsAllButtonAndTheCommitFollowWhatIsLeft) {
    const data::Sale sale = sell({{"p-rice", 2000}, {"p-tea", 1000}});
    // The tea is returned whole before.
    S().engine->commitReturn(actor(), {services::ReturnPlan::part(sale.lines[1], 1000)}, {{"cash", 1800, {}}},
                             *_shiftState->shift(), {}, sale);
    auto d = dialogFor(sale);
    EXPECT_FALSE(field(d.get(), 1)->isEnabled());
    EXPECT_FALSE(all(d.get(), 1)->isEnabled());
    auto* commit = uitest::child<QPushButton>(d.get(), "commitReturn");
    EXPECT_FALSE(commit->isEnabled());
    // 5 typed where 2 are left counts 2; the field keeps what was typed.
    uitest::typeText(field(d.get(), 0), "5");
    EXPECT_EQ(field(d.get(), 0)->text(), "5");
    EXPECT_EQ(d->plan().qty(0), 2000);
    EXPECT_EQ(total(d.get()), "70.00");
    EXPECT_TRUE(commit->isEnabled());
    field(d.get(), 0)->clear();
    uitest::typeText(field(d.get(), 0), "x");
    EXPECT_EQ(total(d.get()), "0.00");
    EXPECT_FALSE(commit->isEnabled());
    QTest::mouseClick(all(d.get(), 0), Qt::LeftButton);
    EXPECT_EQ(field(d.get(), 0)->text(), "2");
    EXPECT_EQ(total(d.get()), "70.00");
}

// A full disk is said and gives the button back; a return stored whose effects could not be
// applied closes the dialog with the return as the ledger holds it, so it is not posted twice and
// its caller prints its receipt, saying it completes by itself.
TEST_F(ReturnDialogTest, AStorageFailureIsSaidAndAStoredReturnIsNotOfferedTwice) {
    const data::Sale sale = sell({{"p-rice", 2000}});
    QWidget behind;
    behind.show();
    auto* d = new ui::ReturnDialog(*_shop, sale, S().engine->returnsOf(sale), *_shiftState->shift(), {}, &behind);
    d->show();
    QApplication::processEvents();
    all(d, 0)->click();
    auto* commit = uitest::child<QPushButton>(d, "commitReturn");
    S().db->currentLedger();  // open already: the fault must hit the commit
    platform::Fault full = tovra::testing::monthLedgerFault(S().engine->clock().nowMs());
    full.osError = 28;  // ENOSPC
    _fs.add(full);
    d->commit();
    _fs.clear();
    EXPECT_EQ(uitest::child<QLabel>(d, "toast")->text(), "ماتحفظش: الديسك مليان");
    EXPECT_TRUE(commit->isEnabled());
    EXPECT_TRUE(d->isVisible());
    EXPECT_TRUE(S().engine->returnsOf(sale).taken.isEmpty());

    platform::Fault applying;
    applying.pathEndsWith = QStringLiteral("/main.db");  // not the compaction's ~main.db
    applying.nth = 2;  // the return's number is taken first
    applying.osError = 28;
    _fs.add(applying);
    d->commit();
    _fs.clear();
    QApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    ASSERT_TRUE(d->posted());
    EXPECT_EQ(d->posted()->kind, "return");
    EXPECT_EQ(d->posted()->total, 7000);
    EXPECT_EQ(S().engine->getSaleById(d->posted()->id, d->posted()->ts), d->posted());
    EXPECT_EQ(S().engine->returnsOf(sale).quantities().value("p-rice"), 2000);
    delete d;
}

// A return whose effects are applied is done, even when the disk then refuses to tidy its
// pending record: the dialog closes with it, so nothing is refunded twice.
TEST_F(ReturnDialogTest, AReturnWhoseTidyingTheDiskRefusedClosesWithTheReturn) {
    const data::Sale sale = sell({{"p-rice", 1000}});
    auto d = dialogFor(sale);
    all(d.get(), 0)->click();
    S().db->currentLedger();  // open already: the fault must hit the tidying
    failTidyingOfNextPosting();
    d->commit();
    _fs.clear();
    QApplication::processEvents();
    EXPECT_FALSE(d->isVisible());
    ASSERT_TRUE(d->posted());
    EXPECT_EQ(d->posted()->total, 3500);
    EXPECT_EQ(S().engine->returnsOf(sale).refunded, 3500);
}

// A return gives back what was paid for its goods under the sale's own pricing: a change of the
// setting since (a country chosen, the switch turned) prices neither the refund nor its check.
TEST_F(ReturnDialogTest, TheRefundIsPricedAsTheSaleWasWhateverTheSettingSaysNow) {
    S().settings->setMany({{"roundingEnabled", false}});
    struct Case {
        const char* name;
        bool inclusiveAtSale;
        qint64 paid;
        const char* onePiece;
        const char* whole;
    } cases[] = {
        // Two soaps at 10.00 with 14 % tax: on top, 22.80 paid; inside, 20.00 with 2.46 of tax.
        {"tax on top at the sale, inside now", false, 2280, "11.40", "22.80"},
        {"tax inside at the sale, on top now", true, 2000, "10.00", "20.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S().settings->setMany({{"pricesIncludeTax", c.inclusiveAtSale}});
        const data::Sale sale = sell({{"p-soap", 2000}});
        ASSERT_EQ(sale.total, c.paid);
        S().settings->setMany({{"pricesIncludeTax", !c.inclusiveAtSale}});
        auto d = dialogFor(*S().engine->getSaleById(sale.id, sale.ts));
        uitest::typeText(field(d.get(), 0), "1");
        EXPECT_EQ(total(d.get()), c.onePiece);
        QTest::mouseClick(all(d.get(), 0), Qt::LeftButton);
        EXPECT_EQ(total(d.get()), c.whole);
        const qint64 cash = drawerCash();
        QTest::mouseClick(uitest::child<QPushButton>(d.get(), "commitReturn"), Qt::LeftButton);
        ASSERT_TRUE(d->posted().has_value()) << toastText(d.get()).toStdString();
        EXPECT_EQ(d->posted()->total, c.paid);
        EXPECT_EQ(drawerCash(), cash - c.paid);
    }
}

TEST_F(ReturnDialogTest, PreselectionFillsOneLine) {
    const data::Sale sale = sell({{"p-rice", 1000}, {"p-cheese", 1250}, {"p-cheese", 500}});
    auto d = dialogFor(sale, QStringLiteral("p-cheese"));
    EXPECT_EQ(field(d.get(), 1)->text(), "1.250");
    EXPECT_TRUE(field(d.get(), 2)->text().isEmpty());
    EXPECT_EQ(total(d.get()), "300.00");
}

TEST_F(ReturnDialogTest, CreditIsOfferedOnlyWithACustomerAndMovesNoDrawerCash) {
    const data::Sale walkIn = sell({{"p-rice", 1000}});
    EXPECT_EQ(uitest::child<QWidget>(dialogFor(walkIn).get(), "method_credit"), nullptr);

    const data::Sale onAccount = sell({{"p-pepsi", 2000}}, true);
    const qint64 cash = drawerCash();
    const qint64 owed = S().catalog->balanceOf(QStringLiteral("c-ali"));
    auto d = dialogFor(onAccount);
    QTest::mouseClick(uitest::child<QPushButton>(d.get(), "method_credit"), Qt::LeftButton);
    QTest::mouseClick(all(d.get(), 0), Qt::LeftButton);
    QTest::mouseClick(uitest::child<QPushButton>(d.get(), "commitReturn"), Qt::LeftButton);
    ASSERT_TRUE(d->posted().has_value());
    EXPECT_EQ(d->posted()->payments.first().method, "credit");
    EXPECT_EQ(drawerCash(), cash);
    EXPECT_EQ(S().catalog->balanceOf(QStringLiteral("c-ali")), owed - 3000);
}

// A refund goes back where the sale's money came from, as a person works the dialog: the return
// of a 30.00 sale on the customer's account starts at the account and gives it back there, none
// out of the drawer, money not even offered; of 10.00 cash and 20.00 on the account, the cash
// chosen takes the 10.00 and the account gets its 20.00 back.
TEST_F(ReturnDialogTest, TheRefundGoesBackWhereTheSalesMoneyCameFrom) {
    const struct {
        const char* name;
        qint64 cash;          // of the 30.00 sale, the rest on the account
        const char* chosen;   // the refund method clicked, or none
        bool typed;           // the quantity typed, else "All"
        QList<data::Payment> refund;
    } cases[] = {
        {"on the account, All then Return", 0, nullptr, false, {{"credit", 3000, {}}}},
        {"on the account, 2 typed then Return", 0, nullptr, true, {{"credit", 3000, {}}}},
        {"10.00 cash, the cash chosen", 1000, "method_cash", false, {{"credit", 2000, {}}, {"cash", 1000, {}}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const data::Sale sale = sell({{"p-pepsi", 2000}}, true, c.cash);
        const qint64 cash = drawerCash();
        const qint64 owed = S().catalog->balanceOf(QStringLiteral("c-ali"));
        auto d = dialogFor(sale);
        EXPECT_TRUE(uitest::child<QPushButton>(d.get(), "method_credit")->isChecked());
        for (const char* money : {"method_cash", "method_card", "method_wallet"})
            EXPECT_EQ(uitest::child<QPushButton>(d.get(), money)->isEnabled(), c.cash > 0);
        if (c.chosen) QTest::mouseClick(uitest::child<QPushButton>(d.get(), c.chosen), Qt::LeftButton);
        if (c.typed) {
            field(d.get(), 0)->setFocus();
            uitest::WindowKeys().type("2", uitest::WindowKeys::kPerson);
        } else {
            QTest::mouseClick(all(d.get(), 0), Qt::LeftButton);
        }
        EXPECT_EQ(total(d.get()), "30.00");
        QTest::mouseClick(uitest::child<QPushButton>(d.get(), "commitReturn"), Qt::LeftButton);
        ASSERT_TRUE(d->posted().has_value());
        EXPECT_EQ(d->posted()->payments, c.refund);
        EXPECT_EQ(drawerCash(), cash - d->posted()->amountBy("cash"));
        EXPECT_EQ(S().catalog->balanceOf(QStringLiteral("c-ali")), owed - d->posted()->amountBy("credit"));
    }
}

// Whatever mix the sale was paid in, the refund method the dialog starts at is one the engine
// takes: "All" then Return gives the whole 30.00 back, the points' part to the points and the
// rest in the method shown (money onto the account too when the account is shown).
TEST_F(ReturnDialogTest, TheMethodItStartsAtIsOneTheEngineTakes) {
    const struct {
        const char* name;
        QList<data::Payment> paid;  // for the customer unless all in money
        const char* first;
    } cases[] = {
        {"cash", {{"cash", 3000, {}}}, "method_cash"},
        {"card", {{"card", 3000, {}}}, "method_card"},
        {"on the account", {{"credit", 3000, {}}}, "method_credit"},
        {"points", {{"points", 3000, {}}}, "method_points"},
        {"mostly points, the rest cash", {{"points", 1800, {}}, {"cash", 1200, {}}}, "method_cash"},
        {"mostly points, the rest by card", {{"points", 1800, {}}, {"card", 1200, {}}}, "method_card"},
        {"mostly points, the rest on the account", {{"points", 1800, {}}, {"credit", 1200, {}}}, "method_credit"},
        {"points, card and the account", {{"points", 1500, {}}, {"card", 1000, {}}, {"credit", 500, {}}},
         "method_card"},
        {"points and cash with change", {{"points", 2000, {}}, {"cash", 2000, {}}}, "method_cash"},
        {"mostly on the account, the rest cash", {{"credit", 2000, {}}, {"cash", 1000, {}}}, "method_credit"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool money = true;
        for (const data::Payment& p : c.paid) money = money && p.method != u"credit" && p.method != u"points";
        data::dbPut(S().db->main(), data::st(QStringLiteral("cust_bal")), QStringLiteral("c-ali"),
                    mireld::ValueMap{{"id", "c-ali"}, {"bal", 0}, {"points", 1000}});
        S().catalog->load();
        const data::Sale sale = sellPaid({{"p-pepsi", 2000}}, c.paid, !money);
        auto d = dialogFor(sale);
        EXPECT_TRUE(uitest::child<QPushButton>(d.get(), c.first)->isChecked());
        EXPECT_TRUE(uitest::child<QPushButton>(d.get(), c.first)->isEnabled());
        QTest::mouseClick(all(d.get(), 0), Qt::LeftButton);
        QTest::mouseClick(uitest::child<QPushButton>(d.get(), "commitReturn"), Qt::LeftButton);
        ASSERT_TRUE(d->posted().has_value()) << toastText(d.get()).toStdString();
        EXPECT_EQ(d->posted()->total, 3000);
        EXPECT_EQ(d->posted()->amountBy(u"points"_qs), sale.amountBy(u"points"_qs));
        EXPECT_GE(d->posted()->amountBy(u"credit"_qs), sale.amountBy(u"credit"_qs));
    }
}

// A scan into a quantity field is refused, and the return then holds and posts what the field
// held before it, although the scan's first keys were typed before it could be told from a
// person's: nothing for an empty field, the one a person typed for a field that held it.
TEST_F(ReturnDialogTest, AScanRefusedInAQuantityLeavesTheReturnAsItWas) {
    const uitest::ScannerPace pace{"5 ms, a 55 ms stall, Enter", {5}, 9, 55};
    const struct {
        const char* name;
        QString typed;  // by a person, before the scan
        qint64 qty;
        QString total;
    } cases[] = {
        {"an empty field", "", 0, "0.00"},
        {"1 typed before", "1", 1000, "35.00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const data::Sale sale = sell({{"p-rice", 2000}});
        auto d = dialogFor(sale);
        uitest::WindowKeys keys;
        field(d.get(), 0)->setFocus();
        keys.type(c.typed, uitest::WindowKeys::kPerson);
        keys.scan("9771234567003", pace);
        keys.rest(400);
        QApplication::processEvents();
        EXPECT_EQ(field(d.get(), 0)->text(), c.typed);
        EXPECT_EQ(d->plan().qty(0), c.qty);
        EXPECT_EQ(total(d.get()), c.total);
        auto* commit = uitest::child<QPushButton>(d.get(), "commitReturn");
        ASSERT_EQ(commit->isEnabled(), c.qty > 0);
        if (c.qty == 0) continue;
        QTest::mouseClick(commit, Qt::LeftButton);
        ASSERT_TRUE(d->posted().has_value());
        EXPECT_EQ(d->posted()->total, 3500);
    }
}

TEST_F(ReturnDialogTest, ADoublePressPostsOneReturn) {
    const data::Sale sale = sell({{"p-rice", 1000}});
    auto d = dialogFor(sale);
    QTest::mouseClick(all(d.get(), 0), Qt::LeftButton);
    d->commit();
    d->commit();
    QTest::mouseClick(uitest::child<QPushButton>(d.get(), "commitReturn"), Qt::LeftButton);
    QApplication::processEvents();
    int returns = 0;
    for (const data::Sale& s : stored()) returns += s.kind == u"return";
    EXPECT_EQ(returns, 1);
}

TEST_F(ReturnDialogTest, AnEngineRefusalKeepsTheDialogOpen) {
    const data::Sale sale = sell({{"p-rice", 1000}});
    auto d = dialogFor(sale);
    QTest::mouseClick(all(d.get(), 0), Qt::LeftButton);
    // Taken back meanwhile through another till's dialog.
    S().engine->commitReturn(actor(), {services::ReturnPlan::part(sale.lines[0], 1000)}, {{"cash", 3500, {}}},
                             *_shiftState->shift(), {}, sale);
    QTest::mouseClick(uitest::child<QPushButton>(d.get(), "commitReturn"), Qt::LeftButton);
    EXPECT_FALSE(d->posted().has_value());
    EXPECT_TRUE(d->isVisible());
    bool error = false;
    EXPECT_EQ(toastText(d.get(), &error), u"الكمية المرتجعة من «رز الضحى» أكبر من المتاح (0)"_qs);
    EXPECT_TRUE(error);
    EXPECT_TRUE(uitest::child<QPushButton>(d.get(), "commitReturn")->isEnabled());
}

// Also when the disk refused the return's effects: stored, its receipt is printed as for one
// completed at once, and the window says it completes by itself, naming it.
TEST_F(ReturnDialogTest, FromTheInvoiceTheReturnIsApprovedPostedPrintedAndTheDialogCloses) {
    signIn(QStringLiteral("cashier"), {"sell"});
    for (const bool waits : {false, true}) {
        SCOPED_TRACE(waits ? "its effects waiting" : "completed at once");
        const data::Sale sale = sell({{"p-rice", 2000}});
        const qsizetype jobs = _printer.jobs.size();
        QWidget window;
        window.resize(1000, 700);
        window.show();
        auto* dialog =
            new ui::InvoiceDialog(*_shop, *_shiftState, std::make_shared<data::Sale>(sale), &window);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        QPointer<ui::InvoiceDialog> guard = dialog;
        auto task = dialog->returnGoods();
        approve();
        ASSERT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("returnDialog") != nullptr; }, 5000));
        QWidget* r = uitest::topLevel("returnDialog");
        QTest::mouseClick(all(r, 0), Qt::LeftButton);
        if (waits) failApplyOfNextPosting();
        QTest::mouseClick(uitest::child<QPushButton>(r, "commitReturn"), Qt::LeftButton);
        uitest::answer(task);
        _fs.clear();
        EXPECT_TRUE(!guard || !guard->isVisible());
        const data::Sale made = stored().first();
        EXPECT_EQ(made.kind, "return");
        EXPECT_EQ(made.refSaleId, sale.id);
        bool error = false;
        EXPECT_EQ(toastText(&window, &error), waits ? storedNotApplied(made.no) : u"تم المرتجع 70.00"_qs);
        EXPECT_EQ(error, waits);
        EXPECT_EQ(_printer.jobs.size(), jobs + 1);
        EXPECT_TRUE(_printer.rawJobs.isEmpty());
        EXPECT_TRUE(S().engine->retryRecovery() || !waits);
        EXPECT_EQ(S().engine->returnsOf(sale).refunded, 7000);
    }
}

}  // namespace
