#pragma once
// The journal's rows as a view over a model with a painting delegate: an icon (a return's arrow
// in amber, a receipt in teal, grey when void), the number (struck through when void), the time,
// cashier and customer, a pill for a void or a return, and the amount (negative for a return).
// At most kMaxRows are shown, the newest, whatever the period holds.
#include "ui/invoices/invoice_filter.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>

namespace ui {

class InvoiceListModel final : public QAbstractListModel {
    Q_OBJECT

  public:
    static constexpr int kMaxRows = 400;

    using QAbstractListModel::QAbstractListModel;

    // Keeps the first kMaxRows of sales.
    void setSales(const QList<SaleRef>& sales);
    SaleRef saleAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    // Repaints every row (a sale object changed in place, such as a void).
    void refreshRows();

  private:
    QList<SaleRef> _sales;
};

class InvoiceRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 64;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The list view of the journal; a click on a row answers its sale.
class InvoiceListView final : public QListView {
    Q_OBJECT

  public:
    explicit InvoiceListView(QWidget* parent = nullptr);
    InvoiceListModel* rows() const { return _model; }

  signals:
    void saleChosen(ui::SaleRef sale);

  private:
    InvoiceListModel* _model;
};

}  // namespace ui
