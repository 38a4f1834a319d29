#pragma once
// The shop's country: Egypt ("eg", the default) or Saudi Arabia ("sa").
//
// Choosing Saudi Arabia stores, in one write, the country, the riyal's symbol, tax-inclusive
// prices, rounding off and, when the receipt has no title yet, the simplified tax invoice
// title; then it offers 15 % tax for every product without tax (active or not), stored in one
// save when accepted. Choosing Egypt stores the country and the pound's symbol, and clears the
// receipt title only when it is exactly the simplified tax title of the language in force.
// Choosing the stored country does nothing. Symbols and the title are written in the language
// in force.
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

class QComboBox;

namespace ui {

struct ShopContext;

// The choice's effects as above; dialogs and toasts over context. Failures are toasts.
QCoro::Task<> changeCountry(QWidget* context, ShopContext& shop, QString chosen);

// The drop-down, showing the stored country whenever it changes.
class CountryPicker final : public QWidget {
    Q_OBJECT

  public:
    CountryPicker(ShopContext& shop, QWidget* parent = nullptr);
    QComboBox* combo() const { return _combo; }

  private:
    void refresh();

    ShopContext& _shop;
    QComboBox* _combo;
};

}  // namespace ui
