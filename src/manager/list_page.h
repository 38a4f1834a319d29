#pragma once
// One page for four read-only lists over the linked shop computers (or one): the recent shifts
// and their drawer differences, the customers who owe, the batches near or past expiry, and
// this month's expenses.
#include "manager/page_bar.h"
#include "manager/mgr_reports.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace manager {

class DevicePicker;

class ListPage final : public QWidget {
    Q_OBJECT

  public:
    ListPage(MgrData& mgr, const QString& kind, QWidget* parent = nullptr);
    MgrBar* bar() const { return _bar; }
    ListKind kind() const { return _kind; }
    const QList<ListRow>& rows() const { return _rows; }
    bool busy() const { return _busy; }
    QString title() const;
    void pick(const std::optional<QString>& dev);
    QCoro::Task<> load(bool force = false);

  private:
    void _rebuild();
    QWidget* _row(const ListRow& row, QWidget* parent) const;

    MgrData& _mgr;
    ListKind _kind;
    std::optional<QString> _dev;
    QList<ListRow> _rows;
    bool _busy = true;
    MgrBar* _bar;
    DevicePicker* _choice;
    QProgressBar* _busyBar;
    QWidget* _content = nullptr;
    QVBoxLayout* _col;
};

}  // namespace manager
