/*
 * Reads one local calendar month's expenses from the expenses store as an inclusive millisecond
 * range, then orders them newest first.
 */
#include "services/history/month_expenses.h"

#include "data/db.h"
#include "services/store_names.h"

#include <QDateTime>
#include <algorithm>

namespace services {

std::pair<qint64, qint64> monthBounds(QDate day) {
    const QDate first(day.year(), day.month(), 1);
    const qint64 from = QDateTime(first, QTime(0, 0)).toMSecsSinceEpoch();
    // Always starting from day 1 makes addMonths(1) land on the next month's first day; December's
    // first rolls into January of the next year.
    const qint64 next = QDateTime(first.addMonths(1), QTime(0, 0)).toMSecsSinceEpoch();
    return {from, next - 1};
}

QList<data::Expense> monthExpenses(data::Db& db, QDate day) {
    const auto [from, to] = monthBounds(day);
    QList<data::Expense> out;
    for (const mireld::ValueMap& m : db.queryRange(stores::kExpenses, from, to)) out.append(data::Expense::fromMap(m));
    // stable_sort keeps queryRange's order among equal times.
    std::stable_sort(out.begin(), out.end(), [](const data::Expense& a, const data::Expense& b) { return a.ts > b.ts; });
    return out;
}

}  // namespace services
