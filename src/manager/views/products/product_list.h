#pragma once
// The products tab's list: a model over the visible products and the delegate that paints
// each as a card (initial in the state colour, name struck through when stopped, price and
// barcode, stock and its state), so 50,000 products cost one row's paint each on screen.
#include "manager/logic/catalog/catalog.h"

#include "ui_kit/records_model.h"

#include <QStyledItemDelegate>

namespace manager::views {

class ProductListModel final : public ui::RecordsModel<MProduct> {
    Q_OBJECT

  public:
    using RecordsModel::RecordsModel;
    void setProducts(QList<MProduct> products) { setRecords(std::move(products)); }
    const QList<MProduct>& products() const { return records(); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
};

class ProductRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The stock state's word under the figure: out, low, or the unit's label.
QString stockStateText(const MProduct& p);

}  // namespace manager::views
