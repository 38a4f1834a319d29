// The customers list and the customer form: balances with their pills and order, the debtors
// filter, the key figures, inactive customers, and what the form shows and stores.
#include "ui/customers/customers_screen.h"
#include "core/figure_refusal.h"
#include "customers_fixture.h"
#include "ui/customers/customer_detail.h"
#include "ui/customers/customer_editor.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/pushed_pages.h"
#include "ui/widgets/views.h"

#include <QCheckBox>
#include <QPointer>
#include <QToolButton>

namespace {

using customerstest::CustomersTest;

// Fixture for the customers screen: it builds the screen over the fixture's shop and shift state,
// then reads each row's name with its balance pill and the key-figure tiles by object name.
class CustomersScreenTest : public CustomersTest {
  protected:
    // Dialogs are closed and the screen built over `*_shop` and `*_shift` is destroyed before the
    // base TearDown runs.
    void TearDown() override {
        closeDialogs();
        _screen.reset();
        CustomersTest::TearDown();
    }
    // The fixed 1000 x 800 size keeps the layout the same in every run; processing events lets the
    // first fill run before a test reads rows or tiles.
    ui::CustomersScreen& open() {
        _screen = std::make_unique<ui::CustomersScreen>(*_shop, *_shift);
        _screen->resize(1000, 800);
        _screen->show();
        QApplication::processEvents();
        return *_screen;
    }
    // name: pill text, for every row in order.
    QStringList rows() {
        QApplication::processEvents();  // a catalogue change refreshes at the next turn
        QStringList out;
        for (const data::Customer& c : _screen->shown())
            out.append(c.name + ": " + plain(ui::balanceLook(catalog().balanceOf(c.id)).text));
        return out;
    }
    QString tile(const char* name) {
        auto* t = _screen->findChild<ui::KpiTile*>(QString::fromLatin1(name));
        return t ? plain(t->valueLabel()->text()) : QStringLiteral("<none>");
    }
    std::unique_ptr<ui::CustomersScreen> _screen;
};

TEST_F(CustomersScreenTest, BalancePillsTextAndColour) {
    struct Case {
        qint64 balance;
        const char* text;
        QColor color;
    };
    // Amounts are in hundredths. Zero is settled and green, a negative balance is money held for
    // the customer (-5000 reads "له 50.00"), and a positive one is a debt, red and grouped (125000
    // reads "عليه 1,250.00").
    for (const Case& c : {Case{0, "مسدد", ui::colors::kGreen}, Case{-5000, "له 50.00", ui::colors::kInfo},
                          Case{125000, "عليه 1,250.00", ui::colors::kRed}}) {
        const ui::BalanceLook look = ui::balanceLook(c.balance);
        EXPECT_EQ(plain(look.text), QString::fromUtf8(c.text));
        EXPECT_EQ(look.color, c.color) << c.text;
    }
}

// The seed's customers with a credit sale, a credit, a settled account and an inactive debtor.
TEST_F(CustomersScreenTest, ListSortedByBalanceWithFiguresAndFilter) {
    // Paying the full 7000 by credit puts 70.00 on c-ahmed's balance.
    sell({{"p-tea", 2000}}, QList<data::Payment>{{QStringLiteral("credit"), 7000}},
         catalog().customers().value("c-ahmed"));
    engine().adjustCustomerBalance(catalog().customers().value("c-mona"), -5000, auth().actor());
    // c-old is the seed's inactive customer, so its 400.00 debt never appears as a row.
    engine().adjustCustomerBalance(catalog().customers().value("c-old"), 40000, auth().actor());
    customer("c-big", QStringLiteral("جمال"), 125000, 200000);
    customer("c-zero", QStringLiteral("دينا"), 0);
    open();
    // Rows run from the largest balance down: 125000, 7000, 0, -5000.
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("جمال: عليه 1,250.00"), QStringLiteral("أحمد سعيد: عليه 70.00"),
                                   QStringLiteral("دينا: مسدد"), QStringLiteral("منى علي: له 50.00")}));
    // Total debts include the inactive customer, while the count does not: 1250.00 + 70.00 +
    // 400.00 = 1,720.00, across 4 listed customers.
    EXPECT_EQ(tile("totalDebts"), QStringLiteral("1,720.00"));
    EXPECT_EQ(tile("customerCount"), QStringLiteral("4"));

    // The debtors filter keeps only positive balances and leaves both tiles unchanged.
    _screen->setDebtorsOnly(true);
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("جمال: عليه 1,250.00"), QStringLiteral("أحمد سعيد: عليه 70.00")}));
    EXPECT_EQ(tile("totalDebts"), QStringLiteral("1,720.00"));
    EXPECT_EQ(tile("customerCount"), QStringLiteral("4"));

    // A search narrows the list, not the figures.
    _screen->setDebtorsOnly(false);
    // The search matches phones as well as names. The fixture's phone is "0100" followed by the
    // id, so "0100c-b" matches only c-big.
    uitest::typeText(_screen->findChild<QLineEdit*>(QStringLiteral("customerSearch")), QStringLiteral("0100c-b"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("جمال: عليه 1,250.00")});
    EXPECT_EQ(tile("customerCount"), QStringLiteral("4"));
    _screen->findChild<QLineEdit*>(QStringLiteral("customerSearch"))->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(_screen->list()->showingEmpty());
}

// A customer made inactive in the form leaves the list and the count at once.
TEST_F(CustomersScreenTest, InactiveCustomerLeavesListAndCount) {
    const data::Customer c = customer("c1", QStringLiteral("بسمة"), 2000);
    open();
    // The list shows the seed's two active customers plus c1.
    EXPECT_EQ(rows().size(), 3);
    EXPECT_EQ(tile("customerCount"), QStringLiteral("3"));
    auto task = ui::editCustomer(_screen.get(), catalog(), c);
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("customerEditor"));
    ASSERT_TRUE(d);
    d->findChild<QCheckBox*>(QStringLiteral("customerActive"))->setChecked(false);
    d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    ASSERT_TRUE(uitest::answer(task));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("أحمد سعيد: مسدد"), QStringLiteral("منى علي: مسدد")}));
    EXPECT_EQ(tile("customerCount"), QStringLiteral("2"));
    // The 20.00 still counted is the 2000 owed by c1, which is now inactive.
    EXPECT_EQ(tile("totalDebts"), QStringLiteral("20.00"));
}

TEST_F(CustomersScreenTest, EditorShowsAndStoresTheLimit) {
    const data::Customer c = customer("c1", QStringLiteral("أحمد"), 0, 150000);
    open();
    struct Case {
        const char* typed;
        std::optional<qint64> stored;  // none: does not read
    };
    // Typed limits are stored in hundredths. "1500" stores 150000 and "1,250.5" stores 125050. An
    // empty field stores 0, meaning no credit, and "-20" stores -2000. "12,5" stores 1250. "1.2.3"
    // cannot be read, so the dialog stays open with a toast.
    for (const Case& k : {Case{"1500", 150000}, Case{"1,250.5", 125050}, Case{"1.2.3", std::nullopt},
                          Case{"", 0}, Case{"-20", -2000}, Case{"12,5", 1250}}) {
        // The earlier limit is kept so the refused case can check that nothing was stored.
        const qint64 before = catalog().customers().value("c1").creditLimit;
        // Each round reopens the form from the catalogue, so it starts from the limit the previous
        // round stored.
        auto task = ui::editCustomer(_screen.get(), catalog(), catalog().customers().value("c1"));
        QApplication::processEvents();
        // QPointer reads null if the dialog is deleted, so the visibility check cannot touch a
        // freed widget.
        QPointer<QDialog> d = dialog(QStringLiteral("customerEditor"));
        ASSERT_TRUE(d);
        auto* limit = d->findChild<QLineEdit*>(QStringLiteral("customerLimit"));
        // Only the first round starts from 150000, which the field shows as "1500.00" with no
        // grouping.
        if (QByteArray(k.typed) == "1500") {
            EXPECT_EQ(limit->text(), QStringLiteral("1500.00"));
        }
        limit->setText(QString::fromUtf8(k.typed));
        d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        if (!k.stored) {  // said, and nothing stored
            QApplication::processEvents();
            ASSERT_TRUE(d && d->isVisible()) << k.typed;
            // The refusal text is built by core::unreadFigure from the limit field's label.
            EXPECT_EQ(toastText(d), core::unreadFigure(QStringLiteral("حد الآجل (جنيه) — 0 = مفيش آجل")));
            d->reject();
            EXPECT_FALSE(uitest::answer(task));
            EXPECT_EQ(catalog().customers().value("c1").creditLimit, before);
            continue;
        }
        const auto saved = uitest::answer(task);
        ASSERT_TRUE(saved);
        EXPECT_EQ(saved->creditLimit, *k.stored) << k.typed;
        EXPECT_EQ(catalog().customers().value("c1").creditLimit, *k.stored) << k.typed;
        EXPECT_EQ(saved->id, c.id);
    }
}

TEST_F(CustomersScreenTest, NewCustomerNeedsANameAndGetsIdAndTime) {
    open();
    auto task = ui::editCustomer(_screen.get(), catalog(), std::nullopt);
    QApplication::processEvents();
    QDialog* d = dialog(QStringLiteral("customerEditor"));
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->findChild<QCheckBox*>(QStringLiteral("customerActive"))->isChecked());
    EXPECT_EQ(d->findChild<QLineEdit*>(QStringLiteral("customerLimit"))->text(), QString());
    // A name made only of spaces counts as empty: the form stays open and nothing is added to the
    // three customers.
    d->findChild<QLineEdit*>(QStringLiteral("customerName"))->setText(QStringLiteral("   "));
    d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    QApplication::processEvents();
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(toastText(d), QStringLiteral("اكتب اسم العميل"));
    EXPECT_EQ(catalog().customers().size(), 3);
    // The stored name and phone are trimmed of their surrounding spaces.
    d->findChild<QLineEdit*>(QStringLiteral("customerName"))->setText(QStringLiteral("  نادية  "));
    d->findChild<QLineEdit*>(QStringLiteral("customerPhone"))->setText(QStringLiteral(" 0122 "));
    d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    const auto saved = uitest::answer(task);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, QStringLiteral("نادية"));
    EXPECT_EQ(saved->phone, QStringLiteral("0122"));
    EXPECT_FALSE(saved->id.isEmpty());
    // A new customer gets a fresh id and takes its creation time from the test's clock.
    EXPECT_EQ(saved->createdAt, uitest::cairo("2026-03-05T10:00:00"));
    EXPECT_EQ(catalog().customers().value(saved->id), *saved);
    EXPECT_TRUE(rows().contains(QStringLiteral("نادية: مسدد")));
}

TEST_F(CustomersScreenTest, RowOpensTheAccountPushedAndBackCloses) {
    customer("c1", QStringLiteral("بسمة"), 200000);
    open();
    ASSERT_EQ(_screen->shown().first().id, QStringLiteral("c1"));
    ui::CardList* list = _screen->list();
    // c1 is the first card because its 2000.00 debt is larger than any seeded balance.
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {}, list->cardRect(0).center());
    QApplication::processEvents();
    ASSERT_TRUE(_screen->detail());
    EXPECT_EQ(_screen->detail()->customerId(), QStringLiteral("c1"));
    EXPECT_TRUE(_screen->detail()->isVisible());
    ui::PageBar* bar = _screen->pages()->barOf(_screen->detail());
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->title(), QStringLiteral("بسمة"));
    EXPECT_TRUE(bar->findChild<QPushButton*>(QStringLiteral("editCustomer")));
    EXPECT_TRUE(bar->findChild<QPushButton*>(QStringLiteral("printStatement")));
    // The title follows a rename made anywhere.
    data::Customer renamed = catalog().customers().value("c1");
    renamed.name = QStringLiteral("بسمة علي");
    catalog().saveCustomer(renamed);
    QApplication::processEvents();
    EXPECT_EQ(bar->title(), QStringLiteral("بسمة علي"));
    QTest::mouseClick(bar->backButton(), Qt::LeftButton);
    EXPECT_EQ(_screen->pages()->depth(), 0);
    // The closed page is deleted later, so detail() reads null only after the deferred deletes are
    // sent.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(_screen->detail());
}

}  // namespace
