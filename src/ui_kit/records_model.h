#pragma once
// A list model over records that its view's delegate paints itself: one row a record, the
// records set all at once.
#include <QAbstractListModel>
#include <QList>

namespace ui {

template <typename T>
class RecordsModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    const QList<T>& records() const { return _records; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_records.size()); }
    // Asks the views to paint every row again: what a row shows from outside its record (a
    // device's name, today's date) changed. Rows, order and the scroll position stay.
    void repaintRows() {
        if (!_records.isEmpty()) emit dataChanged(index(0), index(int(_records.size()) - 1));
    }

  protected:
    // The record of a valid index of this model; none beyond the rows.
    const T* recordAt(const QModelIndex& index) const {
        return index.isValid() && index.row() < _records.size() ? &_records[index.row()] : nullptr;
    }
    void setRecords(QList<T> records) {
        beginResetModel();
        _records = std::move(records);
        endResetModel();
    }

  private:
    QList<T> _records;
};

}  // namespace ui
