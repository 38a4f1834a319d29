#include "ui/widgets/date_picker.h"

#include "core/i18n.h"
#include "platform/clock.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/dialog_wait.h"

#include <QCalendarWidget>
#include <QDateTime>
#include <QLocale>
#include <memory>

namespace ui {

QDate localToday() {
    return platform::Clock::instance().localNow().date();
}

qint64 localMidnightMs(QDate day) {
    // startOfDay, not QTime(0, 0): where a daylight-saving change skips midnight, that time does
    // not exist and would be moved by an hour in a direction Qt chooses.
    return day.startOfDay().toMSecsSinceEpoch();
}

QCoro::Task<std::optional<qint64>> pickDate(QWidget* context, DatePickerOptions options) {
    DialogFrame f = makeDialogFrame(context, QStringLiteral("datePicker"), i18n::tr(options.title),
                                    QStringLiteral("إلغاء"), QStringLiteral("تأكيد"));
    auto* calendar = new QCalendarWidget(f.dialog);
    calendar->setObjectName(QStringLiteral("datePickerCalendar"));
    calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    calendar->setGridVisible(false);
    calendar->setFirstDayOfWeek(Qt::Saturday);
    calendar->setLocale(QLocale(i18n::appLang() == u"en" ? QLocale::English : QLocale::Arabic,
                                i18n::appLang() == u"en" ? QLocale::UnitedKingdom : QLocale::Egypt));
    if (options.first.isValid()) calendar->setMinimumDate(options.first);
    if (options.last.isValid()) calendar->setMaximumDate(options.last);
    QDate initial = options.initial.isValid() ? options.initial : localToday();
    if (options.first.isValid() && initial < options.first) initial = options.first;
    if (options.last.isValid() && initial > options.last) initial = options.last;
    calendar->setSelectedDate(initial);
    calendar->setMinimumSize(340, 260);
    f.content->addWidget(calendar);
    // A double click or Enter on a day picks it, as the ok button does.
    QObject::connect(calendar, &QCalendarWidget::activated, f.dialog, &QDialog::accept);
    // The dialog is deleted as it closes: the day is taken as it is accepted.
    auto picked = std::make_shared<QDate>();
    QObject::connect(f.dialog, &QDialog::accepted, f.dialog,
                     [calendar, picked] { *picked = calendar->selectedDate(); });
    f.dialog->open();
    calendar->setFocus();
    const int result = co_await waitForDialog(f.dialog);
    if (result != QDialog::Accepted || !picked->isValid()) co_return std::nullopt;
    co_return localMidnightMs(*picked);
}

}  // namespace ui
