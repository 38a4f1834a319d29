/*
 * Maps a period key to its chip label, and to millisecond bounds and a report title computed from
 * the calendar date of now in local time.
 */
#include "ui/reports/period_bounds.h"

#include "core/i18n.h"

namespace ui {


namespace {

qint64 dayStartMs(const QDate& day) {
    return day.startOfDay().toMSecsSinceEpoch();
}

}  // namespace

const QStringList& periodKeys() {
    static const QStringList keys{QStringLiteral("today"), QStringLiteral("yesterday"), QStringLiteral("week"),
                                  QStringLiteral("month"), QStringLiteral("year")};
    return keys;
}

QString periodLabel(const QString& key) {
    if (key == u"yesterday") return i18n::tr(QStringLiteral("أمس"));
    if (key == u"week") return i18n::tr(QStringLiteral("7 أيام"));
    if (key == u"month") return i18n::tr(QStringLiteral("الشهر"));
    if (key == u"year") return i18n::tr(QStringLiteral("السنة"));
    if (key == u"custom") return i18n::tr(QStringLiteral("فترة محددة"));
    return i18n::tr(QStringLiteral("اليوم"));
}

PeriodBounds periodBounds(const QString& key, const std::optional<DayRange>& range, const QDateTime& now) {
    const QDateTime local = now.toLocalTime();
    const QDate today = local.date();
    const qint64 nowMs = local.toMSecsSinceEpoch();
    if (key == u"yesterday")
        return {dayStartMs(today.addDays(-1)), dayStartMs(today) - 1, i18n::tr(QStringLiteral("تقرير أمس"))};
    // addDays(-6) counts today as the seventh day: on the 10th the week starts at the 4th's
    // midnight.
    if (key == u"week") return {dayStartMs(today.addDays(-6)), nowMs, i18n::tr(QStringLiteral("تقرير آخر 7 أيام"))};
    if (key == u"month")
        return {dayStartMs(QDate(today.year(), today.month(), 1)), nowMs, i18n::tr(QStringLiteral("تقرير الشهر"))};
    if (key == u"year") return {dayStartMs(QDate(today.year(), 1, 1)), nowMs, i18n::tr(QStringLiteral("تقرير السنة"))};
    if (key == u"custom") {
        const DayRange days = range.value_or(DayRange{today, today});
        // E.g. the 3rd to the 5th gives the 3rd's midnight up to 1 ms before the 6th's midnight.
        return {dayStartMs(days.first), dayStartMs(days.second.addDays(1)) - 1, i18n::tr(QStringLiteral("تقرير فترة"))};
    }
    // Any other key, "today" included, runs from today's midnight to now.
    return {dayStartMs(today), nowMs, i18n::tr(QStringLiteral("تقرير اليوم"))};
}

}  // namespace ui
