// A discount beyond the limit of the one at the till, approved in the PIN dialog over the real
// users service: only the owner or one whose own limit covers it may approve it, never the
// asker's own PIN; the discount is given only once such a PIN was typed.
#include "../window_keys.h"
#include "checkout_fixture.h"
#include "ui/checkout/cashier.h"

namespace {

using checkouttest::FakeEditor;
using checkouttest::FakePrinting;
using checkouttest::FakeShifts;

class DiscountApprovalTest : public uitest::ShopComposition<ui::AuthSession> {
  protected:
    void SetUp() override {
        ShopComposition::SetUp();
        S().catalog->saveProduct(uitest::product("p-oil", "زيت كريستال", 14000, "6221234567890"));
        _owner = auth().saveUser(auth().newUser("المالك", "owner"), "9999", {});
        _cashier = user("سارة", "cashier", "1234", 500);
        _narrow = user("منى", "manager", "5555", 500);
        _wide = user("كريم", "manager", "6666", 2000);
    }
    void TearDown() override {
        delete _screen;
        ShopComposition::TearDown();
    }
    data::AppUser user(const QString& name, const QString& role, const QString& pin, qint64 limit) {
        data::AppUser u = auth().newUser(name, role);
        u.perms.append("discount");
        u.maxDiscountBps = limit;
        return auth().saveUser(u, pin, _owner.id);
    }
    void openAs(const data::AppUser& u, const QString& pin) {
        ASSERT_TRUE(auth().login(u.id, pin).user);
        delete _screen;
        ui::CheckoutLinks links{std::make_shared<FakePrinting>(), std::make_shared<FakeShifts>(),
                                std::make_shared<FakeEditor>()};
        _screen = new ui::PosScreen(*_shop, links);
        _screen->resize(1280, 800);
        _screen->show();
        S().checkout->cart().clear();
        S().checkout->add(*S().catalog->products().find("p-oil"), 1000);  // 140.00
        QApplication::processEvents();
    }
    QWidget* approval() { return uitest::topLevel("approvalDialog"); }
    // Types each PIN into the approval dialog in turn; the dialog's error after each (empty once
    // the dialog closed), then the dialog is cancelled when still open.
    QStringList typePins(const QStringList& pins) {
        QStringList errors;
        for (const QString& pin : pins) {
            QWidget* d = approval();
            if (!d) break;
            uitest::typeText(d, pin);
            QTest::keyClick(d, Qt::Key_Return);
            QApplication::processEvents();
            auto* e = approval() ? uitest::child<QLabel>(approval(), "approvalError") : nullptr;
            errors.append(e && e->isVisible() ? e->text() : QString());
        }
        if (QWidget* d = approval())
            QTest::mouseClick(uitest::child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
        return errors;
    }

    data::AppUser _owner, _cashier, _narrow, _wide;
    ui::PosScreen* _screen = nullptr;
};

TEST_F(DiscountApprovalTest, OnlyTheOwnerOrACoveringLimitApprovesAndTheAskersOwnPinNever) {
    const QString another = "الموافقة لازم تكون من مستخدم تاني";
    const QString wrong = "الرقم السري غلط أو مفيش صلاحية";
    const struct {
        const char* name;
        const data::AppUser* atTill;
        const char* pinAtTill;
        bool line;           // the line's discount (amount), else the invoice's (percent)
        const char* typed;   // percent of the invoice, or the line's amount
        QStringList pins;    // typed in the approval dialog, in turn
        QStringList errors;  // shown after each
        qint64 given;        // basis points of the invoice, or the line's piasters
    } cases[] = {
        {"the cashier's own PIN for 50 %", &_cashier, "1234", false, "50", {"1234"}, {another}, 0},
        {"10 % on 140.00, a manager limited to 5 %, then one up to 20 %",
         &_cashier,
         "1234",
         false,
         "10",
         {"5555", "6666"},
         {wrong, ""},
         1000},
        {"the manager limited to 5 %, own PIN, then the owner's",
         &_narrow,
         "5555",
         false,
         "10",
         {"5555", "9999"},
         {another, ""},
         1000},
        {"a line's 14.00 with the cashier's own PIN", &_cashier, "1234", true, "14", {"1234"}, {another}, 0},
        {"a line's 14.00 with the owner's PIN", &_cashier, "1234", true, "14", {"9999"}, {""}, 1400},
        {"the owner above the owner's own 5 %, own PIN", &_owner, "9999", false, "50", {"9999"}, {""}, 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openAs(*c.atTill, QString::fromLatin1(c.pinAtTill));
        QCoro::Task<> task = c.line ? _screen->_lineDiscount(S().checkout->cart().lines().first().uid)
                                    : _screen->_invoiceDiscount();
        if (c.line) {
            QWidget* prompt = uitest::topLevel("promptDialog");
            ASSERT_NE(prompt, nullptr);
            auto* f = uitest::child<QLineEdit>(prompt, "promptField");
            f->setText(QString::fromLatin1(c.typed));
            QTest::keyClick(f, Qt::Key_Return);
        } else {
            QWidget* d = uitest::topLevel("invoiceDiscountDialog");
            ASSERT_NE(d, nullptr);
            uitest::child<QLineEdit>(d, "discountField")->setText(QString::fromLatin1(c.typed));
            QTest::mouseClick(uitest::child<QPushButton>(d, "okButton"), Qt::LeftButton);
        }
        QApplication::processEvents();
        ASSERT_NE(approval(), nullptr);
        EXPECT_EQ(typePins(c.pins), c.errors);
        uitest::answer(task);
        if (c.line)
            EXPECT_EQ(S().checkout->cart().lines().first().discount, c.given);
        else
            EXPECT_EQ(S().checkout->cart().invoiceDiscountPercent(), c.given);
    }
}

// A discount the cashier gave within their own 10 % does not hold when its line is brought down
// at the counter: each way of lowering it asks again, a manager whose 10 % no longer covers it
// is refused, and only then the owner's PIN lets the change through; cancelled, the line stays.
TEST_F(DiscountApprovalTest, LoweringALineUnderItsDiscountAsksAgain) {
    S().catalog->saveProduct(uitest::product("p-rice", "رز الضحى", 3500, "6220000000017"));
    const data::AppUser tenPercent = user("هالة", "cashier", "2468", 1000);
    user("سامي", "manager", "1357", 1000);
    const QString wrong = "الرقم السري غلط أو مفيش صلاحية";
    const auto rowOf = [this](const QString& uid) -> QWidget* {
        for (QWidget* r : _screen->findChildren<QWidget*>("cartLine"))
            if (r->property("uid") == uid && r->isVisible()) return r;
        return nullptr;
    };
    const auto riceTile = [this]() -> QWidget* {
        for (QWidget* t : _screen->findChildren<QWidget*>("productTile"))
            if (t->property("productId") == "p-rice" && t->isVisible()) return t;
        return nullptr;
    };
    const struct {
        const char* name;
        std::function<void(const QString& uid)> lower;
        qint64 lowered;  // the line's quantity once the change is approved
    } doors[] = {
        {"the quantity key, one piece typed",
         [&](const QString& uid) {
             QTest::mouseClick(uitest::child<QPushButton>(rowOf(uid), "lineQty"), Qt::LeftButton);
             QApplication::processEvents();
             ASSERT_NE(uitest::topLevel("promptDialog"), nullptr);
             uitest::WindowKeys().type("1\r", uitest::WindowKeys::kPerson);
         },
         1000},
        {"the minus key",
         [&](const QString& uid) {
             QTest::mouseClick(uitest::child<QPushButton>(rowOf(uid), "lineMinus"), Qt::LeftButton);
         },
         9000},
        {"the tile's take-back key",
         [&](const QString&) {
             ASSERT_TRUE(QTest::qWaitFor([&] { return riceTile() != nullptr; }));
             QTest::mouseClick(riceTile(), Qt::RightButton);
         },
         9000},
    };
    const struct {
        const char* name;
        QStringList pins;    // typed in the approval dialog, in turn; cancelled when still open
        QStringList errors;  // shown after each
        bool changed;
    } answers[] = {
        {"cancelled", {}, {}, false},
        {"a manager limited to 10 %, then the owner", {"1357", "9999"}, {wrong, ""}, true},
    };
    for (const auto& door : doors) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(door.name) + ", " + a.name);
            openAs(tenPercent, "2468");
            S().checkout->cart().clear();
            S().checkout->add(*S().catalog->products().find("p-rice"), 10000);  // 350.00
            const QString uid = S().checkout->cart().lines().first().uid;
            ASSERT_EQ(S().checkout->discountLine(ui::cashierOf(session()), uid, 3500).kind,
                      services::EditResult::Done);  // 10 %, the cashier's own
            QApplication::processEvents();
            door.lower(uid);
            QApplication::processEvents();
            ASSERT_NE(approval(), nullptr);
            QStringList errors;
            uitest::WindowKeys keys;
            for (const QString& pin : a.pins) {
                if (!approval()) break;
                keys.type(pin + "\r", uitest::WindowKeys::kPerson);
                auto* e = approval() ? uitest::child<QLabel>(approval(), "approvalError") : nullptr;
                errors.append(e && e->isVisible() ? e->text() : QString());
            }
            if (QWidget* d = approval())
                QTest::mouseClick(uitest::child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(errors, a.errors);
            ASSERT_EQ(S().checkout->cart().lines().size(), 1);
            EXPECT_EQ(S().checkout->cart().lines().first().qty, a.changed ? door.lowered : 10000);
            EXPECT_EQ(S().checkout->cart().lines().first().discount, 3500);
        }
    }
}

// An approval covers the discount its approver was shown: 150.00 off ten pieces at 100.00 (15 %),
// typed by a cashier of 10 % and approved by the owner's PIN, does not cover the pieces brought to
// one by the quantity key: the owner is asked again for the 100 % it would be; cancelled, the ten
// pieces stay.
TEST_F(DiscountApprovalTest, AnApprovedDiscountIsAskedAgainWhenTheCartFallsUnderIt) {
    S().catalog->saveProduct(uitest::product("p-tin", "علبة تونة", 10000, "6220000000024"));
    const data::AppUser tenPercent = user("هالة", "cashier", "2468", 1000);
    const struct {
        const char* name;
        QStringList pins;  // typed when asked again; cancelled when still open
        qint64 qty;
    } answers[] = {
        {"cancelled", {}, 10000},
        {"the owner", {"9999"}, 1000},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        openAs(tenPercent, "2468");
        S().checkout->cart().clear();
        S().checkout->add(*S().catalog->products().find("p-tin"), 10000);  // 1,000.00
        QApplication::processEvents();
        uitest::WindowKeys keys;
        QCoro::Task<> given = _screen->_invoiceDiscount();
        QWidget* d = uitest::topLevel("invoiceDiscountDialog");
        ASSERT_NE(d, nullptr);
        QTest::mouseClick(uitest::child<QPushButton>(d, "amountMode"), Qt::LeftButton);
        keys.type("150\r", uitest::WindowKeys::kPerson);
        ASSERT_NE(approval(), nullptr);
        EXPECT_EQ(uitest::child<QLabel>(approval(), "approvalReason")->text(), "خصم 150.00 على الفاتورة");
        keys.type("9999\r", uitest::WindowKeys::kPerson);
        uitest::answer(given);
        ASSERT_EQ(S().checkout->cart().invoiceDiscountAmount(), 15000);

        QWidget* row = _screen->findChild<QWidget*>("cartLine");
        ASSERT_NE(row, nullptr);
        QTest::mouseClick(uitest::child<QPushButton>(row, "lineQty"), Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_NE(uitest::topLevel("promptDialog"), nullptr);
        keys.type("1\r", uitest::WindowKeys::kPerson);
        QApplication::processEvents();
        ASSERT_NE(approval(), nullptr);
        EXPECT_EQ(uitest::child<QLabel>(approval(), "approvalReason")->text(), "خصم 100% على الفاتورة");
        for (const QString& pin : a.pins) keys.type(pin + "\r", uitest::WindowKeys::kPerson);
        if (QWidget* open = approval())
            QTest::mouseClick(uitest::child<QPushButton>(open, "cancelButton"), Qt::LeftButton);
        QApplication::processEvents();
        EXPECT_EQ(S().checkout->cart().lines().first().qty, a.qty);
        EXPECT_EQ(S().checkout->cart().invoiceDiscountAmount(), 15000);
    }
}

// A PIN approves what its dialog named. A cashier of 10 % without the void or the price right
// takes out the 10.00 line under 76.00 off a 190.00 invoice (40 %, the owner's approval), or sets
// 15.00 a piece under 150.00 off ten tins at 100.00 (15 %, the owner's): the owner's PIN typed for
// the void or the price, whose dialog named that action, does not cover the share it lifts. The
// owner is asked again in a dialog that names the new share; cancelled, the cart stays.
TEST_F(DiscountApprovalTest, AVoidsOrAPricesPinLeavesTheShareItLiftsToBeAskedAgain) {
    S().catalog->saveProduct(uitest::product("p-tin", "علبة تونة", 10000, "6220000000024"));
    S().catalog->saveProduct(uitest::product("p-salt", "ملح", 1000, "6220000000031"));
    const data::AppUser tenPercent = user("هالة", "cashier", "2468", 1000);
    services::Cashier withOwner;  // the cashier at the till, the owner approving the discount
    const auto rowOf = [this](const QString& uid) -> QWidget* {
        for (QWidget* r : _screen->findChildren<QWidget*>("cartLine"))
            if (r->property("uid") == uid && r->isVisible()) return r;
        return nullptr;
    };
    uitest::WindowKeys keys;
    const struct {
        const char* name;
        std::function<void()> give;  // the cart and its discount, approved by the owner
        QString actionReason;        // what the action's own dialog names
        std::function<void()> act;   // the action, its PIN and its figure typed
        QString shareReason;         // what the dialog asked again names
        std::function<bool()> changed;
    } doors[] = {
        {"the void of the 10.00 line",
         [&] {
             S().checkout->add(*S().catalog->products().find("p-tin"), 1000);
             S().checkout->add(*S().catalog->products().find("p-salt"), 9000);
             ASSERT_EQ(S().checkout->discountInvoice(withOwner, false, 7600).kind,
                       services::EditResult::Done);
         },
         "ملح",
         [&] {
             QTest::mouseClick(rowOf(S().checkout->cart().lines()[1].uid), Qt::RightButton);
             QApplication::processEvents();
         },
         "خصم 76% على الفاتورة", [&] { return S().checkout->cart().lines().size() == 1; }},
        {"the price of the tins",
         [&] {
             S().checkout->add(*S().catalog->products().find("p-tin"), 10000);
             ASSERT_EQ(
                 S().checkout->discountLine(withOwner, S().checkout->cart().lines().first().uid, 15000).kind,
                 services::EditResult::Done);
         },
         "تعديل سعر علبة تونة",
         [&] {
             QWidget* row = rowOf(S().checkout->cart().lines().first().uid);
             auto* menu = uitest::child<QPushButton>(row, "lineMenu")->menu();
             menu->actions().first()->trigger();
             QApplication::processEvents();
         },
         "خصم 100% على علبة تونة", [&] { return S().checkout->cart().lines().first().unitPrice == 1500; }},
    };
    const struct {
        const char* name;
        QStringList pins;  // typed when asked again; cancelled when still open
        bool changed;
    } answers[] = {
        {"cancelled", {}, false},
        {"the owner again", {"9999"}, true},
    };
    for (const auto& door : doors) {
        for (const auto& a : answers) {
            SCOPED_TRACE(std::string(door.name) + ", " + a.name);
            openAs(tenPercent, "2468");
            S().checkout->cart().clear();
            withOwner = ui::cashierOf(session());
            withOwner.discountApprover = _owner;
            door.give();
            const services::CartTotals before = S().checkout->totals();
            QApplication::processEvents();
            door.act();
            ASSERT_NE(approval(), nullptr);
            EXPECT_EQ(uitest::child<QLabel>(approval(), "approvalReason")->text(), door.actionReason);
            keys.type("9999\r", uitest::WindowKeys::kPerson);
            if (QWidget* prompt = uitest::topLevel("promptDialog")) {
                (void)prompt;
                keys.type("15\r", uitest::WindowKeys::kPerson);
            }
            QApplication::processEvents();
            // Asked again, for the share the change makes.
            ASSERT_NE(approval(), nullptr);
            EXPECT_EQ(uitest::child<QLabel>(approval(), "approvalReason")->text(), door.shareReason);
            EXPECT_EQ(S().checkout->totals(), before);
            for (const QString& pin : a.pins) keys.type(pin + "\r", uitest::WindowKeys::kPerson);
            if (QWidget* d = approval())
                QTest::mouseClick(uitest::child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
            QApplication::processEvents();
            EXPECT_EQ(door.changed(), a.changed);
            if (!a.changed) {
                EXPECT_EQ(S().checkout->totals(), before);
                continue;
            }
            const services::CartLine first = S().checkout->cart().lines().first();
            const std::optional<services::DiscountApproval> recorded =
                first.discount > 0 ? first.discountApproval : S().checkout->cart().invoiceApproval();
            ASSERT_TRUE(recorded.has_value());
            EXPECT_EQ(recorded->by.id, _owner.id);
            EXPECT_EQ(recorded->shareBps, first.discount > 0 ? 10000 : 7600);
        }
    }
}

// A discount is approved as it was typed: a cashier without the discount right types the line's
// figure first, and the approval asked then names it. A manager whose own 5 % falls short of
// 14.00 off 140.00 is refused; the owner approves that 14.00, and no more.
TEST_F(DiscountApprovalTest, ALineDiscountIsApprovedForTheFigureTyped) {
    const data::AppUser noRight = auth().saveUser(auth().newUser("نادر", "cashier"), "3579", _owner.id);
    openAs(noRight, "3579");  // 140.00 of oil
    const QString uid = S().checkout->cart().lines().first().uid;
    uitest::WindowKeys keys;
    QCoro::Task<> given = _screen->_lineDiscount(uid);
    EXPECT_EQ(approval(), nullptr);
    ASSERT_NE(uitest::topLevel("promptDialog"), nullptr);
    keys.type("14\r", uitest::WindowKeys::kPerson);
    QApplication::processEvents();
    ASSERT_NE(approval(), nullptr);
    EXPECT_EQ(uitest::child<QLabel>(approval(), "approvalReason")->text(), "خصم 14.00 على زيت كريستال");
    QStringList errors;
    for (const QString pin : {"5555", "9999"}) {
        keys.type(pin + "\r", uitest::WindowKeys::kPerson);
        auto* e = approval() ? uitest::child<QLabel>(approval(), "approvalError") : nullptr;
        errors.append(e && e->isVisible() ? e->text() : QString());
    }
    uitest::answer(given);
    EXPECT_EQ(errors, QStringList({"الرقم السري غلط أو مفيش صلاحية", ""}));
    const services::CartLine line = S().checkout->cart().lines().first();
    EXPECT_EQ(line.discount, 1400);
    ASSERT_TRUE(line.discountApproval.has_value());
    EXPECT_EQ(line.discountApproval->by.id, _owner.id);
    EXPECT_EQ(line.discountApproval->shareBps, 1000);
}

// The pay key judges every discount of the cart as it is paid: 10 % off the invoice, given by a
// cashier of 10 % and held, is resumed and paid by one of 5 %. The supervisor's PIN is asked
// before the payment; cancelled, no payment is asked for.
TEST_F(DiscountApprovalTest, PayingADiscountBeyondTheCashiersShareAsksFirst) {
    const data::AppUser tenPercent = user("هالة", "cashier", "2468", 1000);
    const struct {
        const char* name;
        QStringList pins;
        bool paymentAsked;
    } answers[] = {
        {"cancelled", {}, false},
        {"the owner", {"9999"}, true},
    };
    for (const auto& a : answers) {
        SCOPED_TRACE(a.name);
        openAs(tenPercent, "2468");  // 140.00 of oil
        ASSERT_EQ(S().checkout->discountInvoice(ui::cashierOf(session()), true, 1000).kind,
                  services::EditResult::Done);
        ASSERT_TRUE(S().checkout->hold());
        openAs(_cashier, "1234");  // 5 %
        S().checkout->cart().clear();
        ASSERT_TRUE(S().checkout->resume(S().checkout->held().last().seq));
        QApplication::processEvents();
        QPushButton* pay = nullptr;
        for (auto* b : _screen->findChildren<QPushButton*>("payButton"))
            if (b->isVisible()) pay = b;
        ASSERT_NE(pay, nullptr);
        QTest::mouseClick(pay, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_NE(approval(), nullptr);
        uitest::WindowKeys keys;
        for (const QString& pin : a.pins) keys.type(pin + "\r", uitest::WindowKeys::kPerson);
        if (QWidget* d = approval())
            QTest::mouseClick(uitest::child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
        QApplication::processEvents();
        auto* payment = static_cast<QDialog*>(uitest::topLevel("paymentDialog"));
        EXPECT_EQ(payment != nullptr, a.paymentAsked);
        if (payment) payment->reject();
        QApplication::processEvents();
        EXPECT_FALSE(_screen->paying());
        EXPECT_EQ(S().checkout->cart().invoiceDiscountPercent(), 1000);
        EXPECT_EQ(S().checkout->cart().invoiceApproval().has_value(), a.paymentAsked);
        S().checkout->cart().clear();
    }
}

}  // namespace
