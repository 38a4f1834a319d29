#pragma once
// A customer's account entries as one painted list, newest first: an arrow up in red for an
// entry that adds to the debt, down in green for one that lowers it; the kind's label and the
// reference; the date and time; the signed amount, left to right. A view over a model with a
// painting delegate, so an account of years opens as fast as one of a week.
#include "data/ledger_entry.h"

#include <QAbstractListModel>
#include <QListView>

namespace ui {

// The label of a ledger kind; a kind this build does not name shows its stored key.
QString ledgerKindLabel(const QString& kind);

class LedgerModel final : public QAbstractListModel {
    Q_OBJECT

  public:
    using QAbstractListModel::QAbstractListModel;
    // entries oldest first, as the engine answers; shown newest first.
    void setEntries(QList<data::LedgerEntry> entries);
    const data::LedgerEntry& entryAt(int row) const { return _entries[_entries.size() - 1 - row]; }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(_entries.size()); }
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    QList<data::LedgerEntry> _entries;
};

class LedgerView final : public QListView {
    Q_OBJECT

  public:
    explicit LedgerView(QWidget* parent = nullptr);
    LedgerModel* ledger() const { return _model; }

  private:
    LedgerModel* _model;
};

}  // namespace ui
