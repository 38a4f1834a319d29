#pragma once
// One invoice of the journal: its number, time, cashier, customer, lines and totals (cost and
// profit only for a user who may see costs), and its actions: reprint (forced past a route that
// is switched off, never opening the drawer), share as a PDF, and, for a live sale, return and
// void.
//
// The dialog holds the journal's own sale object: a void marks that object, so the dialog and
// the row behind it show the void at once. A void needs an approval for voidSale, a reason and
// the shift already open (the engine refuses a sale of another shift); a return needs an
// approval for refund and an open shift (asking for one), and the dialog closes after it.
#include "ui/invoices/invoice_filter.h"

#include <QCoro/QCoroTask>
#include <QDialog>

class QVBoxLayout;

namespace ui {

struct ShopContext;
class ShiftState;

class InvoiceDialog final : public QDialog {
    Q_OBJECT

  public:
    InvoiceDialog(ShopContext& shop, ShiftState& shift, SaleRef sale, QWidget* parent = nullptr);

    const SaleRef& sale() const { return _sale; }

    // The buttons' actions; each answers when its flow ends.
    QCoro::Task<> reprint();
    void share();
    QCoro::Task<> voidSale();
    QCoro::Task<> returnGoods();

  private:
    void rebuild();

    ShopContext& _shop;
    ShiftState& _shift;
    SaleRef _sale;
    QWidget* _body = nullptr;
    QVBoxLayout* _outer = nullptr;
    bool _busy = false;  // a void or a return under way: its button does not start another
};

// Shows the invoice over the context's window; answers when it closes.
QCoro::Task<> showInvoice(QWidget* context, ShopContext& shop, ShiftState& shift, SaleRef sale);

}  // namespace ui
