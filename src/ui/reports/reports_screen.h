#pragma once
// The reports destination: one chosen period's report at a glance (tiles, chart, breakdowns,
// best and worst products) and its printing as the day-report document.
//
// A report is worked out on the UI thread: a choice shows the progress indicator at once and
// the report is read on the next turn of the event loop, so the indicator is painted first; a
// load overtaken by a newer choice before it ran is dropped. The report held stays printable
// while another loads, and prints under its own period's title. A report that cannot be read
// is said in an error toast; the screen keeps the report it held and the chips go back to its
// period, or, holding none, shows the failure in place of the figures. The screen does not follow new sales: the figures stay
// as loaded until a period is chosen again. It writes nothing.
#include "services/history/period_report.h"
#include "ui/reports/period_bounds.h"

#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>

class QPushButton;
class QVBoxLayout;

namespace ui {

class FlowLayout;
class ReportView;
struct ShopContext;

class ReportsScreen final : public QWidget {
    Q_OBJECT

  public:
    explicit ReportsScreen(ShopContext& shop, QWidget* parent = nullptr);

    const QString& periodKey() const { return _key; }
    const std::optional<DayRange>& customRange() const { return _range; }
    const std::optional<services::PeriodReport>& report() const { return _report; }
    bool loading() const { return _loading; }
    // The report's layout while one is shown, else null.
    ReportView* view() const { return _view; }

    // The bounds of the current period at the shop's clock now.
    PeriodBounds bounds() const;
    // Chooses a period chip's key (the one chosen already reloads) and loads.
    void choose(const QString& key);
    // Sets the custom range and loads it.
    void chooseRange(DayRange range);
    // The custom chip: the range picker, then a load; cancelling changes nothing.
    QCoro::Task<> pickRange();
    // Loads the current period on the next turn of the event loop.
    void load();
    // What a load ends with: holds report, ends the loading and lays the report out.
    void showReport(services::PeriodReport report);
    // Prints the report held as the day report, past a switched-off route, and toasts the outcome.
    QCoro::Task<> print();

  private:
    void rebuildToolbar();
    void rebuildBody();
    void runLoad(int generation);

    ShopContext& _shop;
    QString _key = QStringLiteral("today");
    std::optional<DayRange> _range;
    std::optional<services::PeriodReport> _report;
    // The period the report held was loaded for.
    QString _shownKey;
    std::optional<DayRange> _shownRange;
    QString _failure;  // why the last load failed; empty after a load that succeeded
    bool _loading = true;
    int _generation = 0;
    QWidget* _toolbar;
    FlowLayout* _chips;
    QPushButton* _print = nullptr;
    QVBoxLayout* _column;
    QWidget* _body = nullptr;
    ReportView* _view = nullptr;
};

}  // namespace ui
