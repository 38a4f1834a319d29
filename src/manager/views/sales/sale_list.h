#pragma once
// The invoices page's list: the shown sales and the delegate painting each as a card (state
// icon and colour, number, time and cashier, device, payments and customer, total).
#include "manager/logic/reports/reports.h"

#include "ui_kit/records_model.h"

#include <QHash>
#include <QStyledItemDelegate>

namespace manager::views {

class SaleListModel final : public ui::RecordsModel<SaleRecord> {
    Q_OBJECT

  public:
    using RecordsModel::RecordsModel;
    // names: device key to display name.
    void setSales(QList<SaleRecord> sales, QHash<QString, QString> names);
    const QList<SaleRecord>& sales() const { return records(); }
    QString deviceName(const QString& dev) const { return _names.value(dev, dev); }
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    QHash<QString, QString> _names;
};

class SaleTileDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The state's glyph, drawn in its colour: a receipt, an undo arrow or a block sign.
void paintSaleGlyph(QPainter* p, const QRectF& box, SaleState state);

}  // namespace manager::views
