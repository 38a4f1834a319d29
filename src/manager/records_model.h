#pragma once
// A list model over records that its view's delegate paints itself: one row a record, the
// records set all at once.
#include <QAbstractListModel>
#include <QList>

namespace manager {

template <typename T>
class RecordsModel : public QAbstractListModel {
  public:
    using QAbstractListModel::QAbstractListModel;
    const QList<T>& records() const { return _records; }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_records.size()); }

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

}  // namespace manager
