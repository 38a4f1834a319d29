// The shop's maximum discount without approval caps what a user gives alone at the counter.
#include "../checkout/checkout_fixture.h"

namespace {

using checkouttest::CheckoutTest;

TEST_F(CheckoutTest, TheShopsApprovalDiscountCapsTheUsersOwnMaximum) {
    open();
    scan("6*6221234567890");  // 150.00
    // 1000 basis points, so the user alone may give up to 10 %.
    _session.user->maxDiscountBps = 1000;
    const struct {
        const char* what;
        std::optional<qint64> shopBps;  // none: unset
        const char* typed;              // percent
        // True when the approval dialog is expected to open.
        bool supervisor;
    } cases[] = {
        {"unset: the user's own 10 %", std::nullopt, "10", false},
        {"the shop's 5 % is lower", 500, "6", true},
        {"within the shop's 5 %", 500, "5", false},
        {"the shop's 20 % does not raise the user's 10 %", 2000, "12", true},
    };
    // The limit is the lower of the user's and the shop's. For example, shop 500 with user 1000
    // gives 5 %, so 6 % needs approval, and shop 2000 still leaves 10 %, so 12 % needs approval.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes the setting, clearing it when unset, so no case inherits the previous
        // case's shop value.
        if (c.shopBps)
            S().settings->set(QStringLiteral("approvalDiscountBps"), *c.shopBps);
        else
            S().settings->set(QStringLiteral("approvalDiscountBps"), mireld::Value());
        auto task = _screen->_invoiceDiscount();
        QWidget* d = uitest::topLevel("invoiceDiscountDialog");
        ASSERT_NE(d, nullptr);
        uitest::child<QLineEdit>(d, "discountField")->setText(QString::fromLatin1(c.typed));
        QTest::mouseClick(uitest::child<QPushButton>(d, "okButton"), Qt::LeftButton);
        // Lets the approval dialog open before it is looked up.
        QApplication::processEvents();
        QWidget* approval = uitest::topLevel("approvalDialog");
        EXPECT_EQ(approval != nullptr, c.supervisor);
        if (approval) QTest::mouseClick(uitest::child<QPushButton>(approval, "cancelButton"), Qt::LeftButton);
        // Closes out this discount before the next case opens its own dialog.
        uitest::answer(task);
    }
}

}  // namespace
