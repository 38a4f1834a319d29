#pragma once
// The reports screen's range of days: one dialog with a calendar for the first day and one for
// the last, the last never before the first, both between first and last allowed.
#include "ui/reports/period_bounds.h"

#include <QCoro/QCoroTask>
#include <QDialog>
#include <optional>

class QCalendarWidget;

namespace ui {

class RangePicker final : public QDialog {
    Q_OBJECT

  public:
    // Starts at initial (limited to the allowed span): the caller knows the shop's today.
    RangePicker(QDate firstAllowed, QDate lastAllowed, DayRange initial, QWidget* parent);

    DayRange range() const;
    QCalendarWidget* startCalendar() const { return _start; }
    QCalendarWidget* endCalendar() const { return _end; }

    // Shows the picker over context's window; the range chosen, or none when cancelled.
    static QCoro::Task<std::optional<DayRange>> pick(QWidget* context, QDate firstAllowed, QDate lastAllowed,
                                                     DayRange initial);

  private:
    QCalendarWidget* _start;
    QCalendarWidget* _end;
};

}  // namespace ui
