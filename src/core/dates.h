#pragma once
// Text forms of dates and times, always in the computer's local time, and the day and month
// keys that name reports, backups, month ledgers and journal files.
// The current time comes from platform::Clock::instance().
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace core {

// n in decimal, left-padded with "0" to two characters.
QString two(qint64 n);

// The local date-time of ms since the epoch.
QDateTime localDateTime(qint64 ms);

QString dayKey(const QDateTime& local);    // "2026-03-07"
QString monthKey(const QDateTime& local);  // "2026-03"
QString dayKey(qint64 ms);
QString monthKey(qint64 ms);

QString fmtDate(const QDateTime& local);      // "07/03/2026"
QString fmtTime(const QDateTime& local);      // "02:05" + blank + translated am/pm mark
QString fmtDateTime(const QDateTime& local);  // fmtDate + two blanks + fmtTime
QString fmtDateTimeMs(qint64 ms);

}  // namespace core
