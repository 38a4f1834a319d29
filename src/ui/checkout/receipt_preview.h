#pragma once
// The dialog after a sale: "Sold", the invoice number, the total and, when there is change, what
// was handed over and the change in large figures; the receipt as it will print; and three
// buttons: print (Enter, numeric-pad Enter, F12), close without printing (Escape, F11) and share
// the receipt as a PDF, which leaves the dialog open.
//
// Wide (a window of 640 or more): the receipt in a 370 wide column beside the panel, which shows
// a large check mark and keeps its buttons at the bottom. Narrow: the receipt above a compact
// panel. At most 780 wide and 92 % of the window's height; a tall receipt scrolls.
//
// A tap outside does not close it; any other way of closing answers false. A scan answers
// nothing: it is refused with the scanner's refusal (ScanGuard), and its item goes nowhere. A share that fails
// says why in an error toast over the dialog; one the user cancels says nothing.
#include "data/sale.h"
#include "services/print/print_service.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QSize>
#include <functional>

class QPushButton;

namespace ui {

// Shares one sale's receipt; answers as PrintService::shareReceipt does, never throws.
using ShareReceipt = std::function<QCoro::Task<print::PrintResult>(data::Sale)>;

class ReceiptPreviewDialog final : public QDialog {
    Q_OBJECT

  public:
    // Below this window width the receipt stands above the panel.
    static constexpr int kNarrowBelow = 640;
    static constexpr int kColumnWidth = 370;
    static constexpr int kMaxWidth = 780;

    // png is the receipt image; an image that cannot be read shows an empty frame. share may be
    // empty: the share button is then left out. room is the size of the window the dialog
    // stands over (the parent's window when not given).
    ReceiptPreviewDialog(data::Sale sale, const QByteArray& png, ShareReceipt share,
                         QWidget* parent = nullptr, QSize room = {});

    bool isNarrow() const { return _narrow; }

    // Runs the share; the button is disabled until it answers.
    void share();

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    QCoro::Task<> runShare();
    QWidget* buildPanel();

    data::Sale _sale;
    ShareReceipt _share;
    bool _narrow = false;
    QPushButton* _shareButton = nullptr;
    QPushButton* _printButton = nullptr;
};

// Shows the dialog over the context's window; true when the cashier chose to print.
QCoro::Task<bool> showReceiptPreview(QWidget* context, data::Sale sale, QByteArray png, ShareReceipt share);

}  // namespace ui
