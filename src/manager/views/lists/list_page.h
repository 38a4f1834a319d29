#pragma once
// One page for four read-only lists over the linked shop computers (or one): the recent shifts
// and their drawer differences, the customers who owe, the batches near or past expiry, and
// this month's expenses. The rows are painted, so a shop with thousands of them builds no
// widget per row; the mirror's changes repaint them in place.
#include "manager/logic/reports/reports.h"
#include "manager/views/kit/picked_page.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QListView;

namespace manager::views {

class ListRowsModel;

class ListPage final : public PickedDevicePage {
    Q_OBJECT

  public:
    ListPage(MgrData& mgr, const QString& kind, QWidget* parent = nullptr);
    ListKind kind() const { return _kind; }
    const QList<ListRow>& rows() const;
    const ListRowsModel& model() const { return *_model; }
    QListView* list() const { return _list; }
    QString title() const;
    static QString titleOf(ListKind kind);
    QCoro::Task<> load(bool force = false);

  private:
    void reload() override { load(); }
    // Shows the rows held now: the summary, and the list or, when there is nothing, the empty state.
    void _show();

    ListKind _kind;
    ListRowsModel* _model;
    QLabel* _summary;
    QWidget* _empty;
    QListView* _list;
};

}  // namespace manager::views
