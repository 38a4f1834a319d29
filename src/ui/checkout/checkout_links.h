#pragma once
// What the checkout asks of the pieces around it that are not screens of its own: the open
// shift of this till, the receipt's printing (preview, print, drawer) and the new-customer
// editor of the customer picker. The program passes the real ones (the receipt through the
// print service); tests pass fakes that record what was asked and fail on demand.
//
// Printing answers, it never throws: a failed print is a PrintOutcome with its message.
#include "data/customer.h"
#include "data/sale.h"
#include "data/shift.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <memory>
#include <optional>

class QWidget;

namespace print {
class PrintService;
struct PrintResult;
}  // namespace print

namespace ui {

class Session;
struct ShopContext;

// The outcome of printing one document.
struct PrintOutcome {
    enum Kind { Printed, Skipped, Failed };
    Kind kind = Skipped;
    QString message;  // translated; empty when printed
    // Why the drawer did not open after the sale's receipt; none when it opened or was not to.
    std::optional<QString> drawerFailure{};
};

class ReceiptPrinting {
  public:
    virtual ~ReceiptPrinting() = default;
    // The sale's receipt as PNG bytes on the receipt route's paper; empty on any failure.
    virtual QCoro::Task<QByteArray> receiptPreview(data::Sale sale, std::optional<qint64> balance) = 0;
    // Prints the receipt on the receipt route (past a switched-off route when force), then,
    // unless reprint, kicks the drawer after a sale with cash when the shop wants it.
    virtual QCoro::Task<PrintOutcome> printReceipt(data::Sale sale, std::optional<qint64> balance, bool force,
                                                   bool reprint) = 0;
    // The drawer after a sale that was not printed: kicked for a cash sale when the shop wants
    // it. Why it did not open; none when it opened or was not to.
    virtual std::optional<QString> drawerAfterSale(const data::Sale& sale) = 0;
    // The after-sale preview dialog; true when the cashier chose to print.
    virtual QCoro::Task<bool> showReceiptPreview(QWidget* context, data::Sale sale, QByteArray png) = 0;
};

class ShiftGate {
  public:
    virtual ~ShiftGate() = default;
    // The open shift of this till; when none is open, one opened after asking the opening
    // cash; none when the cashier cancels.
    virtual QCoro::Task<std::optional<data::Shift>> ensureOpen(QWidget* context) = 0;
};

class CustomerEditor {
  public:
    virtual ~CustomerEditor() = default;
    // A new customer saved through the catalogue, or none when cancelled.
    virtual QCoro::Task<std::optional<data::Customer>> newCustomer(QWidget* context) = 0;
};

// The print service's answer as the checkout shows it: printed, skipped or failed, with the
// service's own message.
PrintOutcome outcomeOf(const print::PrintResult& result);

// The receipt's printing through the print service, which must outlive the link.
std::shared_ptr<ReceiptPrinting> printingOf(print::PrintService& service);

class ShiftState;

// The shift link over the shell's shift state (its ensureOpen asks the opening cash).
std::shared_ptr<ShiftGate> shiftGateOf(ShiftState& state);

struct CheckoutLinks {
    std::shared_ptr<ReceiptPrinting> printing;
    std::shared_ptr<ShiftGate> shifts;
    std::shared_ptr<CustomerEditor> customers;

    // The program's own over the context's services for every link not given (printing needs
    // the context's print service, the customer editor its catalogue); the context's session is
    // the signed-in user who opens a shift when none is open.
    static CheckoutLinks standard(ShopContext& shop, CheckoutLinks given = {});
};

}  // namespace ui
