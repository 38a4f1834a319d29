#pragma once
// The selling tab's grid: the visible sellable products and their cart quantities, painted as
// tiles (name, price, and the stock in its state colour or the quantity in the cart).
#include "manager/logic/catalog/catalog.h"

#include "ui_kit/records_model.h"

#include <QStyledItemDelegate>

namespace manager::views {

class TileModel final : public ui::RecordsModel<MProduct> {
    Q_OBJECT

  public:
    using RecordsModel::RecordsModel;
    void setTiles(QList<MProduct> products, const Cart& cart);
    const QList<MProduct>& products() const { return records(); }
    qint64 inCart(int row) const { return _inCart.value(row); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QList<qint64> _inCart;
};

class TileDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace manager::views
