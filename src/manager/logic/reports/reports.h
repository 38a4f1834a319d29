#pragma once
// The arithmetic behind the phone's read-only pages: recent invoices with their search and
// net, the 30 days summed over the shop computers, and the four lists (shifts, debtors,
// expiry, expenses). Pure: the pages draw what these answer.
#include "mireld/value.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QColor>
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>

namespace manager {

// One compact sale as uploaded by a shop computer.
struct SaleRecord {
    QString dev;
    QString key;
    cloud::SaleDoc sale;
};

enum class SaleState { sale, ret, voided };
SaleState saleState(const cloud::SaleDoc& sale);
QColor saleStateColor(SaleState state);
// Newest first by ts.
void sortNewestFirst(QList<SaleRecord>& sales);
// The sales whose number, cashier or customer holds the trimmed query (all when it is empty).
QList<SaleRecord> shownSales(const QList<SaleRecord>& sales, const QString& query);
// The sum of the totals of the sales that are not voided, a return counted negative.
qint64 netOf(const QList<SaleRecord>& sales);
// The distinct payment labels of the payments, in order of first appearance.
QStringList payLabels(const cloud::SaleDoc& sale);

// One day summed over the shop computers.
struct DayTotals {
    qint64 net = 0;
    qint64 count = 0;
    qint64 gp = 0;
    qint64 x = 0;
};
using DaySums = QMap<QString, DayTotals>;  // by day key, which sorts in date order
// The first day of the 30 that end today (calendar days, also across a clock change).
QString firstOfThirtyDays(const QDate& today);
// Adds one computer's days/<dev> entries to the sums.
void addDays(DaySums& sums, const mireld::ValueMap& days);
DayTotals totalOf(const DaySums& sums);
// The day with the greatest net, the earliest among equals; none without days.
std::optional<QString> bestDay(const DaySums& sums);
// The net total over the number of days, toward zero; 0 without days.
qint64 dailyAverage(const DaySums& sums);

// The four lists.
enum class ListKind { shifts, debtors, expiry, expenses };
// "shifts", "debtors", "expiry"; anything else is the expenses.
ListKind listKindOf(const QString& kind);
// An entry as the cloud holds it, read as the document of its list.
struct ListRow {
    QString dev;
    mireld::ValueMap entry;
    cloud::ShiftDoc shift() const { return cloud::ShiftDoc::fromMap(entry); }
    cloud::DebtorDoc debtor() const { return cloud::DebtorDoc::fromMap(entry); }
    cloud::ExpiryDoc expiry() const { return cloud::ExpiryDoc::fromMap(entry); }
    cloud::ExpenseDoc expense() const { return cloud::ExpenseDoc::fromMap(entry); }
};
void sortRows(ListKind kind, QList<ListRow>& rows);
// The summary's value: the sum of the shifts' variances, the balances owed or the expenses, or
// the number of batches for the expiry.
qint64 listSummary(ListKind kind, const QList<ListRow>& rows);
// Whole calendar days from today to the local date of expiryMs (negative once past).
qint64 daysLeft(const QDate& today, qint64 expiryMs);
QColor expiryColor(qint64 daysLeft);
// A debtor over a credit limit (a limit of 0 is none).
bool overLimit(qint64 balance, qint64 limit);

}  // namespace manager
