/*
 * Converts Timestamp's pair of seconds and nanoseconds to and from QDateTime, microsecond counts
 * and ISO 8601 text. Every factory goes through the constructor, which checks the range. Counts
 * are split with floor division, so times before 1970 still get nanoseconds in [0, 1e9). Qt reads
 * parsed text except for its fraction, and output uses a civil-date calculation of its own.
 */
#include "mireld/errors.h"
#include "mireld/value.h"

namespace mireld {

namespace {

constexpr qint64 kNanosPerSecond = 1000000000;

// Rounds toward negative infinity, where C++ rounds toward zero: floorDiv(-7, 2) has q = -3 and
// remainder -1 with differing signs, so it gives -4.
qint64 floorDiv(qint64 a, qint64 b) {
    qint64 q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The result always has the divisor's sign: floorMod(-7, 2) = -7 - (-4 × 2) = 1.
qint64 floorMod(qint64 a, qint64 b) {
    return a - floorDiv(a, b) * b;
}

struct Civil {
    qint64 year;
    int month, day, hour, minute, second;
};

// Proleptic Gregorian date of a count of seconds since 1970-01-01T00:00:00Z.
Civil civilFromSeconds(qint64 seconds) {
    // Shifting by 719468 days makes the computed years start on the first of March, split into
    // 400-year eras of 146097 days. A leap day then falls last in its year, and January and
    // February (mp 10 and 11) count in the year before, which the month <= 2 term corrects.
    const qint64 days = floorDiv(seconds, 86400);
    const qint64 secs = floorMod(seconds, 86400);
    const qint64 z = days + 719468;
    const qint64 era = floorDiv(z, 146097);
    const qint64 doe = z - era * 146097;
    const qint64 yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const qint64 doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const qint64 mp = (5 * doy + 2) / 153;
    const int day = int(doy - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const qint64 year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {year, month, day, int(secs / 3600), int(secs / 60 % 60), int(secs % 60)};
}

// Pads after the sign: year 5 gives "0005", and -5 gives "-0005".
void appendDigits(QString& out, qint64 value, int width) {
    if (value < 0) {
        out += QLatin1Char('-');
        value = -value;
    }
    out += QString::number(value).rightJustified(width, QLatin1Char('0'));
}

// "YYYY-MM-DDTHH:MM:SS." followed by the shortest of 3, 6 or 9 fraction digits, then "Z".
QString isoText(qint64 seconds, qint64 nanos) {
    const Civil c = civilFromSeconds(seconds);
    QString out;
    out.reserve(30);
    appendDigits(out, c.year, 4);
    out += QLatin1Char('-');
    appendDigits(out, c.month, 2);
    out += QLatin1Char('-');
    appendDigits(out, c.day, 2);
    out += QLatin1Char('T');
    appendDigits(out, c.hour, 2);
    out += QLatin1Char(':');
    appendDigits(out, c.minute, 2);
    out += QLatin1Char(':');
    appendDigits(out, c.second, 2);
    out += QLatin1Char('.');
    // Uses the fewest digits that lose nothing: 120000000 ns gives ".120", 1500 ns gives
    // ".000001500", and 0 gives ".000".
    if (nanos % 1000 != 0)
        appendDigits(out, nanos, 9);
    else if (nanos % 1000000 != 0)
        appendDigits(out, nanos / 1000, 6);
    else
        appendDigits(out, nanos / 1000000, 3);
    out += QLatin1Char('Z');
    return out;
}

// The date and time an out-of-range pair stands for, for error messages.
QString describeInstant(qint64 seconds, qint64 nanos) {
    // Whole seconds are folded out of the nanoseconds first: 1500000000 ns adds 1 s and keeps
    // 500000000 ns, while -1 ns takes 1 s away and keeps 999999999.
    if (nanos >= kNanosPerSecond || nanos < 0) {
        const qint64 carry = floorDiv(nanos, kNanosPerSecond);
        if ((carry > 0 && seconds > INT64_MAX - carry) || (carry < 0 && seconds < INT64_MIN - carry))
            return QString::number(seconds) + QLatin1Char('s') + QString::number(nanos) +
                   QStringLiteral("ns");
        seconds += carry;
        nanos = floorMod(nanos, kNanosPerSecond);
    }
    // Seconds beyond half the 64-bit range are shown as a bare count rather than a date.
    if (seconds > INT64_MAX / 2 || seconds < INT64_MIN / 2)
        return QString::number(seconds) + QLatin1Char('s');
    return isoText(seconds, nanos);
}

}  // namespace

Timestamp::Timestamp(qint64 seconds, qint64 nanoseconds) : _seconds(seconds), _nanos(nanoseconds) {
    // Seconds are checked first, so a pair wrong in both reports the seconds; the range runs from
    // year 1 through 9999 in UTC.
    if (seconds < kMinSeconds || seconds > kMaxSeconds)
        throw ArgumentError(QStringLiteral("invalid seconds part ") + describeInstant(seconds, nanoseconds),
                            QStringLiteral("seconds"), Value(seconds));
    if (nanoseconds < 0 || nanoseconds >= kNanosPerSecond)
        throw ArgumentError(
            QStringLiteral("invalid nanoseconds part ") + describeInstant(seconds, nanoseconds),
            QStringLiteral("nanoseconds"), Value(nanoseconds));
}

// Floor division keeps nanoseconds non-negative before 1970: -1 µs becomes -1 s and 999999000 ns.
Timestamp Timestamp::fromMicrosecondsSinceEpoch(qint64 micros) {
    return Timestamp(floorDiv(micros, 1000000), floorMod(micros, 1000000) * 1000);
}

Timestamp Timestamp::fromDateTime(const QDateTime& t) {
    // QDateTime carries milliseconds; the microseconds are those times 1000.
    const qint64 ms = t.toMSecsSinceEpoch();
    return Timestamp(floorDiv(ms, 1000), floorMod(ms, 1000) * 1000000);
}

QDateTime Timestamp::toDateTime() const {
    // Digits below the millisecond are beyond what QDateTime holds.
    return QDateTime::fromMSecsSinceEpoch(_seconds * 1000 + _nanos / 1000000, Qt::UTC);
}

// Only the last '.' is taken as the fraction's start; text without one goes to Qt whole, at
// millisecond precision.
std::optional<Timestamp> Timestamp::tryParse(const QString& text) {
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) {
        const QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (!t.isValid()) return std::nullopt;
        return fromDateTime(t);
    }
    // Qt reads milliseconds only: parse with a zero fraction and take the digits ourselves.
    QString built = text.left(dot + 1) + QStringLiteral("000");
    QString fraction;
    qsizetype i = dot + 1;
    // Keeps at most nine fraction digits and drops the rest, so ".1234567891" yields 123456789 ns.
    // Whatever follows the first non-digit is appended after the zeroed fraction.
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) break;
        if (fraction.size() < 9) fraction += c;
    }
    built += QStringView(text).mid(i);
    const QDateTime t = QDateTime::fromString(built, Qt::ISODateWithMs);
    if (!t.isValid()) return std::nullopt;
    // Pads on the right to nanoseconds: digits "12" become 120000000, and no digits give 0.
    const qint64 nanos = fraction.leftJustified(9, QLatin1Char('0')).toLongLong();
    return Timestamp(floorDiv(t.toMSecsSinceEpoch(), 1000), nanos);
}

Timestamp Timestamp::parse(const QString& text) {
    std::optional<Timestamp> t = tryParse(text);
    if (!t) throw FormatError(QStringLiteral("timestamp ") + text);
    return *t;
}

QString Timestamp::toIso8601String() const {
    return isoText(_seconds, _nanos);
}

QString Timestamp::toString() const {
    return QStringLiteral("Timestamp(") + toIso8601String() + QLatin1Char(')');
}

// Comparing seconds first is enough because nanoseconds always lie in [0, 1e9).
int Timestamp::compareTo(const Timestamp& other) const {
    if (_seconds != other._seconds) return _seconds < other._seconds ? -1 : 1;
    if (_nanos != other._nanos) return _nanos < other._nanos ? -1 : 1;
    return 0;
}

}  // namespace mireld
