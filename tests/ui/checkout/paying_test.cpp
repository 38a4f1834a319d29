// Paying at the checkout: one sale from scan to receipt and drawer with its documents in the
// ledger, the roads after the sale under the settings, the pay guard against a second press,
// a refused posting and storage failures at each step, never posted twice.
#include "checkout_fixture.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "ui/checkout/payment_dialog.h"
#include "ui/scanner/scan_guard.h"
#include "ui/widgets/money_field.h"

namespace {

using checkouttest::CheckoutTest;

class PayingTest : public CheckoutTest {
  protected:
    // Presses F12 and pays the total in cash with Enter; answers when everything after the
    // sale has run.
    void payCash(const QString& cash = {}) {
        auto task = _screen->_pay();
        QWidget* d = uitest::topLevel("paymentDialog");
        ASSERT_NE(d, nullptr);
        auto* field = d->findChild<ui::MoneyField*>("pay_cash");
        if (!cash.isEmpty()) field->setText(cash);
        QTest::keyClick(field, Qt::Key_Return);
        uitest::answer(task);
    }
    void payByCard() {
        auto task = _screen->_pay();
        auto* d = static_cast<ui::PaymentDialog*>(uitest::topLevel("paymentDialog"));
        ASSERT_NE(d, nullptr);
        d->field("cash")->clear();
        d->fillRemaining("card");
        d->confirm();
        uitest::answer(task);
    }
    qint64 level(const char* id) { return S().catalog->levelOf(id); }
    QList<mireld::ValueMap> ledger(const char* store) {
        return data::dbAll(S().db->ledgerAtMs(_clock.nowMs()), data::st(QString::fromLatin1(store)));
    }
};

TEST_F(PayingTest, OneSaleFromScanToReceiptAndDrawer) {
    open();
    scan("2*6221234567890");
    scan("6220000000017");
    EXPECT_TRUE(_screen->findChild<QPushButton*>("payButton")->isEnabled());
    EXPECT_EQ(_screen->findChild<QLabel*>("cartTotal")->text(), "85.00");
    _printing->printFromPreview = true;
    payCash("100");

    ASSERT_EQ(sales().size(), 1);
    const data::Sale sale = sales().first();
    EXPECT_EQ(sale.total, 8500);
    EXPECT_EQ(sale.change, 1500);
    EXPECT_EQ(sale.shiftId, "shift-1");
    EXPECT_EQ(sale.cashierName, u"سارة"_qs);
    EXPECT_EQ(sale.payments, (QList<data::Payment>{{"cash", 10000, {}}}));
    EXPECT_TRUE(S().checkout->cart().isEmpty());
    EXPECT_EQ(_screen->lastSale()->no, sale.no);
    EXPECT_EQ(level("p-milk"), 48000);
    // The documents of the sale in the month's ledger.
    EXPECT_EQ(ledger("sales").size(), 1);
    EXPECT_EQ(ledger("stock_moves").size(), 2);
    EXPECT_EQ(ledger("cash_moves").size(), 1);
    EXPECT_TRUE(ledger("pending").isEmpty());
    // Preview, print from it (forced), one drawer pulse, the printed toast.
    EXPECT_EQ(_printing->shown, QStringList{sale.no});
    EXPECT_EQ(_printing->prints, QStringList{sale.no + " force=1 reprint=0"});
    EXPECT_EQ(_printing->drawer, 1);
    EXPECT_EQ(toastText(), u"تم البيع وطباعة الفاتورة"_qs);
    EXPECT_NE(_screen->findChild<QLabel*>("lastInvoice"), nullptr);
    EXPECT_FALSE(_screen->findChild<QPushButton*>("payButton")->isEnabled());

    // The last-invoice line reprints without the drawer.
    QTest::mouseClick(_screen->findChild<QPushButton*>("reprintButton"), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return _printing->prints.size() == 2; }, 60000));
    EXPECT_EQ(_printing->prints.last(), sale.no + " force=1 reprint=1");
    EXPECT_EQ(_printing->drawer, 1);
    EXPECT_EQ(toastText(), u"تم البيع وطباعة الفاتورة"_qs);
}

TEST_F(PayingTest, AfterTheSaleFollowsTheSettings) {
    struct Case {
        const char* name;
        bool preview, previewFails, printFromPreview, autoPrint, ask, askYes, routeOn, card;
        QString toast;
        int prints, drawer;
    } cases[] = {
        {"preview, no print", true, false, false, true, false, false, true, false,
         u"تم البيع من غير طباعة — 25.00"_qs, 0, 1},
        {"preview, print on a disabled route", true, false, true, true, false, false, false, false,
         u"تم البيع وطباعة الفاتورة"_qs, 1, 1},
        {"preview fails: automatic print", true, true, false, true, false, false, true, false,
         u"تم البيع وطباعة الفاتورة"_qs, 1, 1},
        {"question refused", false, false, false, true, true, false, true, false, {}, 0, 0},
        {"question accepted", false, false, false, true, true, true, true, false,
         u"تم البيع وطباعة الفاتورة"_qs, 1, 1},
        {"no automatic print", false, false, false, false, false, false, true, false, u"تم البيع — 25.00"_qs,
         0, 0},
        {"route disabled", false, false, false, true, false, false, false, false, u"تم البيع — 25.00"_qs, 0,
         0},
        {"card only, no print", true, false, false, true, false, false, true, true,
         u"تم البيع من غير طباعة — 25.00"_qs, 0, 0},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        *_printing = checkouttest::FakePrinting();
        _printing->previewFails = c.previewFails;
        _printing->printFromPreview = c.printFromPreview;
        services::PrintRoute route = S().settings->route(u"receipt");
        route.enabled = c.routeOn;
        S().settings->setRoute("receipt", route);
        S().settings->setMany(
            {{"receiptPreview", c.preview}, {"autoPrintSale", c.autoPrint}, {"askBeforePrint", c.ask}});
        clearToast();
        scan("6221234567890");
        auto task = _screen->_pay();
        QWidget* d = uitest::topLevel("paymentDialog");
        ASSERT_NE(d, nullptr);
        auto* pay = static_cast<ui::PaymentDialog*>(d);
        if (c.card) {
            pay->setOnly(0);
            pay->fillRemaining("card");
        }
        pay->confirm();
        if (c.ask) {
            EXPECT_TRUE(QTest::qWaitFor([] { return uitest::topLevel("confirmDialog") != nullptr; }, 60000));
            QWidget* q = uitest::topLevel("confirmDialog");
            ASSERT_NE(q, nullptr);
            QTest::mouseClick(uitest::child<QPushButton>(q, c.askYes ? "okButton" : "cancelButton"),
                              Qt::LeftButton);
        }
        uitest::answer(task);
        EXPECT_EQ(toastText(), c.toast);
        EXPECT_EQ(_printing->prints.size(), c.prints);
        EXPECT_EQ(_printing->drawer, c.drawer);
    }
    EXPECT_EQ(sales().size(), std::size(cases));
}

TEST_F(PayingTest, ASecondPressWhilePayingDoesNothing) {
    open();
    scan("6221234567890");
    auto first = _screen->_pay();
    ASSERT_NE(uitest::topLevel("paymentDialog"), nullptr);
    EXPECT_TRUE(_screen->paying());
    EXPECT_FALSE(_screen->findChild<QPushButton*>("payButton")->isEnabled());
    _screen->posPay();  // F12
    auto second = _screen->_pay();
    EXPECT_TRUE(second.isReady());
    int dialogs = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == "paymentDialog") ++dialogs;
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(_shifts->asked, 1);
    auto* d = static_cast<ui::PaymentDialog*>(uitest::topLevel("paymentDialog"));
    d->confirm();
    uitest::answer(first);
    EXPECT_EQ(sales().size(), 1);
    EXPECT_FALSE(_screen->paying());
}

// A receipt stuck in the printer's queue does not hold up the next customer: the pay key works
// while it prints, and the stuck print still ends with its toast.
TEST_F(PayingTest, TheNextSaleStartsWhileTheLastReceiptPrints) {
    S().settings->setMany({{"receiptPreview", false}, {"autoPrintSale", true}, {"askBeforePrint", false}});
    open();
    _printing->holdPrints->setSingleShot(true);
    _printing->holdPrints->start(3600000);
    scan("6221234567890");
    auto first = _screen->_pay();
    QWidget* d1 = uitest::topLevel("paymentDialog");
    ASSERT_NE(d1, nullptr);
    QTest::keyClick(d1->findChild<ui::MoneyField*>("pay_cash"), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return _printing->prints.size() == 1; }, 5000));
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(_printing->printed, 0) << "the first receipt is still printing";
    EXPECT_FALSE(_screen->paying());

    scan("6220000000017");
    EXPECT_TRUE(_screen->findChild<QPushButton*>("payButton")->isEnabled());
    auto second = _screen->_pay();
    auto* d = static_cast<ui::PaymentDialog*>(uitest::topLevel("paymentDialog"));
    ASSERT_NE(d, nullptr) << "the pay key is dead while the last receipt prints";
    d->confirm();
    EXPECT_TRUE(QTest::qWaitFor([&] { return sales().size() == 2; }, 5000));

    _printing->holdPrints->start(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return _printing->printed == 2; }, 5000));
    uitest::answer(first);
    uitest::answer(second);
    EXPECT_EQ(toastText(), u"تم البيع وطباعة الفاتورة"_qs);
}

// The idle lock may fall while the after-sale preview is open: the cashier's answer still
// counts, so that sale's receipt prints and its drawer opens behind the lock.
TEST_F(PayingTest, ALockOverTheAfterSalePreviewLetsItsPrintAndDrawerFinish) {
    S().settings->setMany({{"receiptPreview", true}});
    open();
    for (const bool print : {true, false}) {
        SCOPED_TRACE(print ? "print" : "no print");
        *_printing = checkouttest::FakePrinting();
        _printing->printFromPreview = print;
        _printing->duringPreview = [this] { _screen->hide(); };  // the lock covers the checkout
        _screen->show();
        scan("6221234567890");
        payCash();
        ASSERT_EQ(_printing->shown.size(), 1);
        EXPECT_EQ(_printing->prints.size(), print ? 1 : 0);
        EXPECT_EQ(_printing->drawer, 1);
    }
}

// A code scanned while the payment is open never becomes the cash tendered, and its Enter
// pays nothing: the burst is refused once, and the cashier's own keys still pay.
TEST_F(PayingTest, AScanIntoTheOpenPaymentNeitherTypesNorPays) {
    open();
    scan("6221234567890");
    auto task = _screen->_pay();
    auto* d = static_cast<ui::PaymentDialog*>(uitest::topLevel("paymentDialog"));
    ASSERT_NE(d, nullptr);
    auto* cash = d->findChild<ui::MoneyField*>("pay_cash");
    const QString before = cash->text();
    uitest::WindowKeys keys;
    cash->setFocus();
    keys.scan("6220000000017");
    EXPECT_EQ(uitest::topLevel("paymentDialog"), d) << "the scan's Enter paid";
    EXPECT_EQ(cash->text(), before);
    EXPECT_TRUE(sales().isEmpty());
    int refusals = 0;
    for (auto* bar : d->findChildren<QLabel*>("toast")) refusals += bar->property("error").toBool() ? 1 : 0;
    EXPECT_EQ(refusals, 1);

    keys.press(Qt::Key_Return, 1000);
    uitest::answer(task);
    EXPECT_EQ(sales().size(), 1);
}

TEST_F(PayingTest, CancelledShiftOrPaymentLeavesTheCart) {
    open();
    _screen->posPay();  // empty cart: nothing
    EXPECT_EQ(_shifts->asked, 0);
    scan("6221234567890");
    _shifts->open = false;
    auto refused = _screen->_pay();
    uitest::answer(refused);
    EXPECT_EQ(lines().size(), 1);
    _shifts->open = true;
    auto task = _screen->_pay();
    QTest::mouseClick(uitest::topLevel("paymentDialog")->findChild<QPushButton*>("paymentClose"),
                      Qt::LeftButton);
    uitest::answer(task);
    EXPECT_EQ(lines().size(), 1);
    EXPECT_TRUE(sales().isEmpty());
}

TEST_F(PayingTest, ARefusedPostingKeepsTheCart) {
    S().settings->set("allowNegativeStock", false);
    S().catalog->applyPosting(services::PostingChange{.levels = {{"p-rice", 0}}});
    open();
    scan("6220000000017");
    payCash();
    bool error = false;
    EXPECT_EQ(toastText(&error), u"المخزون مش كفاية: رز الضحى"_qs);
    EXPECT_TRUE(error);
    EXPECT_EQ(lines().size(), 1);
    EXPECT_TRUE(sales().isEmpty());
    EXPECT_FALSE(_screen->paying());
}

TEST_F(PayingTest, AStorageFailureIsShownAndNeverPostedTwice) {
    struct Case {
        const char* name;
        const char* fileEnd;
        int nth;      // which append to that file fails (the invoice counter writes main first)
        bool always;  // and every one after it, until the test clears the fault
        bool posted;  // the sale reached the ledger
        bool untidy;  // its pending record is left for the next start
    } cases[] = {
        {"ledger commit", "2026-03.db", 1, false, false, false},
        {"applying the effects", "main.db", 2, false, true, false},
        {"deleting the pending mark", "2026-03.db", 2, false, true, true},
        {"applying, and again at once", "main.db", 2, true, true, false},
    };
    open();
    S().db->currentLedger();
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _clock.advance(1000);  // each case's sale the newest, also by its time
        S().checkout->cart().clear();
        clearToast();
        scan("6221234567890");
        const qint64 before = level("p-milk");
        platform::Fault fault;
        fault.op = platform::FileOp::Append;
        fault.nth = c.nth;
        fault.always = c.always;
        fault.pathEndsWith = QString::fromLatin1(c.fileEnd);
        _fs.add(fault);
        payCash();
        bool error = false;
        const QString message = toastText(&error);
        expected += c.posted ? 1 : 0;
        EXPECT_EQ(sales().size(), expected);
        if (c.posted) {
            // Posted: the cart is paid and a retry has nothing to pay.
            EXPECT_TRUE(S().checkout->cart().isEmpty());
            EXPECT_EQ(_screen->lastSale()->id, sales().first().id);
            if (c.always) {
                // Not finished now: said as every stored posting is, naming the invoice; finished
                // at the next start.
                EXPECT_TRUE(error);
                EXPECT_EQ(message, storedNotApplied(sales().first().no, QStringLiteral("الديسك رجّع خطأ")));
                EXPECT_FALSE(ledger("pending").isEmpty());
                _fs.clear();
                EXPECT_EQ(S().engine->recoverPending(), 1);
            } else {
                // Finished at once: the sale goes on to its receipt like any other.
                EXPECT_FALSE(error) << message.toStdString();
            }
            _fs.clear();
            EXPECT_EQ(level("p-milk"), before - 1000);
            // Only its tidying refused, the sale is done; the record waits for the next start,
            // which applies nothing again.
            if (c.untidy) {
                EXPECT_EQ(S().engine->recoverPending(), 1);
            }
            EXPECT_EQ(level("p-milk"), before - 1000);
            EXPECT_TRUE(ledger("pending").isEmpty());
            EXPECT_EQ(S().engine->recoverPending(), 0);
        } else {
            // Nothing written: the same cart is paid again, once.
            _fs.clear();
            EXPECT_TRUE(error);
            EXPECT_TRUE(message.startsWith(u"الفاتورة ما اتسجلتش"_qs)) << message.toStdString();
            EXPECT_EQ(lines().size(), 1);
            EXPECT_EQ(level("p-milk"), before);
            payCash();
            ++expected;
            EXPECT_EQ(sales().size(), expected);
            EXPECT_TRUE(S().checkout->cart().isEmpty());
        }
        EXPECT_FALSE(_screen->paying());
    }
}

TEST_F(PayingTest, TheCartChangedUnderThePaymentDialogIsNotPosted) {
    struct Case {
        const char* name;
        std::function<void(services::Services&)> change;  // what happens to the cart while the dialog is open
        QString toast;                 // what the cashier reads at confirming
        int linesAfter;                // the cart then, paid in full at the next payment
    } cases[] = {
        {"a line added",
         [](services::Services& s) { s.checkout->cart().add(*s.catalog->products().find("p-rice"), 1000); },
         u"الفاتورة اتغيرت — ادفع تاني"_qs, 2},
        {"a quantity changed",
         [](services::Services& s) {
             s.checkout->cart().setQty(s.checkout->cart().lines().first().uid, 3000);
         },
         u"الفاتورة اتغيرت — ادفع تاني"_qs, 1},
        {"an invoice discount",
         [](services::Services& s) { s.checkout->cart().setInvoiceDiscountAmount(100); },
         u"الفاتورة اتغيرت — ادفع تاني"_qs, 1},
        {"the cart emptied", [](services::Services& s) { s.checkout->cart().clear(); }, {}, 0},
    };
    open();
    int sold = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        S().checkout->cart().clear();
        clearToast();
        scan("6221234567890");
        auto task = _screen->_pay();
        auto* d = static_cast<ui::PaymentDialog*>(uitest::topLevel("paymentDialog"));
        ASSERT_NE(d, nullptr);
        c.change(S());
        QApplication::processEvents();
        d->confirm();
        uitest::answer(task);
        // Nothing is posted for a cart other than the one the dialog was asked to take.
        bool error = false;
        EXPECT_EQ(toastText(&error), c.toast);
        EXPECT_EQ(error, !c.toast.isEmpty());
        EXPECT_EQ(sales().size(), sold);
        EXPECT_EQ(lines().size(), c.linesAfter);
        EXPECT_FALSE(_screen->paying());
        if (c.linesAfter == 0) continue;
        // Paid again: the cart as it now stands, once.
        const qint64 due = S().checkout->totals().total;
        QSet<QString> before;
        for (const data::Sale& sale : sales()) before.insert(sale.id);
        payCash();
        EXPECT_EQ(sales().size(), ++sold);
        for (const data::Sale& sale : sales()) {
            if (!before.contains(sale.id)) {
                EXPECT_EQ(sale.total, due);
            }
        }
        EXPECT_TRUE(S().checkout->cart().isEmpty());
    }
}

TEST_F(PayingTest, AnUnreadableLedgerKeepsTheCartUntilItCanBeAsked) {
    open();
    scan("6221234567890");
    // A new month whose ledger exists but cannot be opened: the posting fails, and so does the
    // question whether it was stored.
    _clock.set(uitest::cairo("2026-04-02T09:00:00"));
    QFile made(_tmp.path() + "/shop/ledger/2026-04.db");
    ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    made.close();
    platform::Fault fault;
    fault.op = platform::FileOp::Open;
    fault.always = true;
    fault.pathEndsWith = "2026-04.db";
    _fs.add(fault);
    payCash();
    bool error = false;
    EXPECT_TRUE(toastText(&error).startsWith(u"الفاتورة ما اتسجلتش"_qs)) << toastText().toStdString();
    EXPECT_TRUE(error);
    EXPECT_EQ(lines().size(), 1);
    // Paying again while the ledger still cannot be read asks first and stops there: no
    // payment dialog, nothing posted, the cart kept.
    clearToast();
    auto blocked = _screen->_pay();
    EXPECT_EQ(uitest::topLevel("paymentDialog"), nullptr);
    uitest::answer(blocked);
    EXPECT_TRUE(toastText(&error).startsWith(u"مش قادر أتأكد من آخر فاتورة"_qs)) << toastText().toStdString();
    EXPECT_TRUE(error);
    EXPECT_EQ(lines().size(), 1);
    EXPECT_FALSE(_screen->paying());
    // Readable again: the ledger says nothing was stored, and the cart is paid once.
    _fs.clear();
    payCash();
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(sales().first().total, 2500);
    EXPECT_TRUE(S().checkout->cart().isEmpty());
    EXPECT_EQ(level("p-milk"), 49000);
}

// The catalogue is redrawn when what it shows moves (a search typed and cleared by the scan, a
// posting that changed stock), not at every change of the cart.
TEST_F(PayingTest, TheCatalogueFollowsSearchesAndPostings) {
    open();
    QApplication::processEvents();
    const auto tileIds = [this] {
        QStringList ids;
        for (QWidget* t : _screen->findChildren<QWidget*>("productTile"))
            if (t->isVisibleTo(_screen)) ids.append(t->property("productId").toString());
        ids.sort();
        return ids;
    };
    const auto stockOf = [this](const char* id) {
        for (QWidget* t : _screen->findChildren<QWidget*>("productTile"))
            if (t->isVisibleTo(_screen) && t->property("productId") == id)
                return uitest::child<QLabel>(t, "tileStock")->text();
        return QString();
    };
    const QStringList all = tileIds();
    EXPECT_EQ(all.size(), 6);
    EXPECT_EQ(stockOf("p-milk"), "50");
    // A name typed: the list under the field and the grid show its matches.
    field()->setFocus();
    uitest::typeText(field(), u"شاي"_qs);
    QApplication::processEvents();
    EXPECT_EQ(tileIds(), (QStringList{"p-tea1", "p-tea2"}));
    EXPECT_EQ(_screen->findChildren<QFrame*>("resultRow").size(), 2);
    // One more letter that keeps the same matches keeps the same rows.
    QFrame* first = _screen->findChildren<QFrame*>("resultRow").first();
    uitest::typeText(field(), u" "_qs);
    QApplication::processEvents();
    EXPECT_TRUE(_screen->findChildren<QFrame*>("resultRow").contains(first));
    // A scan over the search: the line joins, the list goes and the grid shows everything.
    field()->clear();
    scan("6221234567890");
    QApplication::processEvents();
    EXPECT_EQ(lines().size(), 1);
    EXPECT_TRUE(_screen->findChildren<QFrame*>("resultRow").isEmpty() ||
                !_screen->findChild<QWidget*>("resultsList")->isVisible());
    EXPECT_EQ(tileIds(), all);
    // Paid: the sold stock shows on its tile.
    payCash();
    QApplication::processEvents();
    EXPECT_EQ(stockOf("p-milk"), "49");
}

TEST_F(PayingTest, CreditSaleWithACustomer) {
    open();
    S().checkout->cart().setCustomer(*S().catalog->customers().find("c-ali"));
    scan("6221234567890");
    auto task = _screen->_pay();
    auto* d = static_cast<ui::PaymentDialog*>(uitest::topLevel("paymentDialog"));
    ASSERT_NE(d, nullptr);
    ASSERT_TRUE(d->methods().contains("credit"));
    d->setOnly(0);
    d->fillRemaining("credit");
    d->confirm();
    uitest::answer(task);
    ASSERT_EQ(sales().size(), 1);
    EXPECT_EQ(sales().first().customerId, "c-ali");
    EXPECT_EQ(S().catalog->balanceOf("c-ali"), 2500);
    EXPECT_EQ(_printing->previewBalance, 2500);
    EXPECT_EQ(_printing->drawer, 0);  // no cash, no drawer
}


// The payment judges credit by the customer as stored when it opens, not by the copy the cart
// took when the customer was picked: a limit changed or an account stopped since in the customers
// page is what the dialog shows, offers credit by and refuses by, as the posting will.
TEST_F(PayingTest, CreditFollowsTheStoredCustomerWhenThePaymentOpens) {
    struct Case {
        const char* name;
        const char* customer;
        qint64 limitNow;
        bool activeNow;
        QString line;  // under the credit field; empty: credit is not offered
        std::optional<QString> refusal;  // of the whole 75.00 on credit
    } cases[] = {
        {"lowered from 500.00 to 50.00", "c-ali", 5000, true, u"رصيد 0.00 · حد 50.00"_qs,
         u"تجاوز حد الآجل (50.00)"_qs},
        {"lowered to 0", "c-ali", 0, true, {}, {}},
        {"the account stopped", "c-ali", 50000, false, {}, {}},
        {"given 100.00", "c-mona", 10000, true, u"رصيد 0.00 · حد 100.00"_qs, std::nullopt},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = QString::fromLatin1(c.customer);
        S().checkout->cart().setCustomer(S().catalog->customers().value(id));
        scan(QStringLiteral("3*6221234567890"));
        data::Customer changed = S().catalog->customers().value(id);
        changed.creditLimit = c.limitNow;
        changed.active = c.activeNow;
        S().catalog->saveCustomer(changed);

        auto task = _screen->_pay();
        auto* d = static_cast<ui::PaymentDialog*>(uitest::topLevel("paymentDialog"));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->methods().contains("credit"), !c.line.isEmpty());
        auto* line = d->findChild<QLabel*>("creditLine");
        EXPECT_EQ(line ? line->text() : QString(), c.line);
        if (d->methods().contains("credit")) {
            d->setOnly(0);
            d->fillRemaining("credit");
            EXPECT_EQ(d->validate(), c.refusal);
        }
        d->reject();
        uitest::answer(task);
        EXPECT_TRUE(sales().isEmpty());
        S().checkout->cart().clear();
    }
}

}  // namespace

namespace {

// The program's own shift link: the open shift of the till, or one opened with the cash asked.
TEST_F(CheckoutTest, StandardShiftLinkOpensAShiftOnDemand) {
    QWidget root;
    root.show();
    auto links = ui::CheckoutLinks::standard(*_shop);
    auto first = links.shifts->ensureOpen(&root);
    QWidget* prompt = uitest::topLevel("promptDialog");
    ASSERT_NE(prompt, nullptr);
    auto* field = uitest::child<QLineEdit>(prompt, "promptField");
    EXPECT_EQ(field->text(), "0.00");
    field->setText("150");
    QTest::keyClick(field, Qt::Key_Return);
    const auto opened = uitest::answer(first);
    ASSERT_TRUE(opened.has_value());
    EXPECT_EQ(opened->openingCash, 15000);
    EXPECT_EQ(opened->cashierName, u"سارة"_qs);
    // Open now: answered at once, no question.
    auto second = links.shifts->ensureOpen(&root);
    EXPECT_EQ(uitest::topLevel("promptDialog"), nullptr);
    EXPECT_EQ(uitest::answer(second)->id, opened->id);
    // Cancelled: none.
    S().engine->closeShift(*opened, 15000, services::Actor::system(), {});
    auto third = links.shifts->ensureOpen(&root);
    prompt = uitest::topLevel("promptDialog");
    ASSERT_NE(prompt, nullptr);
    QTest::mouseClick(uitest::child<QPushButton>(prompt, "cancelButton"), Qt::LeftButton);
    EXPECT_FALSE(uitest::answer(third).has_value());
}

// The shell can take the checkout away while the opening cash is asked: the answer that comes
// later opens nothing, and the shift link that asked is not touched after it was destroyed.
TEST_F(CheckoutTest, AScreenGoneWhileTheOpeningCashIsAskedOpensNoShift) {
    QWidget root;
    root.resize(1280, 800);
    root.show();
    _screen = new ui::PosScreen(*_shop, ui::CheckoutLinks::standard(*_shop, {_printing, nullptr, _editor}), &root);
    _screen->resize(1280, 800);
    _screen->show();
    QApplication::processEvents();
    scan("6220000000017");
    auto paying = _screen->_pay();
    QWidget* prompt = uitest::topLevel("promptDialog");
    ASSERT_NE(prompt, nullptr);
    delete _screen;
    _screen = nullptr;
    auto* field = uitest::child<QLineEdit>(prompt, "promptField");
    field->setText("150");
    QTest::keyClick(field, Qt::Key_Return);
    uitest::answer(paying);
    EXPECT_FALSE(S().engine->openShiftOf(S().settings->deviceId()).has_value());
    EXPECT_TRUE(sales().isEmpty());
}

}  // namespace
