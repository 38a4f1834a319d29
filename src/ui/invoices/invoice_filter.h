#pragma once
// The sales journal's choices: the period (today, the last seven calendar days, this month,
// this year, everything) and the filter by type and by a search text, with the key figures of
// what the filter keeps.
#include "data/sale.h"
#include "services/back_office/invoice_list.h"

#include <QList>
#include <QString>
#include <memory>

namespace ui {

// Sales as the journal holds them: one object per sale, shared by the list and any invoice
// dialog open over it, so a void shows in both at once.
using SaleRef = std::shared_ptr<data::Sale>;

// The journal's own periods (the reports screen has others of its own).
namespace journal {

struct PeriodBounds {
    qint64 from = 0;  // ms, included
    qint64 to = 0;    // ms, included
};

// The period keys in the selector's order.
const QStringList& periodKeys();
// The period's Arabic source label ("اليوم", "أسبوع", "شهر", "سنة", "الكل").
QString periodLabel(const QString& key);

// Bounds in local time around nowMs: "today" from today's midnight, "week" from the midnight
// six calendar days back (not six times 24 hours, which is an hour off across a daylight-saving
// change), "month" from the 1st, "year" from 1 January, "all" from 0; to is now plus a second.
// An unknown key counts as "today".
PeriodBounds periodBounds(const QString& key, qint64 nowMs);

}  // namespace journal

// The type keys in the chips' order, and each chip's Arabic source label.
const QStringList& typeKeys();
QString typeLabel(const QString& key);

// Whether the sale passes the type ("all", "sale": neither a return nor void, "return",
// "void") and the query (already trimmed and lower-cased; empty keeps all): the number,
// customer or cashier containing it, a line's product name containing it whatever the case,
// or a line's barcode equal to it.
bool invoiceMatches(const data::Sale& sale, const QString& type, const QString& query);

// The query as the search field's text gives it.
QString invoiceQuery(const QString& text);

// Every entry kept, voided ones included, and the totals of those not voided, returns counted
// negative.
using JournalFigures = services::InvoiceFigures;
JournalFigures journalFigures(const QList<SaleRef>& sales);

// The sales that pass, in the order given.
QList<SaleRef> filterInvoices(const QList<SaleRef>& sales, const QString& type, const QString& text);

}  // namespace ui
