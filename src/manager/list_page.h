#pragma once
// One page for four read-only lists over the linked shop computers (or one): the recent shifts
// and their drawer differences, the customers who owe, the batches near or past expiry, and
// this month's expenses.
#include "manager/picked_page.h"
#include "manager/reports.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;

namespace manager {

class ListPage final : public PickedDevicePage {
    Q_OBJECT

  public:
    ListPage(MgrData& mgr, const QString& kind, QWidget* parent = nullptr);
    ListKind kind() const { return _kind; }
    const QList<ListRow>& rows() const { return _rows; }
    QString title() const;
    static QString titleOf(ListKind kind);
    QCoro::Task<> load(bool force = false);

  private:
    void reload() override { load(); }
    void _rebuild();
    QWidget* _row(const ListRow& row, QWidget* parent) const;

    ListKind _kind;
    QList<ListRow> _rows;
    QWidget* _content = nullptr;
};

}  // namespace manager
