/*
 * Tests the date and time helpers: two-digit padding, the day and month keys, the day/month/year
 * date, the 12-hour clock with a mark that follows the language, and the keys and text derived
 * from the platform clock's milliseconds. Times are built as local wall-clock QDateTimes, while
 * the last test pins the clock through a scope so that Clock::instance() returns set UTC instants.
 * The language is global i18n state, so the one test that changes it restores Arabic on scope exit
 * and leaves later tests unaffected.
 */
#include "core/dates.h"

#include "core/i18n.h"
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

using namespace core;

// These are the marks fmtTime appends under Arabic. As the cases show, kPm goes after noon and kAm
// before it.
const QString kPm = QStringLiteral("م");
const QString kAm = QStringLiteral("ص");

// Parses an ISO text ending in Z as UTC and returns epoch milliseconds. These are fed to the fixed
// clock, so each case is an exact instant rather than a local time.
qint64 utcMs(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

// Seconds default to 0. The QDateTime has no zone given, so it is read as local time, as the key
// and format helpers see it.
QDateTime local(int y, int mo, int d, int h, int mi, int s = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s));
}

// Pads to at least two digits but never cuts, so 123 stays three digits.
TEST(DatesTest, PadsToTwo) {
    EXPECT_EQ(two(0), u"00");
    EXPECT_EQ(two(5), u"05");
    EXPECT_EQ(two(12), u"12");
    EXPECT_EQ(two(123), u"123");
}

TEST(DatesTest, KeysAndDates) {
    const QDateTime t = local(2026, 3, 7, 9, 5);
    EXPECT_EQ(dayKey(t), u"2026-03-07");
    EXPECT_EQ(monthKey(t), u"2026-03");
    EXPECT_EQ(fmtDate(t), u"07/03/2026");
    // The year is written as it is, never padded.
    EXPECT_EQ(dayKey(local(999, 1, 2, 0, 0)), u"999-01-02");
    EXPECT_EQ(fmtDate(local(999, 1, 2, 0, 0)), u"02/01/999");
}

// Uses a 12-hour clock. Hour 0 shows as 12 with the morning mark, hour 12 as 12 with the afternoon
// mark, and seconds are dropped rather than rounded, so 11:59:59 shows "11:59".
TEST(DatesTest, TimeOfDayWithMarks) {
    struct Case {
        int h, m, s;
        const char* clock;
        bool pm;
    } const cases[] = {
        {14, 5, 0, "02:05", true},    {0, 30, 0, "12:30", false}, {12, 0, 0, "12:00", true},
        {11, 59, 59, "11:59", false}, {23, 59, 0, "11:59", true}, {9, 7, 45, "09:07", false},
        {0, 0, 0, "12:00", false},    {13, 0, 0, "01:00", true},
    };
    for (const Case& c : cases) {
        const QString expected = QLatin1String(c.clock) + u' ' + (c.pm ? kPm : kAm);
        EXPECT_EQ(fmtTime(local(2026, 3, 7, c.h, c.m, c.s)), expected) << c.h << ":" << c.m;
    }
    // The date and the time are joined by two spaces.
    EXPECT_EQ(fmtDateTime(local(2026, 3, 7, 14, 5)), QStringLiteral("07/03/2026  02:05 ") + kPm);
}

TEST(DatesTest, MarksFollowTheLanguage) {
    // The destructor runs however the test body ends, putting both languages back to Arabic for
    // the tests that follow.
    struct RestoreArabic {
        ~RestoreArabic() {
            i18n::setAppLang(QStringLiteral("ar"));
            i18n::setReceiptLang(QStringLiteral("ar"));
        }
    } restore;
    const QDateTime afternoon = local(2026, 3, 7, 14, 5);
    i18n::setReceiptLang(QStringLiteral("en"));
    // The receipt language holds only inside the call. The next line shows the app language, still
    // Arabic, outside it.
    EXPECT_EQ(i18n::inReceiptLang([&] { return fmtTime(afternoon); }), u"02:05 PM");
    EXPECT_EQ(fmtTime(afternoon), QStringLiteral("02:05 ") + kPm);
    // Once the app language is English, plain fmtTime uses AM/PM with no lending.
    i18n::setAppLang(QStringLiteral("en"));
    EXPECT_EQ(fmtTime(local(2026, 3, 7, 0, 30)), u"12:30 AM");
}

// The keys of "now" come from the pinned clock in Cairo's local time, which moves between
// UTC+2 and UTC+3 during 2026: a UTC-based key would put these sales in the wrong day or
// month ledger.
TEST(DatesTest, NowFromThePinnedClockInLocalTime) {
    struct Case {
        const char* utc;
        const char* day;
        const char* month;
        const char* shown;
    } const cases[] = {
        {"2026-03-31T22:30:00Z", "2026-04-01", "2026-04", "01/04/2026  12:30 "},
        {"2026-03-31T21:59:00Z", "2026-03-31", "2026-03", "31/03/2026  11:59 "},
        {"2026-06-30T21:30:00Z", "2026-07-01", "2026-07", "01/07/2026  12:30 "},  // summer time
        {"2026-10-29T20:30:00Z", "2026-10-29", "2026-10", "29/10/2026  11:30 "},  // summer time
        {"2026-10-29T21:30:00Z", "2026-10-29", "2026-10", "29/10/2026  11:30 "},  // the repeated hour
        {"2026-12-31T22:00:00Z", "2027-01-01", "2027-01", "01/01/2027  12:00 "},
    };
    // While scope lives, Clock::instance() answers with this clock. Each clock.set moves it to the
    // case's instant.
    platform::FixedClock clock;
    platform::ScopedClock scope(clock);
    for (const Case& c : cases) {
        // For example, 2026-03-31T22:30Z plus two hours is 00:30 on 1 April, so the day key is
        // 2026-04-01 and the shown time is 12:30.
        clock.set(utcMs(c.utc));
        const qint64 now = platform::Clock::instance().nowMs();
        EXPECT_EQ(dayKey(now), QLatin1String(c.day)) << c.utc;
        EXPECT_EQ(monthKey(now), QLatin1String(c.month)) << c.utc;
        // The QDateTime path through localNow must give the same day as the millisecond path.
        EXPECT_EQ(dayKey(platform::Clock::instance().localNow()), QLatin1String(c.day)) << c.utc;
        const QString shown = fmtDateTimeMs(now);
        // Only the prefix is compared, because the mark after the time depends on the language.
        EXPECT_TRUE(shown.startsWith(QLatin1String(c.shown))) << c.utc << " " << shown.toStdString();
    }
}

}  // namespace
