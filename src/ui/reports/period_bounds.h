#pragma once
// The periods of the reports screen: today, yesterday, the last 7 days, this month, this year
// and a picked range of days, each as a span of local time with both ends included.
//
// Days are counted on the calendar, not in 24-hour steps, so a period across a daylight-saving
// change starts at its first day's own midnight; a day whose midnight does not exist starts
// at its first moment. A picked range ends 1 ms before the midnight after its last day, so the
// whole last second of that day is in it.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

namespace ui {

using DayRange = std::pair<QDate, QDate>;  // first and last day, both included

struct PeriodBounds {
    qint64 from = 0;  // ms, included
    qint64 to = 0;    // ms, included
    QString title;    // translated in the language of the moment
    bool operator==(const PeriodBounds&) const = default;
};

// The five period chips' keys in toolbar order; "custom" is the range chip.
const QStringList& periodKeys();
// The chip's label of a key, translated.
QString periodLabel(const QString& key);

// The bounds of key at now (local time). Any unknown key is "today"; "custom" without a range
// is today's whole day.
PeriodBounds periodBounds(const QString& key, const std::optional<DayRange>& range, const QDateTime& now);

}  // namespace ui
