#pragma once
// The expenses of one calendar month, read from the month ledgers as typed records, for the
// expenses page and whoever else shows a month of them.
//
// The month runs from its first day at 00:00 local time to the first day of the next month at
// 00:00 minus one millisecond, so an expense of 23:59:59.999 on the last day belongs to it and
// not to the next, whatever daylight saving does on either edge.
#include "data/expense.h"

#include <QDate>
#include <QList>
#include <utility>

namespace data {
class Db;
}

namespace services {

// The first and the last millisecond of the month holding day, local time.
std::pair<qint64, qint64> monthBounds(QDate day);

// The month's expenses, newest first (equal times in the order stored). Creates no ledger
// file; read errors reach the caller.
QList<data::Expense> monthExpenses(data::Db& db, QDate day);

}  // namespace services
