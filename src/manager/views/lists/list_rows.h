#pragma once
// The rows of the list pages (shifts, debtors, expiry, expenses) as painted cards: what each row
// says and in which colours, read from its record, its computer's name in the mirror and today.
#include "manager/logic/reports/reports.h"

#include "ui_kit/card_list.h"
#include "ui_kit/records_model.h"

namespace manager {
class MgrData;
}

namespace manager::views {

class ListRowsModel final : public ui::RecordsModel<ListRow> {
    Q_OBJECT

  public:
    ListRowsModel(const MgrData& mgr, ListKind kind, QObject* parent = nullptr);
    void setRows(QList<ListRow> rows) { setRecords(std::move(rows)); }
    const QList<ListRow>& rows() const { return records(); }
    // What the row shows; an empty card beyond the rows.
    ui::CardRow card(int row) const;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

  private:
    ui::CardRow _card(const ListRow& row) const;

    const MgrData& _mgr;
    ListKind _kind;
};

}  // namespace manager::views
