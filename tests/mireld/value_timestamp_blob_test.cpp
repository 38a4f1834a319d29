/*
 * Covers Timestamp and Blob. For timestamps it tests the ISO text form and its parsing, the
 * checked seconds and nanoseconds ranges, and conversions to and from QDateTime and microseconds.
 * It also tests ordering, equality and hashing. For blobs it tests base64, bytewise order and
 * diagnostic text.
 */
#include "mireld/errors.h"
#include "mireld/value.h"

#include <gtest/gtest.h>
#include <QTimeZone>

using namespace mireld;

namespace {

// The fraction has three digits when the nanoseconds are whole milliseconds, six when they are
// whole microseconds, and nine otherwise; 1500000 ns prints as .001500. Each text must parse back
// to the same timestamp.
TEST(Timestamp, TextFormUsesThreeSixOrNineFractionDigits) {
    struct Case {
        qint64 seconds;
        qint64 nanos;
        const char* text;
    };
    // The two range ends print as 0001-01-01 and 9999-12-31T23:59:59.999999999, and negative
    // seconds count back from the epoch.
    const Case cases[] = {
        {0, 0, "1970-01-01T00:00:00.000Z"},
        {0, 1500000, "1970-01-01T00:00:00.001500Z"},
        {0, 1, "1970-01-01T00:00:00.000000001Z"},
        {0, 123000000, "1970-01-01T00:00:00.123Z"},
        {0, 999999999, "1970-01-01T00:00:00.999999999Z"},
        {-1, 0, "1969-12-31T23:59:59.000Z"},
        {951782400, 0, "2000-02-29T00:00:00.000Z"},
        {1714557600, 250000, "2024-05-01T10:00:00.000250Z"},
        {Timestamp::kMinSeconds, 0, "0001-01-01T00:00:00.000Z"},
        {Timestamp::kMaxSeconds, 999999999, "9999-12-31T23:59:59.999999999Z"},
    };
    for (const Case& c : cases) {
        const Timestamp t(c.seconds, c.nanos);
        EXPECT_EQ(t.toIso8601String(), QString::fromLatin1(c.text));
        EXPECT_EQ(Timestamp::parse(t.toIso8601String()), t) << c.text;
    }
    EXPECT_EQ(Timestamp(0, 0).toString(), QStringLiteral("Timestamp(1970-01-01T00:00:00.000Z)"));
}

// Out-of-range seconds are reported ahead of bad nanoseconds, as the kMaxSeconds + 1 with -1 case
// shows.
TEST(Timestamp, RangesAreCheckedSecondsFirst) {
    struct Case {
        qint64 seconds;
        qint64 nanos;
        const char* messageStart;  // nullptr: valid
    };
    const Case cases[] = {
        {Timestamp::kMinSeconds, 0, nullptr},
        {Timestamp::kMaxSeconds, 999999999, nullptr},
        {Timestamp::kMinSeconds - 1, 0, "invalid seconds part "},
        {Timestamp::kMaxSeconds + 1, 0, "invalid seconds part "},
        {Timestamp::kMaxSeconds + 1, -1, "invalid seconds part "},
        {INT64_MAX, INT64_MAX, "invalid seconds part "},
        {0, 1000000000, "invalid nanoseconds part "},
        {0, -1, "invalid nanoseconds part "},
    };
    for (const Case& c : cases) {
        if (!c.messageStart) {
            EXPECT_NO_THROW(Timestamp(c.seconds, c.nanos));
            continue;
        }
        try {
            Timestamp(c.seconds, c.nanos);
            ADD_FAILURE() << c.seconds << " " << c.nanos;
        } catch (const ArgumentError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.messageStart))) << e.what();
        }
    }
    // The nanoseconds message shows the instant with the excess carried into seconds: 1000000000
    // ns prints as 00:00:01.000Z.
    try {
        Timestamp(0, 1000000000);
    } catch (const ArgumentError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("invalid nanoseconds part 1970-01-01T00:00:01.000Z"));
    }
}

// Digits past the ninth are dropped, offsets are folded into UTC, and a bare trailing dot is
// accepted. Text without a zone is read in local time, so the January case shifts by two hours and
// the July case by three.
TEST(Timestamp, ParseKeepsNineFractionDigitsAndTheZone) {
    // TZ is Africa/Cairo: UTC+2 in winter, UTC+3 in summer (2024).
    struct Case {
        const char* text;
        const char* utc;  // nullptr: not a timestamp
    };
    const Case cases[] = {
        {"2024-05-01T10:00:00.123456789123Z", "2024-05-01T10:00:00.123456789Z"},
        {"2024-05-01T10:00:00.5+02:00", "2024-05-01T08:00:00.500Z"},
        {"2024-05-01T10:00:00.000001-01:30", "2024-05-01T11:30:00.000001Z"},
        {"2024-05-01T10:00:00Z", "2024-05-01T10:00:00.000Z"},
        {"2024-05-01T10:00:00.Z", "2024-05-01T10:00:00.000Z"},
        {"2024-01-15T10:00:00", "2024-01-15T08:00:00.000Z"},
        {"2024-07-15T10:00:00.25", "2024-07-15T07:00:00.250Z"},
        {"0001-01-01T00:00:00.000Z", "0001-01-01T00:00:00.000Z"},
        {"", nullptr},
        {"nonsense", nullptr},
        {"2024-13-01T00:00:00Z", nullptr},
        {"2024-05-01T10:00:00.12x", nullptr},
        {"12.5", nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<Timestamp> t = Timestamp::tryParse(QString::fromLatin1(c.text));
        if (!c.utc) {
            EXPECT_FALSE(t.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(t.has_value()) << c.text;
        EXPECT_EQ(t->toIso8601String(), QString::fromLatin1(c.utc)) << c.text;
    }
    // parse throws a FormatError whose message is "timestamp " followed by the input.
    try {
        Timestamp::parse(QStringLiteral("nonsense"));
        ADD_FAILURE();
    } catch (const FormatError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("timestamp nonsense"));
    }
}

// toDateTime truncates to milliseconds, so 250999999 ns gives 250 ms, and it answers in UTC.
TEST(Timestamp, DateTimeAndMicrosecondConversions) {
    const QDateTime dt(QDate(2024, 5, 1), QTime(10, 0, 0, 250), QTimeZone::utc());
    EXPECT_EQ(Timestamp::fromDateTime(dt), Timestamp(1714557600, 250000000));
    EXPECT_EQ(Timestamp(1714557600, 250999999).toDateTime(), dt);
    EXPECT_EQ(Timestamp(1714557600, 0).toDateTime().timeSpec(), Qt::UTC);
    // Before the epoch the nanoseconds stay non-negative and the seconds step down: -1 ms becomes
    // (-1, 999000000) and -1 µs becomes (-1, 999999000).
    EXPECT_EQ(Timestamp::fromDateTime(QDateTime::fromMSecsSinceEpoch(-1, QTimeZone::utc())),
              Timestamp(-1, 999000000));
    EXPECT_EQ(Timestamp::fromMicrosecondsSinceEpoch(-1), Timestamp(-1, 999999000));
    // 1500001 µs splits into 1 s and 500001000 ns.
    EXPECT_EQ(Timestamp::fromMicrosecondsSinceEpoch(1500001), Timestamp(1, 500001000));
}

// compareTo orders by seconds, then by nanoseconds; the hash of (10, 3) is pinned at 173.
TEST(Timestamp, OrderEqualityAndHash) {
    const Timestamp a(1, 5), b(1, 6), c(2, 0);
    EXPECT_LT(a.compareTo(b), 0);
    EXPECT_LT(b.compareTo(c), 0);
    EXPECT_GT(c.compareTo(a), 0);
    EXPECT_EQ(a.compareTo(Timestamp(1, 5)), 0);
    EXPECT_EQ(a, Timestamp(1, 5));
    EXPECT_FALSE(a == b);
    EXPECT_EQ(Timestamp(10, 3).hashCode(), 173);
}

// Base64 uses the standard padded alphabet, empty text gives an empty blob, and indexed bytes read
// as unsigned.
TEST(Blob, Base64OrderEqualityAndText) {
    const Blob b(QByteArray("\x00\x01\xfe\xff", 4));
    EXPECT_EQ(b.toBase64(), QStringLiteral("AAH+/w=="));
    EXPECT_EQ(Blob::fromBase64(QStringLiteral("AAH+/w==")), b);
    EXPECT_EQ(Blob::fromBase64(QString()).size(), 0);
    EXPECT_EQ(b[2], 0xfe);
    EXPECT_EQ(b.size(), 4);
    EXPECT_EQ(b.hashCode(), 4);
    EXPECT_EQ(b.toString(), QStringLiteral("Blob(len: 4)"));

    // Characters outside the alphabet, a bad final group and non-ASCII text all throw FormatError.
    for (const char* bad : {"***", "AAH+/w=x", "ب"})
        EXPECT_THROW(Blob::fromBase64(QString::fromUtf8(bad)), FormatError) << bad;

    struct Case {
        QByteArray a, b;
        int sign;
    };
    // compareTo reads bytes as unsigned and decides at the first differing byte; when one blob is
    // a prefix of the other, the shorter ranks first.
    const Case cases[] = {
        {QByteArray("\x01\x02", 2), QByteArray("\x01\x03", 2), -1},
        {QByteArray("\x7f", 1), QByteArray("\x80", 1), -1},      // bytes are unsigned
        {QByteArray("\x02", 1), QByteArray("\x01\x09", 2), 1},   // common prefix first
        {QByteArray("\x01", 1), QByteArray("\x01\x00", 2), -1},  // the prefix first
        {QByteArray(), QByteArray("\x00", 1), -1},
        {QByteArray("ab"), QByteArray("ab"), 0},
    };
    for (const Case& c : cases) {
        const int r = Blob(c.a).compareTo(Blob(c.b));
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a.toHex().toStdString() << " " << c.b.toHex().toStdString();
        const int back = Blob(c.b).compareTo(Blob(c.a));
        EXPECT_EQ((back > 0) - (back < 0), -c.sign);
    }
}

}  // namespace
