// A customer's account page over the real posting engine: payments in every method with their
// shift, voucher and credit, the supervisor's adjustment, the statement read fresh, the page of
// a customer that is gone, and the checkout's picker making a customer through the full form.
#include "ui/customers/customer_detail.h"
#include "customers_fixture.h"
#include "data/db.h"
#include "services/checkout/checkout.h"
#include "ui/checkout/checkout_links.h"
#include "ui/checkout/pos_screen.h"
#include "ui/customers/ledger_view.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/views.h"

#include <QCheckBox>

namespace {

using customerstest::CustomersTest;

class AccountTest : public CustomersTest {
  protected:
    void TearDown() override {
        closeDialogs();
        _page.reset();
        CustomersTest::TearDown();
    }
    ui::CustomerDetail& open(const QString& id) {
        _page = std::make_unique<ui::CustomerDetail>(*_shop, *_shift, id);
        _page->resize(900, 800);
        _page->show();
        QApplication::processEvents();
        return *_page;
    }
    // Pays through the dialog: typed amount (none: the full-debt button), method; the shift
    // question answered with openingCash (none: cancelled) when asked.
    void pay(const std::optional<QString>& amount, const QString& method,
             const std::optional<QString>& openingCash = QStringLiteral("100")) {
        auto task = _page->pay();
        QApplication::processEvents();
        QDialog* d = dialog(QStringLiteral("customerPaymentDialog"));
        ASSERT_TRUE(d);
        if (amount)
            d->findChild<QLineEdit*>(QStringLiteral("paymentAmount"))->setText(*amount);
        else
            d->findChild<QPushButton*>(QStringLiteral("payFullDebt"))->click();
        d->findChild<QPushButton*>(QStringLiteral("method_") + method)->click();
        d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QApplication::processEvents();
        if (dialog(QStringLiteral("promptDialog"))) {
            ++_shiftAsked;
            EXPECT_TRUE(uitest::answerPrompt(openingCash));
        }
        uitest::answer(task);
        QApplication::processEvents();
    }
    qint64 balance(const QString& id) { return catalog().balanceOf(id); }
    qint64 ledgerSum() {
        qint64 sum = 0;
        for (const data::LedgerEntry& e : _page->entries()) sum += e.amount;
        return sum;
    }
    int jobs() const { return int(_printing.jobs.size()); }

    std::unique_ptr<ui::CustomerDetail> _page;
    int _shiftAsked = 0;
};

TEST_F(AccountTest, OpensWithProgressThenLedgerAndFigures) {
    const data::Customer c = customer("c1", QStringLiteral("أحمد"), 12000, 50000);
    _clock.advance(60000);
    engine().adjustCustomerBalance(c, -2000, auth().actor());
    _page = std::make_unique<ui::CustomerDetail>(*_shop, *_shift, QStringLiteral("c1"));
    EXPECT_TRUE(_page->loading());
    EXPECT_TRUE(_page->findChild<QWidget*>(QStringLiteral("ledgerLoading")));
    _page->show();
    QApplication::processEvents();
    EXPECT_FALSE(_page->loading());
    auto* view = _page->findChild<ui::LedgerView*>();
    ASSERT_TRUE(view);
    ASSERT_EQ(view->shown().size(), 2);
    EXPECT_EQ(view->shown().first().amount, -2000);  // newest first
    EXPECT_TRUE(view->isVisible());
    auto* tile = _page->findChild<ui::KpiTile*>(QStringLiteral("balanceTile"));
    EXPECT_EQ(plain(tile->valueLabel()->text()), QStringLiteral("100.00"));
    EXPECT_FALSE(_page->findChild<QWidget*>(QStringLiteral("pointsTile")));
    settings().set(QStringLiteral("pointsEnabled"), true);
    _page->load();
    EXPECT_TRUE(_page->findChild<QWidget*>(QStringLiteral("pointsTile")));
    EXPECT_EQ(ui::ledgerKindLabel(QStringLiteral("adjust")), QStringLiteral("تسوية"));
    EXPECT_EQ(ui::ledgerKindLabel(QStringLiteral("odd_kind")), QStringLiteral("odd_kind"));
}

TEST_F(AccountTest, MissingCustomerShowsNotFound) {
    open(QStringLiteral("nobody"));
    EXPECT_TRUE(_page->findChild<ui::EmptyState*>(QStringLiteral("customerMissing")));
    EXPECT_FALSE(_page->findChild<QWidget*>(QStringLiteral("recordPayment")));
}

// Cash without a shift asks the opening cash; cancelling that posts nothing.
TEST_F(AccountTest, CashPaymentNeedsAShift) {
    customer("c1", QStringLiteral("أحمد"), 30000);
    open(QStringLiteral("c1"));
    pay(QStringLiteral("100"), QStringLiteral("cash"), std::nullopt);
    EXPECT_EQ(_shiftAsked, 1);
    EXPECT_EQ(balance("c1"), 30000);
    EXPECT_EQ(jobs(), 0);
    EXPECT_FALSE(_shift->shift());

    _clock.advance(60000);
    pay(QStringLiteral("100"), QStringLiteral("cash"), QStringLiteral("50"));
    EXPECT_EQ(balance("c1"), 20000);
    ASSERT_TRUE(_shift->shift());
    EXPECT_EQ(engine().shiftSummary(*_shift->shift()).cashOf(QStringLiteral("cust_payment")), 10000);
    EXPECT_EQ(toastText(_page.get()), QStringLiteral("تم تسجيل السداد 100.00"));
    EXPECT_EQ(jobs(), 1);  // the custPayment voucher
    EXPECT_EQ(_page->entries().size(), 2);
    EXPECT_EQ(_page->entries().last().kind, QStringLiteral("payment"));
    EXPECT_TRUE(_page->entries().last().ref.startsWith(QStringLiteral("CP-")));
}

// A payment stored whose effects the disk refused says so instead of nothing; entered again
// anyway, it is applied after the first, so the balance shown is the one stored.
TEST_F(AccountTest, APaymentStoredButNotAppliedIsSaidAndComesFirstWhenOneFollows) {
    customer("c1", QStringLiteral("أحمد"), 30000);
    open(QStringLiteral("c1"));
    failApplyOfNextPosting();
    pay(QStringLiteral("100"), QStringLiteral("card"));
    _fs.clear();
    EXPECT_EQ(toastText(_page.get()), storedNotApplied());
    EXPECT_EQ(balance("c1"), 30000);

    _clock.advance(60000);
    pay(QStringLiteral("100"), QStringLiteral("card"));
    EXPECT_EQ(toastText(_page.get()), QStringLiteral("تم تسجيل السداد 100.00"));
    EXPECT_EQ(balance("c1"), 10000);
    EXPECT_EQ(_page->entries().size(), 3);
    EXPECT_EQ(ledgerSum(), 10000);
}

// A payment or an adjustment that reached the ledger is stored, whatever the disk refuses after
// it: done when only the tidying of its pending record failed; said as completing by itself when
// its effects wait. Never "not saved", which would have it entered twice; its line is listed.
TEST_F(AccountTest, WhatReachedTheLedgerIsSaidAsStored) {
    customer("c1", QStringLiteral("أحمد"), 30000);
    for (const data::AppUser& u : auth().users())
        if (u.role == u"owner") login(u.id, QStringLiteral("9999"));
    open(QStringLiteral("c1"));
    const auto payCard = [this] { pay(QStringLiteral("100"), QStringLiteral("card")); };
    const auto adjust = [this] {
        auto task = _page->adjust();
        EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("50")));
        approve(QStringLiteral("9999"));
        uitest::answer(task);
    };
    struct Case {
        const char* name;
        std::function<void()> post;
        bool effects;   // the effects refused; else only the tidying after them
        QString toast;  // the last toast shown; empty: none
        qint64 balance;
    } cases[] = {
        {"a payment, its tidying refused", payCard, false,
         QStringLiteral("تم تسجيل السداد 100.00"), 20000},
        {"an adjustment, its tidying refused", adjust, false, {}, 25000},
        {"an adjustment, its effects refused", adjust, true, storedNotApplied(),
         25000},
    };
    services::Services& s = S();
    s.db->currentLedger();  // open already: the faults must hit the postings
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (QLabel* t : _page->window()->findChildren<QLabel*>(QStringLiteral("toast"))) delete t;
        const qsizetype entries = engine().customerLedger(QStringLiteral("c1")).size();
        _clock.advance(60000);
        if (c.effects)
            failApplyOfNextPosting();
        else
            failTidyingOfNextPosting();
        c.post();
        _fs.clear();
        EXPECT_EQ(toastText(_page.get()), c.toast);
        EXPECT_EQ(balance("c1"), c.balance);
        EXPECT_EQ(engine().customerLedger(QStringLiteral("c1")).size(), entries + 1);
        EXPECT_EQ(_page->entries().size(), entries + 1);
    }
    // The adjustment left waiting is applied first by the next posting, once.
    _clock.advance(60000);
    pay(QStringLiteral("10"), QStringLiteral("card"));
    EXPECT_EQ(balance("c1"), 29000);
}

TEST_F(AccountTest, FullDebtCardOverpayAndZero) {
    customer("c1", QStringLiteral("أحمد"), 12345);
    engine().openShift(auth().actor(), 0);
    _shift->refresh();
    open(QStringLiteral("c1"));
    // The full-debt button settles to 0, by card: no drawer cash.
    pay(std::nullopt, QStringLiteral("card"));
    EXPECT_EQ(balance("c1"), 0);
    EXPECT_EQ(engine().shiftSummary(*_shift->shift()).expectedCash, 0);
    // Settled: no full-debt button any more.
    auto task = _page->pay();
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("customerPaymentDialog"));
    ASSERT_TRUE(d);
    EXPECT_FALSE(d->findChild<QPushButton*>(QStringLiteral("payFullDebt")));
    // An amount of 0 keeps the dialog open, with no message.
    d->findChild<QLineEdit*>(QStringLiteral("paymentAmount"))->setText(QStringLiteral("0"));
    d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    d->reject();
    uitest::answer(task);
    // Overpaying by wallet leaves the customer a credit.
    pay(QStringLiteral("40"), QStringLiteral("wallet"));
    EXPECT_EQ(balance("c1"), -4000);
    EXPECT_EQ(_shiftAsked, 0);
    EXPECT_EQ(jobs(), 2);
}

// Forced: even a user who may open the page needs a supervisor's PIN, audited; 0 stops early.
TEST_F(AccountTest, AdjustmentAlwaysTakesASupervisor) {
    customer("c1", QStringLiteral("أحمد"), 5000);
    open(QStringLiteral("c1"));
    auto zero = _page->adjust();
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("0")));
    uitest::answer(zero);
    EXPECT_FALSE(dialog(QStringLiteral("approvalDialog")));

    auto refused = _page->adjust();
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("-20")));
    approve(std::nullopt);
    uitest::answer(refused);
    EXPECT_EQ(balance("c1"), 5000);

    struct Case {
        const char* typed;
        qint64 after;
    };
    for (const Case& c : {Case{"-20", 3000}, Case{"75.25", 10525}}) {
        auto task = _page->adjust();
        EXPECT_TRUE(uitest::answerPrompt(QString::fromLatin1(c.typed)));
        approve(QStringLiteral("9999"));  // the owner
        uitest::answer(task);
        EXPECT_EQ(balance("c1"), c.after) << c.typed;
    }
    EXPECT_EQ(_page->entries().size(), 3);
    EXPECT_EQ(_page->entries().last().kind, QStringLiteral("adjust"));
    EXPECT_EQ(jobs(), 0);
    // Each approval given is audited with its reason.
    QStringList approvals;
    for (const mireld::ValueMap& a : _services->db->queryRange(QStringLiteral("audit"), 0, 4102444800000LL))
        if (a.value(u"action").asText() == QStringLiteral("approval")) approvals.append(a.value(u"detail").asText());
    ASSERT_EQ(approvals.size(), 2);
    EXPECT_TRUE(approvals.first().contains(QStringLiteral("customers")));
    EXPECT_TRUE(approvals.first().contains(QStringLiteral("تسوية رصيد أحمد")));
}

// A holder of the right confirms with their own PIN, so a shop run by one person can enter its
// customers' old balances; a user without it needs another user who holds it.
TEST_F(AccountTest, AHolderConfirmsWithTheirOwnPinOthersNeedAnotherUser) {
    customer("c1", QStringLiteral("أحمد"), 5000);
    for (const data::AppUser& u : auth().users())
        if (u.role == u"owner") login(u.id, QStringLiteral("9999"));
    open(QStringLiteral("c1"));
    auto own = _page->adjust();
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("120")));
    approve(QStringLiteral("9999"));  // the owner's own PIN
    if (QDialog* still = dialog(QStringLiteral("approvalDialog"))) {
        ADD_FAILURE() << "the owner's own PIN was refused";
        still->reject();
    }
    uitest::answer(own);
    EXPECT_EQ(balance("c1"), 17000);

    const QString clerkPin = QStringLiteral("4321");
    const data::AppUser clerk = addUser(QStringLiteral("موظف"), QStringLiteral("cashier"), clerkPin, QStringList{"sell"});
    login(clerk.id, clerkPin);
    open(QStringLiteral("c1"));
    auto other = _page->adjust();
    EXPECT_TRUE(uitest::answerPrompt(QStringLiteral("-20")));
    approve(clerkPin);  // refused: it must be someone else's
    QDialog* d = dialog(QStringLiteral("approvalDialog"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isVisible());
    approve(QStringLiteral("9999"));
    uitest::answer(other);
    EXPECT_EQ(balance("c1"), 15000);
}

// The statement is built from the account as it stands when printed: a payment posted
// elsewhere after the page opened is among its lines, so they add up to the due.
TEST_F(AccountTest, StatementLinesAddUpAfterAPaymentElsewhere) {
    const data::Customer c = customer("c1", QStringLiteral("أحمد"), 50000);
    open(QStringLiteral("c1"));
    EXPECT_EQ(ledgerSum(), 50000);
    engine().customerPayment(auth().actor(), c, 20000, QStringLiteral("card"), std::nullopt);
    QApplication::processEvents();
    EXPECT_EQ(balance("c1"), 30000);
    EXPECT_EQ(ledgerSum(), 50000);  // the list is read again only by the page's own actions
    auto task = _page->printStatement();
    uitest::answer(task);
    EXPECT_EQ(ledgerSum(), balance("c1"));
    EXPECT_EQ(jobs(), 1);
    // Forced past a route switched off.
    settings().setRoute(QStringLiteral("debtStatement"), services::PrintRoute(false, QString(), 1, QStringLiteral("t80")));
    auto again = _page->printStatement();
    uitest::answer(again);
    EXPECT_EQ(jobs(), 2);
}

// The checkout's picker makes a new customer through the full form and puts it on the cart.
TEST_F(AccountTest, PickerMakesCustomerWithTheFullForm) {
    _shop->checkout = _services->checkout.get();
    _shop->reports = _services->reports.get();
    ui::CheckoutLinks links;
    links.shifts = ui::shiftGateOf(*_shift);
    auto pos = std::make_unique<ui::PosScreen>(*_shop, std::move(links), nullptr);
    pos->resize(1280, 800);
    pos->show();
    QApplication::processEvents();
    QTimer::singleShot(0, [&] {
        QDialog* picker = dialog(QStringLiteral("customerPicker"));
        ASSERT_TRUE(picker);
        picker->findChild<QPushButton*>(QStringLiteral("newCustomerButton"))->click();
        QApplication::processEvents();
        QDialog* form = dialog(QStringLiteral("customerEditor"));
        ASSERT_TRUE(form);
        form->findChild<QLineEdit*>(QStringLiteral("customerName"))->setText(QStringLiteral("سلمى"));
        form->findChild<QLineEdit*>(QStringLiteral("customerLimit"))->setText(QStringLiteral("300"));
        form->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    });
    pos->findChild<QPushButton*>(QStringLiteral("customerButton"))->click();
    for (int i = 0; i < 20 && dialog(QStringLiteral("customerPicker")); ++i) QApplication::processEvents();
    QApplication::processEvents();
    const auto& attached = _services->checkout->cart().customer();
    ASSERT_TRUE(attached);
    EXPECT_EQ(attached->name, QStringLiteral("سلمى"));
    EXPECT_EQ(attached->creditLimit, 30000);
    EXPECT_EQ(catalog().customers().value(attached->id), *attached);
    pos.reset();
}

}  // namespace
