#pragma once
// The invoice discount dialog: a percentage (with 5 to 20 % chips) or an amount, or taking the
// invoice discount off. It changes nothing itself: it answers what the cashier chose.
#include <QCoro/QCoroTask>
#include <QObject>
#include <optional>

class QWidget;

namespace ui {

struct InvoiceDiscountChoice {
    bool remove = false;  // take the invoice discount off
    bool percent = true;  // value is basis points; else piasters
    qint64 value = 0;
};

class InvoiceDiscountDialog final : public QObject {
    Q_OBJECT

  public:
    // Shows the dialog over context's window; answers the choice, or none when it was cancelled.
    static QCoro::Task<std::optional<InvoiceDiscountChoice>> ask(QWidget* context);
};

}  // namespace ui
