#pragma once
// The dialog in which one product is created or edited: names, codes (with an internal barcode
// and the next scale PLU on request), category and unit, prices with the margin for those who
// may see the cost, the opening stock of a new product, and the extra options. Save checks
// what was typed, refusing a barcode, carton barcode or PLU another product already rings up;
// stop selling keeps the product and its history.
//
// The editor works on a copy: the catalogue's product changes only when the save succeeded. A
// failed write is shown in the dialog, which stays open with what was typed. Nothing is
// written before Save or the stop-selling confirmation, except the PLU and internal-barcode
// counters when those numbering actions are used.
#include "data/product.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <exception>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace services {
struct Actor;
}

namespace ui {

class MoneyField;
class Session;

// What a screen says of a failed catalogue write: an EngineError's own message, else
// "ماتحفظش: " and the failure.
QString saveFailureText(const std::exception& e);

// Who acts for the signed-in user of session (the system when nobody is signed in).
services::Actor sessionActor(const Session& session);
struct ShopContext;

class ProductEditor final : public QDialog {
    Q_OBJECT

  public:
    // product: the product to edit, or none for a new one. shop's catalogue must be set.
    ProductEditor(ShopContext& shop, std::optional<data::Product> product, QWidget* parent = nullptr);

    bool isNew() const { return _isNew; }
    // The product as the dialog opened it (a new one: unsaved, from the catalogue's defaults).
    const data::Product& product() const { return _product; }
    QString error() const;

    // Checks and saves; answers whether the product was saved (the dialog then closes).
    bool save();
    // Asks, then stops selling the product and closes; what was typed is not saved.
    QCoro::Task<> stopSelling();

  private:
    void build();
    void setError(const QString& text);
    // Shows words as the error and puts the keyboard on field (opening the extra options it may
    // sit in); answers false, as a refused save does.
    bool refuse(QLineEdit* field, const QString& words);
    void setWeighed(bool on);
    void updatePrice();

    ShopContext& _shop;
    data::Product _product;
    bool _isNew;
    bool _viewCost;
    bool _settingWeighed = false;

    QLineEdit* _name = nullptr;
    QLineEdit* _barcode = nullptr;
    QComboBox* _category = nullptr;
    QComboBox* _unit = nullptr;
    QCheckBox* _weighed = nullptr;
    QWidget* _scaleRow = nullptr;
    QLineEdit* _plu = nullptr;
    QLineEdit* _shelfLife = nullptr;
    QLabel* _priceLabel = nullptr;
    MoneyField* _price = nullptr;
    MoneyField* _cost = nullptr;
    QLabel* _margin = nullptr;
    QLineEdit* _opening = nullptr;
    QCheckBox* _trend = nullptr;
    QCheckBox* _active = nullptr;
    QPushButton* _extraToggle = nullptr;
    QWidget* _extra = nullptr;
    QLineEdit* _altBarcodes = nullptr;
    QLineEdit* _tax = nullptr;
    QLineEdit* _minStock = nullptr;
    QWidget* _cartonRow = nullptr;
    QLineEdit* _packSize = nullptr;
    QLineEdit* _carton = nullptr;
    QCheckBox* _trackExpiry = nullptr;
    QLineEdit* _note = nullptr;
    QLabel* _error = nullptr;
};

// Shows the editor for product (none: a new product) over context; finishes when it closes.
QCoro::Task<> editProduct(QWidget* context, ShopContext& shop,
                          std::optional<data::Product> product = std::nullopt);

}  // namespace ui
