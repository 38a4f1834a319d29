#pragma once
// The last 30 days, summed over the linked shop computers (or one): a day chart, the net,
// profit, invoices and expenses, the best day and the daily average, and a row per day.
#include "manager/logic/reports/reports.h"
#include "manager/views/kit/picked_page.h"

#include <QCoro/QCoroTask>
#include <QWidget>

namespace manager::views {

class DaysReportPage final : public PickedDevicePage {
    Q_OBJECT

  public:
    explicit DaysReportPage(MgrData& mgr, QWidget* parent = nullptr);
    const DaySums& days() const { return _days; }
    QCoro::Task<> load();

  private:
    void reload() override { load(); }
    void _rebuild();

    DaySums _days;
    QWidget* _content = nullptr;
};

}  // namespace manager::views
