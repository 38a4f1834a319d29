/*
 * Turns milliseconds since the epoch, or a local QDateTime, into day and month keys and the shown
 * date and time texts. Each form is built with ReverseText from its last character back, so the
 * parts are put in the reverse of their reading order.
 */
#include "core/dates.h"

#include "core/fixed_point.h"
#include "core/i18n.h"

namespace core {

QString two(qint64 n) {
    // ReverseText writes only magnitudes, so a negative n goes through QString::number. Width 2
    // pads but never cuts: 5 gives "05" and 123 gives "123".
    if (n < 0) return QString::number(n).rightJustified(2, u'0');
    ReverseText text;
    text.number(quint64(n), 2);
    return text.text();
}

QDateTime localDateTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

namespace {

// The year as it is: never padded, and negative only for dates no shop will see.
void putYear(ReverseText& text, int year) {
    // The digits go in before the sign because the text is built backwards, so -44 reads "-44".
    text.number(magnitude(year));
    if (year < 0) text.put(u'-');
}

}  // namespace

QString dayKey(const QDateTime& local) {
    const QDate d = local.date();
    ReverseText text;
    // The day goes in first and the year last, so the key reads year-month-day, with month and day
    // padded to two digits.
    text.number(quint64(d.day()), 2);
    text.put(u'-');
    text.number(quint64(d.month()), 2);
    text.put(u'-');
    putYear(text, d.year());
    return text.text();
}

QString monthKey(const QDateTime& local) {
    const QDate d = local.date();
    ReverseText text;
    text.number(quint64(d.month()), 2);
    text.put(u'-');
    putYear(text, d.year());
    return text.text();
}

QString dayKey(qint64 ms) {
    return dayKey(localDateTime(ms));
}
QString monthKey(qint64 ms) {
    return monthKey(localDateTime(ms));
}

QString fmtDate(const QDateTime& local) {
    const QDate d = local.date();
    ReverseText text;
    // The year goes in first here, so it reads last: day/month/year.
    putYear(text, d.year());
    text.put(u'/');
    text.number(quint64(d.month()), 2);
    text.put(u'/');
    text.number(quint64(d.day()), 2);
    return text.text();
}

QString fmtTime(const QDateTime& local) {
    const QTime t = local.time();
    const int h = t.hour();
    // Hours 0 and 12 show as 12 and the others as h mod 12, so 13 shows as "01" and 0 as "12".
    const int shown = h % 12 == 0 ? 12 : h % 12;
    // Translated when shown, so a receipt gets the mark of the receipt language.
    const QString mark = h >= 12 ? i18n::tr(QStringLiteral("م")) : i18n::tr(QStringLiteral("ص"));
    ReverseText clock;
    // The minutes go in before the hour because of the backward build, giving "HH:MM".
    clock.number(quint64(t.minute()), 2);
    clock.put(u':');
    clock.number(quint64(shown), 2);
    QString text;
    text.reserve(clock.view().size() + 1 + mark.size());
    text += clock.view();
    text += u' ';
    text += mark;
    return text;
}

QString fmtDateTime(const QDateTime& local) {
    return fmtDate(local) + QStringLiteral("  ") + fmtTime(local);
}

QString fmtDateTimeMs(qint64 ms) {
    return fmtDateTime(localDateTime(ms));
}

}  // namespace core
