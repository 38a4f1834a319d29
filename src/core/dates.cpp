#include "core/dates.h"

#include "core/i18n.h"

namespace core {

QString two(qint64 n) {
    return QString::number(n).rightJustified(2, u'0');
}

QDateTime localDateTime(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

QString dayKey(const QDateTime& local) {
    const QDate d = local.date();
    return QString::number(d.year()) + u'-' + two(d.month()) + u'-' + two(d.day());
}

QString monthKey(const QDateTime& local) {
    const QDate d = local.date();
    return QString::number(d.year()) + u'-' + two(d.month());
}

QString dayKey(qint64 ms) {
    return dayKey(localDateTime(ms));
}
QString monthKey(qint64 ms) {
    return monthKey(localDateTime(ms));
}

QString fmtDate(const QDateTime& local) {
    const QDate d = local.date();
    return two(d.day()) + u'/' + two(d.month()) + u'/' + QString::number(d.year());
}

QString fmtTime(const QDateTime& local) {
    const QTime t = local.time();
    const int h = t.hour();
    const int shown = h % 12 == 0 ? 12 : h % 12;
    // Translated when shown, so a receipt gets the mark of the receipt language.
    const QString mark = h >= 12 ? i18n::tr(QStringLiteral("م")) : i18n::tr(QStringLiteral("ص"));
    return two(shown) + u':' + two(t.minute()) + u' ' + mark;
}

QString fmtDateTime(const QDateTime& local) {
    return fmtDate(local) + QStringLiteral("  ") + fmtTime(local);
}

QString fmtDateTimeMs(qint64 ms) {
    return fmtDateTime(localDateTime(ms));
}

}  // namespace core
