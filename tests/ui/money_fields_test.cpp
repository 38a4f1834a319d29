// The money fields of the back office hold the money limit as the counter's do: a barcode's
// digits typed into a payment, an expense or a credit limit (6,221,000,000,011.00 read as money)
// are said in the dialog, which stays open with everything typed; the limit itself is taken.
#include "core/figure_refusal.h"
#include "customers/customers_fixture.h"
#include "ui/customers/customer_detail.h"
#include "ui/customers/customer_editor.h"
#include "ui/expenses/expenses_screen.h"
#include "ui/purchases/supplier_dialogs.h"

#include <QPointer>
#include <functional>
#include <memory>

namespace {

// Adds nothing to CustomersTest, so each test here uses that fixture's catalogue, dialog lookup
// and toast helpers.
class MoneyFieldsTest : public customerstest::CustomersTest {};

// Holds a dialog's task; the call waits for its answer and says whether it answered something.
template <typename T>
std::function<bool()> answered(QCoro::Task<std::optional<T>> task) {
    // A std::function needs a copyable callable and a QCoro::Task can only be moved, so the task
    // lives behind a shared pointer and every copy of the returned function waits on the same
    // task.
    auto held = std::make_shared<QCoro::Task<std::optional<T>>>(std::move(task));
    // False when the dialog ends with an empty optional, that is, when it gave no answer.
    return [held] { return uitest::answer(*held).has_value(); };
}

TEST_F(MoneyFieldsTest, OutsideTheCounterAmountsPastTheLimitAreSaidAndTheLimitIsTaken) {
    QWidget context;
    context.show();
    struct Case {
        const char* dialog;
        const char* field;
        // Opens the dialog only when called inside the loop, so each case's dialog is shown after
        // the previous case's has closed.
        std::function<std::function<bool()>()> open;
    };
    const Case cases[] = {
        {"customerPaymentDialog", "paymentAmount", [&] { return answered(ui::askCustomerPayment(&context, 0)); }},
        {"supplierPayment", "paymentAmount", [&] { return answered(ui::askSupplierPayment(&context, 0)); }},
        {"newExpenseDialog", "expenseAmount", [&] { return answered(ui::askNewExpense(&context)); }},
        {"customerEditor", "customerLimit",
         [&] { return answered(ui::editCustomer(&context, catalog(), std::nullopt)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        // The dialog is started before the event loop runs, so it is not yet on screen here.
        const std::function<bool()> answer = c.open();
        // Lets the task run far enough to show its dialog, so the lookup by object name below can
        // find it.
        QApplication::processEvents();
        // A QPointer turns null if the dialog is deleted once it answers, so the later checks of d
        // && d->isVisible() read false rather than a freed widget.
        QPointer<QDialog> d = dialog(QString::fromLatin1(c.dialog));
        ASSERT_TRUE(d);
        // Only the customer editor has a name field; filling it keeps a missing name from being
        // the refusal this test sees.
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("customerName")))
            name->setText(QStringLiteral("عميل جديد"));
        auto* field = d->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        auto* ok = d->findChild<QPushButton*>(QStringLiteral("okButton"));
        // Thirteen digits, which read as money are 6,221,000,000,011.00, far above the limit.
        field->setText(QStringLiteral("6221000000011"));
        ok->click();
        QApplication::processEvents();
        const bool stayed = d && d->isVisible();
        EXPECT_TRUE(stayed) << "the barcode's digits were taken as an amount";
        // When the dialog wrongly closed, its task is still awaited so the next case starts with
        // no dialog left over.
        if (!stayed) {
            answer();
            continue;
        }
        EXPECT_EQ(toastText(d), i18n::trf(QStringLiteral("المبلغ أكبر من المسموح ({0})"),
                                          {QStringLiteral("10,000,000.00")}));
        // The refusal keeps what was typed, so the cashier can correct it in place.
        EXPECT_EQ(field->text(), QStringLiteral("6221000000011"));
        // Exactly the limit, 10,000,000: the limit is inclusive and must be taken.
        field->setText(QStringLiteral("10000000"));
        ok->click();
        EXPECT_TRUE(answer());
        EXPECT_FALSE(d && d->isVisible());
    }
}

// An amount that does not read ("28.5.0") is said, naming the field in a form of several, and
// the dialog stays open with it: never taken as nothing.
TEST_F(MoneyFieldsTest, AnAmountThatDoesNotReadIsSaidAndNothingIsTaken) {
    QWidget context;
    context.show();
    struct Case {
        const char* dialog;
        const char* field;
        QString words;
        std::function<std::function<bool()>()> open;
    };
    // Three of the forms pass no field label, and the customer editor passes its limit field's
    // label, because that form has several figures.
    const Case cases[] = {
        {"customerPaymentDialog", "paymentAmount", core::unreadFigure(),
         [&] { return answered(ui::askCustomerPayment(&context, 0)); }},
        {"supplierPayment", "paymentAmount", core::unreadFigure(),
         [&] { return answered(ui::askSupplierPayment(&context, 0)); }},
        {"newExpenseDialog", "expenseAmount", core::unreadFigure(),
         [&] { return answered(ui::askNewExpense(&context)); }},
        {"customerEditor", "customerLimit",
         core::unreadFigure(QStringLiteral("حد الآجل (جنيه) — 0 = مفيش آجل")),
         [&] { return answered(ui::editCustomer(&context, catalog(), std::nullopt)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        const std::function<bool()> answer = c.open();
        QApplication::processEvents();
        QPointer<QDialog> d = dialog(QString::fromLatin1(c.dialog));
        ASSERT_TRUE(d);
        if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("customerName")))
            name->setText(QStringLiteral("عميل جديد"));
        auto* field = d->findChild<QLineEdit*>(QString::fromLatin1(c.field));
        // Two decimal points, so the text reads as no number at all rather than as zero.
        field->setText(QStringLiteral("28.5.0"));
        d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        QApplication::processEvents();
        ASSERT_TRUE(d && d->isVisible()) << "an amount that does not read was taken";
        EXPECT_EQ(toastText(d), c.words);
        // A comma is read as the decimal separator: 12,5 becomes 12.50, stored as 1250.
        field->setText(QStringLiteral("12,5"));
        d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
        EXPECT_TRUE(answer());
    }
    // The new customer's id is not known here, so every customer is scanned for a credit limit of
    // 1250.
    bool limited = false;
    for (const auto& e : catalog().customers()) limited = limited || e.value.creditLimit == 1250;
    EXPECT_TRUE(limited) << "the credit limit typed as 12,5 is not 12.50";
}

}  // namespace
