// The day picker: the days it allows, the day it opens on, and the local midnight it answers,
// also on the day a daylight-saving change skips midnight (Cairo, TZ pinned by the tests).
#include "ui/widgets/date_picker.h"
#include "../ui_fixture.h"

#include <QAbstractItemView>
#include <QCalendarWidget>
#include <QPushButton>

namespace {

using uitest::cairo;
using uitest::child;
using uitest::topLevel;

// The fixture shows an 800x600 root for the picker to open over. calendar() and ok() find the
// dialog among the top-level widgets by its object name, so they work only while a picker is open.
class DatePickerTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _root.resize(800, 600);
        _root.show();
    }
    QCalendarWidget* calendar() { return child<QCalendarWidget>(topLevel("datePicker"), "datePickerCalendar"); }
    void ok() { QTest::mouseClick(child<QPushButton>(topLevel("datePicker"), "okButton"), Qt::LeftButton); }
    QWidget _root;
};

TEST_F(DatePickerTest, TodayAndMidnightFollowTheLocalClock) {
    // The expected dates rest on the fixture's pinned clock and Cairo time zone. localToday() is
    // the local date, and localMidnightMs() is the epoch milliseconds of its start.
    EXPECT_EQ(ui::localToday(), QDate(2026, 3, 5));
    EXPECT_EQ(ui::localMidnightMs(QDate(2026, 3, 5)), cairo("2026-03-05T00:00:00"));
    // Late in the evening, Cairo is already on the next day while UTC is not.
    _clock.set(cairo("2026-03-05T23:30:00"));
    EXPECT_EQ(ui::localToday(), QDate(2026, 3, 5));
    _clock.set(cairo("2026-03-06T00:30:00"));
    EXPECT_EQ(ui::localToday(), QDate(2026, 3, 6));
}

TEST_F(DatePickerTest, ADaylightSavingDayStartsAtItsFirstHourThatExists) {
    // Cairo moves its clocks from 00:00 to 01:00 on the last Friday of April.
    const QDate change(2026, 4, 24);
    // localMidnightMs() answers the first instant of the day that exists. One millisecond earlier
    // is still the previous date, and the day lasts 23 hours because an hour is skipped.
    const qint64 ms = ui::localMidnightMs(change);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(ms).date(), change);
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(ms - 1).date(), change.addDays(-1));
    // 23 * 3600 * 1000 is 82,800,000 ms; the LL makes the product a 64-bit value like the
    // difference it is compared with.
    EXPECT_EQ(ui::localMidnightMs(change.addDays(1)) - ms, 23 * 3600 * 1000LL);
}

TEST_F(DatePickerTest, AnswersThePickedDaysMidnightWithinTheRange) {
    const QDate today = ui::localToday();
    // The range runs from today to 3650 days ahead, and the picker opens 90 days ahead.
    auto task = ui::pickDate(&_root, {.initial = today.addDays(90), .first = today, .last = today.addDays(3650)});
    QCalendarWidget* cal = calendar();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->selectedDate(), today.addDays(90));
    EXPECT_EQ(cal->minimumDate(), today);
    EXPECT_EQ(cal->maximumDate(), today.addDays(3650));
    // A day outside the range cannot be chosen.
    cal->setSelectedDate(today.addDays(-3));
    // QCalendarWidget moves a selection below its minimum date up to the minimum.
    EXPECT_EQ(cal->selectedDate(), today);
    // This day lies inside the range only because the pinned today is 2026-03-05.
    cal->setSelectedDate(QDate(2026, 6, 1));
    ok();
    // answer() gives the optional the picker finished with; Ok yields the local midnight of the
    // selected day.
    EXPECT_EQ(uitest::answer(task), std::optional<qint64>(cairo("2026-06-01T00:00:00")));
}

// An initial day before the range opens on first, one after it opens on last, and one inside it
// opens as given. In each case Ok answers the midnight of the day shown.
TEST_F(DatePickerTest, OpensOnADayMovedIntoTheRange) {
    const QDate first(2026, 1, 1), last(2026, 1, 31);
    const std::pair<QDate, QDate> cases[] = {{QDate(2025, 12, 1), first},
                                             {QDate(2026, 5, 1), last},
                                             {QDate(2026, 1, 15), QDate(2026, 1, 15)}};
    for (const auto& [initial, shown] : cases) {
        auto task = ui::pickDate(&_root, {.initial = initial, .first = first, .last = last});
        ASSERT_NE(calendar(), nullptr);
        EXPECT_EQ(calendar()->selectedDate(), shown) << initial.toString(Qt::ISODate).toStdString();
        ok();
        EXPECT_EQ(uitest::answer(task), std::optional<qint64>(ui::localMidnightMs(shown)));
        // The event loop turns before the next case opens its own picker.
        QApplication::processEvents();
    }
}

// Cancel, Escape and closing the window, tried as how 0, 1 and 2, each end the task with nullopt.
TEST_F(DatePickerTest, CancelEscapeAndClosingAnswerNone) {
    for (int how = 0; how < 3; ++how) {
        // Only the initial day is given here, so first and last keep their defaults.
        auto task = ui::pickDate(&_root, {.initial = QDate(2026, 3, 10)});
        QWidget* d = topLevel("datePicker");
        ASSERT_NE(d, nullptr);
        if (how == 0) QTest::mouseClick(child<QPushButton>(d, "cancelButton"), Qt::LeftButton);
        if (how == 1) QTest::keyClick(d, Qt::Key_Escape);
        if (how == 2) d->close();
        EXPECT_EQ(uitest::answer(task), std::nullopt) << how;
        QApplication::processEvents();
    }
}

TEST_F(DatePickerTest, EnterOnADayPicksIt) {
    auto task = ui::pickDate(&_root, {.initial = QDate(2026, 3, 10)});
    ASSERT_NE(calendar(), nullptr);
    // Return on the calendar's own item view, not on Ok, must still pick the selected day.
    QWidget* view = calendar()->findChild<QAbstractItemView*>();
    ASSERT_NE(view, nullptr);
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_EQ(uitest::answer(task), std::optional<qint64>(cairo("2026-03-10T00:00:00")));
}

}  // namespace
