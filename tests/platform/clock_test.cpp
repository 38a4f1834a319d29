#include "platform/clock.h"

#include <gtest/gtest.h>

namespace {

using platform::Clock;
using platform::FixedClock;
using platform::ScopedClock;

TEST(ClockTest, SystemClockByDefault) {
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 now = Clock::instance().nowMs();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST(ClockTest, FixedClockStandsStillUntilMoved) {
    FixedClock clock(1'700'000'000'000);
    EXPECT_EQ(clock.nowMs(), 1'700'000'000'000);
    clock.advance(1500);
    EXPECT_EQ(clock.nowMs(), 1'700'000'001'500);
    clock.set(42);
    EXPECT_EQ(clock.nowMs(), 42);
}

TEST(ClockTest, ScopedClocksNestAndRestore) {
    FixedClock outer(1000);
    FixedClock inner(2000);
    {
        ScopedClock a(outer);
        EXPECT_EQ(Clock::instance().nowMs(), 1000);
        {
            ScopedClock b(inner);
            EXPECT_EQ(Clock::instance().nowMs(), 2000);
            inner.advance(5);
            EXPECT_EQ(Clock::instance().nowMs(), 2005);
        }
        EXPECT_EQ(Clock::instance().nowMs(), 1000);
    }
    EXPECT_EQ(Clock::setInstance(nullptr), nullptr);  // nothing left installed
    EXPECT_GT(Clock::instance().nowMs(), 1'600'000'000'000);
}

// Cairo keeps summer time in 2026 from the last Friday of April to the last Thursday of
// October, so the local hour of one UTC instant differs by season.
TEST(ClockTest, LocalNowFollowsTheTimeZoneAcrossSummerTime) {
    struct Case {
        const char* utc;
        const char* local;
    } const cases[] = {
        {"2026-01-15T12:00:00Z", "2026-01-15 14:00"}, {"2026-07-01T12:00:00Z", "2026-07-01 15:00"},
        {"2026-04-23T21:59:00Z", "2026-04-23 23:59"},  // last minute of winter time
        {"2026-04-23T22:00:00Z", "2026-04-24 01:00"},  // midnight skipped
        {"2026-10-29T20:59:00Z", "2026-10-29 23:59"},  // summer time, first pass
        {"2026-10-29T21:00:00Z", "2026-10-29 23:00"},  // the repeated hour
    };
    for (const Case& c : cases) {
        FixedClock clock(QDateTime::fromString(QString::fromLatin1(c.utc), Qt::ISODate).toMSecsSinceEpoch());
        ScopedClock scope(clock);
        EXPECT_EQ(Clock::instance().localNow().toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                  QLatin1String(c.local))
            << c.utc;
    }
}

}  // namespace
