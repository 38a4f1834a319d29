#include "ui/widgets/date_picker.h"

#include "core/i18n.h"
#include "platform/clock.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui_kit/dialog_wait.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QTableView>
#include <QTextCharFormat>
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
    calendar->setLocale(QLocale(i18n::appLang() == u"en" ? QLocale::English : QLocale::Arabic,
                                i18n::appLang() == u"en" ? QLocale::UnitedKingdom : QLocale::Egypt));
    // After the locale, which brings its own first day: the shop's week starts on Saturday.
    calendar->setFirstDayOfWeek(Qt::Saturday);
    calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    // The weekend is Friday and Saturday here, not the toolkit's Saturday and Sunday.
    const QTextCharFormat weekend = calendar->weekdayTextFormat(Qt::Saturday);
    calendar->setWeekdayTextFormat(Qt::Sunday, calendar->weekdayTextFormat(Qt::Monday));
    calendar->setWeekdayTextFormat(Qt::Friday, weekend);
    if (options.first.isValid()) calendar->setMinimumDate(options.first);
    if (options.last.isValid()) calendar->setMaximumDate(options.last);
    QDate initial = options.initial.isValid() ? options.initial : localToday();
    if (options.first.isValid() && initial < options.first) initial = options.first;
    if (options.last.isValid() && initial > options.last) initial = options.last;
    calendar->setSelectedDate(initial);
    calendar->setMinimumSize(480, 300);
    // Seven days must fit the width: the calendar's own grid would keep each day as wide as the
    // style's widest cell and scroll the rest of the week out of view.
    if (auto* grid = calendar->findChild<QTableView*>()) {
        grid->horizontalHeader()->setMinimumSectionSize(10);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    }
    f.content->addWidget(calendar);
    // A double click or Enter on a day picks it, as the ok button does.
    QObject::connect(calendar, &QCalendarWidget::activated, f.dialog, &QDialog::accept);
    // The dialog is deleted as it closes: the day is taken as it is accepted.
    auto picked = std::make_shared<QDate>();
    QObject::connect(f.dialog, &QDialog::accepted, f.dialog,
                     [calendar, picked] { *picked = calendar->selectedDate(); });
    f.dialog->open();
    calendar->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    if (result != QDialog::Accepted || !picked->isValid()) co_return std::nullopt;
    co_return localMidnightMs(*picked);
}

}  // namespace ui
