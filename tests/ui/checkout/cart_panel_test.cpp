// The cart panel's actions: removing and voiding lines with their approvals and audit, a price
// for this sale only, the line discount within the user's limit, the invoice discount and its
// supervisor, holding and resuming, clearing, and the customer picker.
#include "checkout_fixture.h"
#include "core/figure_refusal.h"
#include "core/money_limit.h"
#include "ui/checkout/customer_picker.h"

#include <QMenu>
#include <QScrollArea>
#include <QToolButton>

namespace {

using checkouttest::CheckoutTest;
using Lines = QList<QPair<QString, qint64>>;

class CartPanelTest : public CheckoutTest {
  protected:
    QWidget* lineRow(int i) {
        for (QWidget* row : _screen->findChildren<QWidget*>("cartLine"))
            if (row->property("uid") == uid(i)) return row;
        return nullptr;
    }
    QString uid(int i) const { return S().checkout->cart().lines().value(i).uid; }
    // Answers the supervisor's PIN dialog that must be open now.
    void approve(bool ok = true) {
        QWidget* d = uitest::topLevel("approvalDialog");
        ASSERT_NE(d, nullptr);
        if (!ok) {
            QTest::mouseClick(uitest::child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
            return;
        }
        uitest::typeText(d, "4321");
        QTest::keyClick(d, Qt::Key_Return);
    }
    bool approvalOpen() { return uitest::topLevel("approvalDialog") != nullptr; }
    void noRight(const QString& perm) { _session.user->perms.removeAll(perm); }
    QStringList audits(const QString& action) {
        QStringList out;
        for (const QString& a : _session.audits)
            if (a.startsWith(action + ": ")) out.append(a);
        return out;
    }
};

TEST_F(CartPanelTest, RemovingALineAsksForVoidLineAndIsAudited) {
    open();
    scan("6221234567890");
    scan("6220000000017");
    noRight("voidLine");
    // A right-click on the row.
    QTest::mouseClick(lineRow(0), Qt::RightButton, {}, QPoint(5, 5));
    ASSERT_TRUE(approvalOpen());
    approve(false);
    QApplication::processEvents();
    EXPECT_EQ(lines().size(), 2);
    EXPECT_TRUE(audits("line_void").isEmpty());

    QTest::mouseClick(lineRow(0), Qt::RightButton, {}, QPoint(5, 5));
    approve();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines().size() == 1; }, 60000));
    EXPECT_EQ(audits("line_void"), QStringList{u"line_void: لبن جهينة لتر 1"_qs});

    // With the right, at once.
    _session.user->perms.append("voidLine");
    QTest::mouseClick(lineRow(0), Qt::RightButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_FALSE(approvalOpen());
}

TEST_F(CartPanelTest, QuantityToZeroIsAVoidWithItsTrace) {
    open();
    scan("2*6221234567890");
    noRight("voidLine");
    QTest::mouseClick(lineRow(0)->findChild<QPushButton*>("lineMinus"), Qt::LeftButton);
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}}));  // two to one: no approval
    EXPECT_FALSE(approvalOpen());
    QTest::mouseClick(lineRow(0)->findChild<QPushButton*>("lineMinus"), Qt::LeftButton);
    ASSERT_TRUE(approvalOpen());
    approve();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lines().isEmpty(); }, 60000));
    EXPECT_EQ(audits("line_void"), QStringList{u"line_void: لبن جهينة لتر 1"_qs});

    // Typing 0 as the quantity is the same void.
    _session.user->perms.append("voidLine");
    scan("6220000000017");
    auto task = _screen->_askLineQty(uid(0));
    QWidget* prompt = uitest::topLevel("promptDialog");
    ASSERT_NE(prompt, nullptr);
    auto* f = uitest::child<QLineEdit>(prompt, "promptField");
    f->setText("0");
    QTest::keyClick(f, Qt::Key_Return);
    uitest::answer(task);
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(audits("line_void").size(), 2);
}

// The line a scan adds or changes is in view once the cart is drawn, however long the cart:
// the newest at the bottom, and an earlier line scanned again where it stands.
TEST_F(CartPanelTest, TheLineJustAddedOrChangedIsInView) {
    open();
    _screen->resize(1280, 400);  // a short cart: three lines fill it
    QApplication::processEvents();
    auto inView = [this](int i) {
        QWidget* row = lineRow(i);
        QWidget* viewport = _screen->findChild<QScrollArea*>("cartLines")->viewport();
        if (!row) return false;
        const QRect shown(row->mapTo(viewport, QPoint(0, 0)), row->size());
        return viewport->rect().contains(shown);
    };
    int i = 0;
    for (const char* code : {"6221234567890", "6220000000017", "6220000000024", "6220000000031"}) {
        SCOPED_TRACE(code);
        scan(QString::fromLatin1(code));
        QTRY_VERIFY(inView(i));
        ++i;
    }
    ASSERT_FALSE(inView(0)) << "the cart must be longer than its view";
    scan("6221234567890");  // the first line's quantity goes to 2
    EXPECT_EQ(lines().first(), (QPair<QString, qint64>{"p-milk", 2000}));
    QTRY_VERIFY(inView(0));
}

TEST_F(CartPanelTest, PriceForThisSaleOnlyIsAuditedAndNotMergedInto) {
    open();
    scan("6221234567890");
    auto task = _screen->_editPrice(uid(0));
    QWidget* prompt = uitest::topLevel("promptDialog");
    ASSERT_NE(prompt, nullptr);
    auto* f = uitest::child<QLineEdit>(prompt, "promptField");
    EXPECT_EQ(f->text(), "25.00");
    f->setText("20");
    QTest::keyClick(f, Qt::Key_Return);
    uitest::answer(task);
    EXPECT_EQ(S().checkout->cart().lines()[0].unitPrice, 2000);
    EXPECT_EQ(S().catalog->products().find("p-milk")->price, 2500);
    EXPECT_EQ(audits("price_override"), QStringList{u"price_override: لبن جهينة لتر: 25.00 → 20.00"_qs});
    scan("6221234567890");
    EXPECT_EQ(lines(), (Lines{{"p-milk", 1000}, {"p-milk", 1000}}));
}

TEST_F(CartPanelTest, LineDiscountIsCappedByTheUsersMaximumAndAudited) {
    open();
    scan("4*6221234567890");  // 100.00 gross
    struct Case {
        const char* typed;
        bool supervisor;
        bool approved;
        qint64 discount;
    } cases[] = {
        {"5", false, false, 500},  // 5 % of the gross: within 500 bps
        {"6", true, false, 500},   // 6 %: the supervisor refuses, nothing changes
        {"6", true, true, 600},    // the supervisor approves
        {"0", false, false, 0},    // no discount at all
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto task = _screen->_lineDiscount(uid(0));
        QWidget* prompt = uitest::topLevel("promptDialog");
        ASSERT_NE(prompt, nullptr);
        auto* f = uitest::child<QLineEdit>(prompt, "promptField");
        f->setText(c.typed);
        QTest::keyClick(f, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(approvalOpen(), c.supervisor);
        if (c.supervisor) approve(c.approved);
        uitest::answer(task);
        EXPECT_EQ(S().checkout->cart().lines()[0].discount, c.discount);
    }
    EXPECT_EQ(audits("line_discount"),
              (QStringList{u"line_discount: لبن جهينة لتر: 5.00"_qs, u"line_discount: لبن جهينة لتر: 6.00"_qs,
                           u"line_discount: لبن جهينة لتر: 0.00"_qs}));
}

TEST_F(CartPanelTest, InvoiceDiscountNeedsASupervisorAboveTheLimit) {
    open();
    scan("6*6221234567890");  // 150.00
    struct Case {
        bool percent;
        const char* typed;
        bool supervisor;
        qint64 amount, bps;
    } cases[] = {
        {true, "5", false, 0, 500},    {true, "6", true, 0, 600},
        {false, "10", true, 1000, 0},   // 667 basis points of 150.00
        {false, "7.5", false, 750, 0},  // 500 basis points
        {false, "", false, 0, 0},       // an empty amount removes the discount
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        auto task = _screen->_invoiceDiscount();
        QWidget* d = uitest::topLevel("invoiceDiscountDialog");
        ASSERT_NE(d, nullptr);
        if (!c.percent) QTest::mouseClick(uitest::child<QPushButton>(d, "amountMode"), Qt::LeftButton);
        uitest::child<QLineEdit>(d, "discountField")->setText(c.typed);
        QTest::mouseClick(uitest::child<QPushButton>(d, "okButton"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(approvalOpen(), c.supervisor);
        if (c.supervisor) approve();
        uitest::answer(task);
        EXPECT_EQ(S().checkout->cart().invoiceDiscountAmount(), c.amount);
        EXPECT_EQ(S().checkout->cart().invoiceDiscountPercent(), c.bps);
    }
}

// The invoice discount's percent is read as a rate, with a comma for its point: "12,5" % is
// 12.5 %, never 125 %; a figure that does not read is said and the dialog stays open with it.
TEST_F(CartPanelTest, TheInvoiceDiscountsPercentIsReadAsARate) {
    open();
    scan("6*6221234567890");  // 150.00
    auto task = _screen->_invoiceDiscount();
    QPointer<QWidget> d = uitest::topLevel("invoiceDiscountDialog");
    ASSERT_NE(d, nullptr);
    auto* field = uitest::child<QLineEdit>(d, "discountField");
    field->setText(u"1,2,3"_qs);
    QTest::mouseClick(uitest::child<QPushButton>(d, "okButton"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(d && d->isVisible()) << "a discount that does not read was taken";
    auto* toast = d->findChild<QLabel*>("toast");
    ASSERT_NE(toast, nullptr);
    EXPECT_EQ(toast->text(), core::unreadFigure(u"النسبة %"_qs));
    field->setText(u"12,5"_qs);
    QTest::mouseClick(uitest::child<QPushButton>(d, "okButton"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_TRUE(approvalOpen());  // above the cashier's 5 %
    approve();
    uitest::answer(task);
    EXPECT_EQ(S().checkout->cart().invoiceDiscountPercent(), 1250);
}

TEST_F(CartPanelTest, HoldKeepsTheWholeCartAndResumeParksTheCurrentOne) {
    open();
    S().checkout->cart().setCustomer(*S().catalog->customers().find("c-ali"));
    scan("2*6221234567890");
    S().checkout->cart().setInvoiceDiscountAmount(300);
    _screen->posHold();
    EXPECT_TRUE(S().checkout->cart().isEmpty());
    EXPECT_FALSE(S().checkout->cart().customer().has_value());
    EXPECT_EQ(toastText(), u"اتعلّقت الفاتورة (1)"_qs);

    scan("6220000000017");
    auto task = _screen->_resume();
    QWidget* d = uitest::topLevel("heldDialog");
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->findChildren<QWidget*>("heldRow").first(), Qt::LeftButton);
    uitest::answer(task);
    EXPECT_EQ(lines(), (Lines{{"p-milk", 2000}}));
    EXPECT_EQ(S().checkout->cart().customer()->id, "c-ali");
    EXPECT_EQ(S().checkout->cart().invoiceDiscountAmount(), 300);  // held with the cart
    EXPECT_EQ(S().checkout->held().size(), 1);                         // the rice cart took its place
    EXPECT_EQ(toastText(), u"اتعلّقت الفاتورة (2)"_qs);            // counted when it was parked
    EXPECT_EQ(S().checkout->held().first().lines.first().product.id, "p-rice");

    // Dropping a held cart asks for voidLine.
    noRight("voidLine");
    auto again = _screen->_resume();
    d = uitest::topLevel("heldDialog");
    ASSERT_NE(d, nullptr);
    QTest::mouseClick(d->findChild<QPushButton*>("dropHeld"), Qt::LeftButton);
    approve();
    uitest::answer(again);
    EXPECT_TRUE(S().checkout->held().isEmpty());
    EXPECT_EQ(lines(), (Lines{{"p-milk", 2000}}));

    S().checkout->cart().clear();
    _screen->posResume();
    EXPECT_EQ(toastText(), u"مفيش فواتير معلّقة"_qs);
}

TEST_F(CartPanelTest, ClearingConfirmsApprovesAndAudits) {
    open();
    scan("6221234567890");
    scan("6220000000017");
    noRight("voidLine");
    auto task = _screen->_clear();
    QWidget* confirm = uitest::topLevel("confirmDialog");
    ASSERT_NE(confirm, nullptr);
    QTest::mouseClick(uitest::child<QPushButton>(confirm, "okButton"), Qt::LeftButton);
    QApplication::processEvents();
    approve();
    uitest::answer(task);
    EXPECT_TRUE(S().checkout->cart().isEmpty());
    EXPECT_EQ(audits("cart_clear"), QStringList{u"cart_clear: 2 صنف"_qs});
}

TEST_F(CartPanelTest, CustomerPickerChoosesWalkInOrNew) {
    open();
    auto pick = [&](auto act) {
        auto task = _screen->_pickCustomer();
        QWidget* d = uitest::topLevel("customerPicker");
        EXPECT_NE(d, nullptr);
        if (d) act(d);
        uitest::answer(task);
    };
    pick([&](QWidget* d) {
        uitest::typeText(uitest::child<QLineEdit>(d, "customerSearch"), "0100");
        auto rows = d->findChildren<QWidget*>("customerRow");
        ASSERT_EQ(rows.size(), 1);
        QTest::mouseClick(rows.first(), Qt::LeftButton);
    });
    EXPECT_EQ(S().checkout->cart().customer()->id, "c-ali");
    EXPECT_TRUE(_screen->findChild<QPushButton*>("customerButton")->text().contains(u"علي حسن"_qs));

    pick([&](QWidget* d) {
        QTest::mouseClick(uitest::child<QPushButton>(d, "walkInButton"), Qt::LeftButton);
    });
    EXPECT_FALSE(S().checkout->cart().customer().has_value());
    EXPECT_TRUE(_screen->findChild<QPushButton*>("customerButton")->text().contains(u"العميل (اختياري)"_qs));

    pick([&](QWidget* d) {
        uitest::typeText(uitest::child<QLineEdit>(d, "customerSearch"), "zz");
        EXPECT_TRUE(d->findChildren<QWidget*>("customerRow").isEmpty());
        QTest::keyClick(d, Qt::Key_Escape);
    });
    EXPECT_FALSE(S().checkout->cart().customer().has_value());  // dismissed: unchanged

    _editor->made = data::Customer{.id = "c-new", .name = "جديد"};
    pick([&](QWidget* d) {
        QTest::mouseClick(uitest::child<QPushButton>(d, "newCustomerButton"), Qt::LeftButton);
    });
    EXPECT_EQ(S().checkout->cart().customer()->id, "c-new");
}

TEST_F(CartPanelTest, CatalogueTapAndRightClickAndLayouts) {
    open(1280);
    EXPECT_FALSE(_screen->narrow());
    QApplication::processEvents();
    auto tiles = _screen->findChildren<QWidget*>("productTile");
    ASSERT_FALSE(tiles.isEmpty());
    QWidget* milk = nullptr;
    for (QWidget* t : tiles)
        if (t->property("productId") == "p-milk") milk = t;
    ASSERT_NE(milk, nullptr);
    QTest::mouseClick(milk, Qt::LeftButton);
    QTest::mouseClick(milk, Qt::LeftButton);
    QTest::mouseClick(milk, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(lines(), (Lines{{"p-milk", 3000}}));
    // The similar row follows the last tap.
    milk = nullptr;
    for (QWidget* t : _screen->findChildren<QWidget*>("productTile"))
        if (t->property("productId") == "p-milk") milk = t;
    ASSERT_NE(milk, nullptr);
    QTest::mouseClick(milk, Qt::RightButton);
    EXPECT_EQ(lines(), (Lines{{"p-milk", 2000}}));

    // A zero-price product is refused and still becomes the source of the similar row.
    for (QWidget* t : _screen->findChildren<QWidget*>("productTile"))
        if (t->property("productId") == "p-bag") QTest::mouseClick(t, Qt::LeftButton);
    EXPECT_EQ(toastText(), u"الصنف ده سعره صفر — عدّل السعر من الأصناف"_qs);

    // Narrow: the catalogue button instead of the panel.
    _screen->resize(999, 800);
    QApplication::processEvents();
    EXPECT_TRUE(_screen->narrow());
    EXPECT_TRUE(_screen->findChild<QPushButton*>("catalogButton")->isVisible());
    _screen->resize(1000, 800);
    QApplication::processEvents();
    EXPECT_FALSE(_screen->narrow());
}

}  // namespace

namespace {

// F5's catalogue is a page titled for the products, with its way back to the sale; a tile
// tapped there goes into the cart.
TEST_F(CheckoutTest, TheFullPageCatalogueHasItsTitleAndAWayBack) {
    open();
    _screen->posOpenCatalog();
    QWidget* sheet = nullptr;
    QTRY_VERIFY((sheet = uitest::topLevel("catalogSheet")) != nullptr);
    EXPECT_EQ(uitest::child<QLabel>(sheet, "pageTitle")->text(), u"الأصناف"_qs);
    for (QWidget* t : sheet->findChildren<QWidget*>("productTile"))
        if (t->property("productId") == "p-rice") QTest::mouseClick(t, Qt::LeftButton);
    QTRY_COMPARE(lines(), (QList<QPair<QString, qint64>>{{"p-rice", 1000}}));
    QTest::mouseClick(uitest::child<QToolButton>(sheet, "pageBack"), Qt::LeftButton);
    QTRY_VERIFY(uitest::topLevel("catalogSheet") == nullptr);
    EXPECT_TRUE(_screen->isVisible());
}

// The total is drawn in the palette's own colour, and follows a change of palette at once.
TEST_F(CheckoutTest, TheCartTotalFollowsThePalette) {
    open();
    scan("6220000000017");
    auto totalSheet = [this] { return _screen->findChild<QLabel*>("cartTotal")->styleSheet(); };
    EXPECT_TRUE(totalSheet().contains(ui::TovraTheme::primaryOf("green").name())) << totalSheet().toStdString();
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build("purple", false));
    QApplication::processEvents();
    const QString purple = totalSheet();
    ui::TovraTheme::apply(*qApp, ui::TovraTheme::build("green", false));
    EXPECT_TRUE(purple.contains(ui::TovraTheme::primaryOf("purple").name())) << purple.toStdString();
    EXPECT_FALSE(purple.contains(ui::TovraTheme::primaryOf("green").name()));
}

// A theme role in a screen's sheet becomes the theme's colour; other braces stay as written.
TEST(Themed, RolesBecomeTheThemesColours) {
    EXPECT_EQ(ui::themed("color: {muted};"), "color: " + ui::colors::kGrey.name() + ";");
    EXPECT_EQ(ui::themed("QFrame { border: 1px solid {line}; }"),
              "QFrame { border: 1px solid " + ui::TovraTheme::current().line.name() + "; }");
    EXPECT_EQ(ui::themed("color: {unknown};"), "color: {unknown};");
}

// A cart past the money limit says so where its total stands and cannot be paid: no figure of
// it is shown, the pay key is off, and F12 says why and asks for no payment.
TEST_F(CartPanelTest, ACartPastTheMoneyLimitSaysSoAndCannotBePaid) {
    S().catalog->saveProduct(uitest::product("p-top", "ثلاجة", core::kMaxAmount, "6220000000123"));
    open();
    const auto shown = [this](const char* name) -> QWidget* {
        for (QWidget* w : _screen->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    };
    const QString above = u"المبلغ أكبر من المسموح (10,000,000.00)"_qs;
    scan("10*6220000000123");
    ASSERT_EQ(lines(), (Lines{{"p-top", 10000}}));
    auto* said = static_cast<QLabel*>(shown("cartAboveLimit"));
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(), above);
    EXPECT_EQ(shown("cartTotal"), nullptr);
    EXPECT_FALSE(static_cast<QPushButton*>(shown("payButton"))->isEnabled());
    auto task = _screen->_pay();
    uitest::answer(task);
    bool error = false;
    EXPECT_EQ(toastText(&error), above);
    EXPECT_TRUE(error);
    EXPECT_EQ(uitest::topLevel("paymentDialog"), nullptr);
    EXPECT_TRUE(sales().isEmpty());

    // One piece is the limit itself: its total shows, and it may be paid.
    S().checkout->cart().setQty(uid(0), 1000);
    QApplication::processEvents();
    EXPECT_EQ(shown("cartAboveLimit"), nullptr);
    auto* total = static_cast<QLabel*>(shown("cartTotal"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), "10,000,000.00");
    EXPECT_TRUE(static_cast<QPushButton*>(shown("payButton"))->isEnabled());
}

// A product whose cost or tax rate was stored out of range (by an older build) scans as any other:
// nothing throws, a cost past the limit spoils only the cost and the cart is paid, and tax on top
// past the limit is said where the total stands, as for any cart past it.
TEST_F(CartPanelTest, AFigureStoredOutOfRangeIsScannedWithoutThrowingAndSpoilsOnlyItself) {
    S().settings->setMany({{"pricesIncludeTax", false}});
    data::Product dear = uitest::product("p-dear", "مستورد", 3500, "6220000000130");
    dear.cost = 1'000'000'000'000'000;
    data::Product taxed = uitest::product("p-taxed", "مضروب", 3500, "6220000000147");
    taxed.taxRateBps = 1'000'000'000'000'000;
    S().catalog->saveProduct(dear);
    S().catalog->saveProduct(taxed);
    open();
    const auto shown = [this](const char* name) -> QWidget* {
        for (QWidget* w : _screen->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    };
    scan("6220000000130");
    ASSERT_EQ(lines(), (Lines{{"p-dear", 1000}}));
    EXPECT_EQ(shown("cartAboveLimit"), nullptr);
    auto* total = static_cast<QLabel*>(shown("cartTotal"));
    ASSERT_NE(total, nullptr);
    EXPECT_EQ(total->text(), "35.00");
    EXPECT_TRUE(static_cast<QPushButton*>(shown("payButton"))->isEnabled());

    scan("6220000000147");
    ASSERT_EQ(lines(), (Lines{{"p-dear", 1000}, {"p-taxed", 1000}}));
    auto* said = static_cast<QLabel*>(shown("cartAboveLimit"));
    ASSERT_NE(said, nullptr);
    EXPECT_EQ(said->text(), core::aboveMoneyLimit());
    EXPECT_FALSE(static_cast<QPushButton*>(shown("payButton"))->isEnabled());
}

}  // namespace
