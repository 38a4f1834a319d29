#pragma once
// The product editor, a sheet over the products tab: a new product (with the shop computer's
// categories) or an existing one (with its stock level and stop/resume). Every change is a
// command the shop computer carries out; the sheet's result says whether anything changed.
#include "manager/logic/catalog/catalog.h"
#include "manager/views/kit/page_bar.h"

#include <QDialog>
#include <QCoro/QCoroTask>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QButtonGroup;

namespace manager::views {

class ProductEditor final : public QDialog {
    Q_OBJECT

  public:
    ProductEditor(MgrData& mgr, QString dev, std::optional<MProduct> product, const QString& barcode,
                  ScanFn scan = {}, QWidget* parent = nullptr);

    bool isNew() const { return !_product.has_value(); }
    // True after a save, the answer's ok after stop/resume; none when dismissed.
    std::optional<bool> outcome() const { return _outcome; }
    ProductForm form() const;

    QCoro::Task<> save();
    QCoro::Task<> toggleActive();
    QCoro::Task<> loadCats();

  private:
    void _setBusy(bool busy);
    void _showError(const QString& text);
    void _unitChanged();

    MgrData& _mgr;
    QString _dev;
    std::optional<MProduct> _product;
    ScanFn _scan;
    std::optional<bool> _outcome;
    QLineEdit* _name;
    QLineEdit* _barcode;
    QLineEdit* _price;
    QLineEdit* _cost;
    QLineEdit* _qty;
    QLineEdit* _min;
    QLabel* _priceLabel;
    QLabel* _qtySuffix;
    QButtonGroup* _units;
    QString _unit;
    QComboBox* _category = nullptr;
    QLabel* _error;
    QPushButton* _save;
    QPushButton* _toggle = nullptr;
};

// Opens the editor and waits: true after a save, the answer's ok after stop/resume, none when
// dismissed.
QCoro::Task<std::optional<bool>> showProductEditor(MgrData& mgr, QWidget* context, QString dev,
                                                   std::optional<MProduct> product, QString barcode = {},
                                                   ScanFn scan = {});

}  // namespace manager::views
