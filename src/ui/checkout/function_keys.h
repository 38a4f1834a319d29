#pragma once
// The cashier's function keys F1 to F12: what each is called and does, the bar of twelve
// on-screen buttons that run the same actions, the help dialog that lists them, and the
// interface through which the keys act on the checkout.
//
// The checkout screen implements PosKeys; the shell acts on the keys of its own sales page, so a
// key meant for the checkout does nothing while that page is not a checkout.
#include <QKeyEvent>
#include <QList>
#include <QString>
#include <QWidget>

namespace ui {

struct HotkeyDef {
    int number;     // 1 to 12
    QString label;  // Arabic source text, translated when drawn
    QString icon;   // a glyph
};

// F1 to F12 in order.
const QList<HotkeyDef>& kHotkeys();

// 1 to 12 for the keys F1 to F12, else 0.
int fKeyNumber(const QKeyEvent* event);

// What the checkout does for the keys that act on its cart.
class PosKeys {
  public:
    virtual ~PosKeys() = default;
    virtual void posFocusSearch() = 0;      // F2: empty the code field and focus it
    virtual void posPickCustomer() = 0;     // F3
    virtual void posInvoiceDiscount() = 0;  // F4
    virtual void posOpenCatalog() = 0;      // F5
    virtual void posHoldOrResume() = 0;     // F9: hold a cart with items, else offer the held ones
    virtual void posClear() = 0;            // F11
    virtual void posPay() = 0;              // F12
};

// The bar of twelve buttons, 46 high, dark green; pressing button n calls run(n).
class FKeyBar final : public QWidget {
    Q_OBJECT

  public:
    explicit FKeyBar(std::function<void(int)> run, QWidget* parent = nullptr);
};

// The help dialog listing the keys; answers at once, the dialog stays until closed.
void showHotkeysHelp(QWidget* context);

}  // namespace ui
