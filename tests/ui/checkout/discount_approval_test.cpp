// A discount beyond the limit of the one at the till, approved in the PIN dialog over the real
// users service: only the owner or one whose own limit covers it may approve it, never the
// asker's own PIN; the discount is given only once such a PIN was typed.
#include "checkout_fixture.h"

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
        _screen = new ui::PosScreen(*_shop, links, [] { return qint64(0); });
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

}  // namespace
