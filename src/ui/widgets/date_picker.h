#pragma once
// The day picker of the back office: a month calendar in a modal dialog over the context's
// window, opened on one day, allowing only the days from first to last (both included). It
// answers the local midnight of the day picked, in ms since the epoch: the first moment of
// that day in the computer's time zone, which on a day whose midnight a daylight-saving change
// skips is the first hour that exists. Cancel, Escape and closing the dialog answer none.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

class QWidget;

namespace ui {

struct DatePickerOptions {
    QDate initial{};  // the day shown and selected at open; moved into first..last
    QDate first{};  // the earliest day that may be picked; none: no earliest
    QDate last{};   // the latest day that may be picked; none: no latest
    QString title = QStringLiteral("اختار التاريخ");  // Arabic source text, translated here
};

// Today in the computer's time zone, by the platform clock (the tests' fixed clock included).
QDate localToday();
// The first moment of day in the computer's time zone, ms since the epoch.
qint64 localMidnightMs(QDate day);

// Shows the picker (object name "datePicker"; its calendar "datePickerCalendar") and answers
// the local midnight of the day chosen with its ok button, a double click or Enter on a day.
QCoro::Task<std::optional<qint64>> pickDate(QWidget* context, DatePickerOptions options);

}  // namespace ui
