#pragma once
// The payment dialog: the amount due split over the methods this sale allows (cash, card and
// wallet always; credit for a customer with a credit limit when the user may sell on credit,
// else shown greyed with the reason; points when points are on and the customer holds some),
// with what is paid, what is missing and the change, one-touch cash amounts, and the engine's
// own refusals shown before it would refuse (the checkout's payment rules). It posts nothing: it
// answers the list of payments (the cash payment carries the whole cash handed over), or none
// when closed without confirming.
#include "data/customer.h"
#include "data/sale.h"
#include "services/checkout/payment_terms.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QHash>
#include <QStringList>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace ui {

class MoneyField;
class Session;
struct ShopContext;

class PaymentDialog final : public QDialog {
    Q_OBJECT

  public:
    explicit PaymentDialog(services::PaymentTerms terms, QWidget* parent = nullptr);

    const QStringList& methods() const { return _methods; }

    MoneyField* field(const QString& method) const { return _fields.value(method); }
    qint64 amount(const QString& method) const;
    // The sum of the fields, held at the largest qint64 instead of wrapping around.
    qint64 paidSum() const;
    qint64 remaining() const;
    // 0 while the payment is past the limit of an amount.
    qint64 change() const;
    // The message of the first rule the typed payment breaks, or none when it is valid.
    std::optional<QString> validate() const;
    // Every offered method whose amount is above 0, in display order.
    QList<data::Payment> payments() const;

    void fillRemaining(const QString& method);
    void setOnly(qint64 amount);
    // Confirms when valid; otherwise shows the broken rule as an error toast and stays open.
    void confirm();

  protected:
    // Enter and keypad Enter confirm, whichever field or key of the dialog has the keyboard.
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void redraw();
    // Each field and the sum within core::kMaxAmount.
    bool withinLimit() const;

    services::PaymentTerms _terms;
    QStringList _methods;
    QHash<QString, MoneyField*> _fields;
    QVBoxLayout* _sums = nullptr;
    QPushButton* _confirm = nullptr;
};

// Shows the dialog over context's window (a click outside does not close it) and answers the
// payments, or none when it was closed without confirming.
QCoro::Task<std::optional<QList<data::Payment>>> showPaymentDialog(QWidget* context, ShopContext& shop,
                                                                   std::optional<data::Customer> customer,
                                                                   qint64 total);

// The terms of a sale under the context's checkout and signed-in user.
services::PaymentTerms paymentTerms(ShopContext& shop, std::optional<data::Customer> customer, qint64 total);

}  // namespace ui
