#pragma once
// The held carts dialog: one card per held cart (its line count, customer and when it was held)
// with a key that asks to drop it. Tapping a card accepts the dialog with that cart chosen; the
// drop is the screen's to approve and do.
//
// By keys: the keyboard starts on the oldest cart, never on a drop key; Up and Down move among
// the carts, Enter or Space resumes the one the keyboard is on, Tab reaches the drop keys and
// Escape leaves. A scanner's keys do none of these (ScanGuard).
#include "services/checkout/checkout.h"

#include <QDialog>
#include <QPointer>

namespace ui {

class HeldCartsDialog final : public QDialog {
    Q_OBJECT

  public:
    HeldCartsDialog(const QList<services::HeldCart>& held, QWidget* parent);

    // The seq of the cart tapped, 0 while none is.
    qint64 chosen() const { return _chosen; }

  signals:
    // The drop key of the held cart seq was pressed.
    void dropAsked(qint64 seq);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    qint64 _chosen = 0;
    QPointer<QWidget> _firstCart;
};

}  // namespace ui
