#pragma once
// The counter's return (F8): the cashier scans the receipt's code or types the invoice number,
// and that sale's return dialog opens. Without a receipt, the product's barcode or name lists
// the recent sales holding it (the newest 15 of the last 30 days) to pick the customer's, or,
// with the approval of someone allowed to void sales, the product is taken back at its current
// price without an invoice.
//
// Only digits alone are matched by an invoice's trailing digits (services/back_office/invoice_lookup.h):
// a product name holding a number goes to the product search. Enter is ignored while a search
// or a return dialog opened from this one is under way, so a quick second Enter opens nothing
// more.
#include "data/product.h"
#include "data/sale.h"
#include "data/shift.h"
#include "ui/invoices/return_dialog.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QList>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace ui {

struct ShopContext;
class ShiftState;

class SmartReturnDialog final : public QDialog {
    Q_OBJECT

  public:
    // How far back a product's sales are listed, and how many at most.
    static constexpr int kDays = 30;
    static constexpr int kMaxMatches = 15;
    // The list of invoices: a card's height, and the most the list takes before it scrolls.
    static constexpr int kCardHeight = 72;
    static constexpr int kListHeight = 280;
    // Room a window's title bar and frame take above the dialog.
    static constexpr int kWindowFrame = 40;

    SmartReturnDialog(ShopContext& shop, data::Shift shift, QWidget* parent = nullptr);

    QLineEdit* queryField() const { return _field; }
    const QString& message() const { return _message; }
    const std::optional<data::Product>& product() const { return _product; }
    const QList<data::Sale>& matches() const { return _matches; }
    // The return posted, once the dialog accepted; waiting() as PostedReturn's.
    const std::optional<data::Sale>& posted() const { return _posted; }
    const QString& waiting() const { return _waiting; }

    // The search of the field's text (Enter, the search button).
    QCoro::Task<> go();
    // The return dialog of a sale, with a product preselected or none.
    QCoro::Task<> openSale(data::Sale sale, QString productId);
    // The return of the found product without an invoice.
    QCoro::Task<> noInvoice();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Looks the query up: the sale to open, or none with the message, product and matches set.
    std::optional<data::Sale> search(const QString& query);
    void setBusy(bool busy);
    // Makes this dialog the window that takes the keys, with the focus in the field.
    void takeKeyboard();
    void showResults();
    // Sizes the dialog to what it shows at its width, within the window it opens over.
    void fitHeight();
    void finish(PostedReturn posted);

    ShopContext& _shop;
    data::Shift _shift;
    bool _busy = false;
    bool _returnOpen = false;
    QString _message;
    std::optional<data::Product> _product;
    QList<data::Sale> _matches;
    std::optional<data::Sale> _posted;
    QString _waiting;
    QLineEdit* _field = nullptr;
    QPushButton* _search = nullptr;
    QProgressBar* _progress = nullptr;
    QLabel* _messageLabel = nullptr;
    QWidget* _results = nullptr;
    QVBoxLayout* _resultsLayout = nullptr;
    QWidget* _list = nullptr;  // the invoices' list while one shows
};

// The whole flow from F8: approval for refund, an open shift (asking for one), the dialog, and
// after a return the toast with the refund and the return's receipt.
QCoro::Task<> startSmartReturn(QWidget* context, ShopContext& shop, ShiftState& shift);

}  // namespace ui
