#pragma once
// The last 30 days, summed over the linked shop computers (or one): a day chart, the net,
// profit, invoices and expenses, the best day and the daily average, and a row per day.
#include "manager/page_bar.h"
#include "manager/mgr_reports.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QVBoxLayout;

namespace manager {

class DevicePicker;

class DaysReportPage final : public QWidget {
    Q_OBJECT

  public:
    explicit DaysReportPage(MgrData& mgr, QWidget* parent = nullptr);
    MgrBar* bar() const { return _bar; }
    const DaySums& days() const { return _days; }
    bool busy() const { return _busy; }
    void pick(const std::optional<QString>& dev);
    QCoro::Task<> load();

  private:
    void _rebuild();

    MgrData& _mgr;
    std::optional<QString> _dev;
    DaySums _days;
    bool _busy = true;
    MgrBar* _bar;
    DevicePicker* _choice;
    QProgressBar* _busyBar;
    QWidget* _content = nullptr;
    QVBoxLayout* _col;
};

}  // namespace manager
