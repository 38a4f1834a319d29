#pragma once
// The department bulk add: one department (a category) and the settings its products share
// (unit, tax, minimum stock, expiry tracking, automatic barcodes) chosen once at the top, then
// one product per line of five fields at a scanner's pace: Enter moves to the next field and in
// the last one saves the product and clears the line. The products added since the dialog
// opened are listed below, each to edit or take out of sale again.
//
// Every product is stored the moment it is added; closing (Esc from any field, or the done
// button) stores and undoes nothing. A barcode another product already rings up (main,
// alternate or carton code) is refused whether it was submitted with Enter or only typed.
#include "data/product.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace ui {

struct ShopContext;

class BulkAddDialog final : public QDialog {
    Q_OBJECT

  public:
    // shop's catalogue must be set; shop outlives the dialog.
    BulkAddDialog(ShopContext& shop, QWidget* parent = nullptr);

    // The chosen department's category id; empty for none.
    const QString& department() const { return _department; }
    void setDepartment(const QString& categoryId);
    void setUnit(const QString& unitKey);
    const QString& unit() const { return _unit; }
    // The products added since the dialog opened, newest first, as the catalogue holds them.
    QList<data::Product> added() const;
    QString error() const;
    // The product that owns the last submitted barcode, when one does.
    const std::optional<data::Product>& owner() const { return _owner; }

    // Enter in the barcode field: a known code shows its owner and is selected for the next
    // scan; otherwise the name field takes the focus.
    void onBarcode();
    // Checks and stores the product of the line; answers whether it was stored.
    bool save();
    // A new department from a prompt.
    QCoro::Task<> newCategory();
    // Edits the owner of the notice, or one of the added products, in the product editor.
    QCoro::Task<> editOwner();
    QCoro::Task<> editAdded(QString productId);
    // Asks, then takes the product out of sale and off the list.
    QCoro::Task<> remove(QString productId);

  private:
    void build();
    void retranslate();
    void fillDepartments();
    void refreshHeader();
    void refreshAdded();
    void setError(const QString& text);
    void showOwner(const std::optional<data::Product>& owner);
    QString code() const;
    QColor departmentColor() const;

    ShopContext& _shop;
    QString _department;
    QString _unit = QStringLiteral("piece");
    std::optional<data::Product> _owner;
    bool _saving = false;
    QStringList _added;  // ids, newest first

    QFrame* _band = nullptr;
    QLabel* _bandIcon = nullptr;
    QLabel* _title = nullptr;
    QWidget* _countPill = nullptr;
    QVBoxLayout* _bandPillSlot = nullptr;
    QComboBox* _departments = nullptr;
    QComboBox* _units = nullptr;
    QLineEdit* _tax = nullptr;
    QLineEdit* _minStock = nullptr;
    QPushButton* _expiry = nullptr;
    QPushButton* _autoBarcode = nullptr;
    QLabel* _lineLabel = nullptr;
    QLineEdit* _barcode = nullptr;
    QLineEdit* _name = nullptr;
    QLineEdit* _price = nullptr;
    QLineEdit* _cost = nullptr;
    QLineEdit* _stock = nullptr;
    QLabel* _priceLabel = nullptr;
    QLabel* _stockLabel = nullptr;
    QPushButton* _add = nullptr;
    QFrame* _notice = nullptr;
    QLabel* _noticeText = nullptr;
    QLabel* _error = nullptr;
    QLabel* _addedLabel = nullptr;
    QVBoxLayout* _rows = nullptr;
};

// Shows the dialog over context for a user allowed to manage products; otherwise the error
// toast "no permission". Finishes when the dialog closes.
QCoro::Task<> showBulkAdd(QWidget* context, ShopContext& shop);

}  // namespace ui
