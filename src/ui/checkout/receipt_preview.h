#pragma once
// The dialog after a sale: "Sold", the invoice number, the total, what was paid and the change,
// the receipt as it will print, and three buttons: print (Enter, numeric-pad Enter, F12), close
// without printing (Escape, F11) and share the receipt as a PDF, which leaves the dialog open.
// A tap outside does not close it; any other way of closing answers false. A share that fails
// says why in an error toast over the dialog; one the user cancels says nothing.
#include "data/sale.h"
#include "services/print/print_service.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <functional>

class QPushButton;

namespace ui {

// Shares one sale's receipt; answers as PrintService::shareReceipt does, never throws.
using ShareReceipt = std::function<QCoro::Task<print::PrintResult>(data::Sale)>;

class ReceiptPreviewDialog final : public QDialog {
    Q_OBJECT

  public:
    // png is the receipt image; an image that cannot be read shows an empty frame. share may be
    // empty: the share button is then left out.
    ReceiptPreviewDialog(data::Sale sale, const QByteArray& png, ShareReceipt share,
                         QWidget* parent = nullptr);

    // Runs the share; the button is disabled until it answers.
    void share();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QCoro::Task<> runShare();

    data::Sale _sale;
    ShareReceipt _share;
    QPushButton* _shareButton = nullptr;
};

// Shows the dialog over the context's window; true when the cashier chose to print.
QCoro::Task<bool> showReceiptPreview(QWidget* context, data::Sale sale, QByteArray png, ShareReceipt share);

}  // namespace ui
