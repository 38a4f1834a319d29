/*
 * Implements the journal's period bounds and its invoice filter: a type key and a search text
 * narrow a list of shared sales, and journalFigures sums what the filter kept. The key lists are
 * built once and returned by reference. An unknown period key gets today's label and bounds, and
 * an unknown type key gets the label "all" and, in invoiceMatches, passes every sale.
 */
#include "ui/invoices/invoice_filter.h"

#include <QDateTime>

namespace ui {

namespace journal {

const QStringList& periodKeys() {
    static const QStringList keys{QStringLiteral("today"), QStringLiteral("week"), QStringLiteral("month"),
                                  QStringLiteral("year"), QStringLiteral("all")};
    return keys;
}

QString periodLabel(const QString& key) {
    if (key == u"week") return QStringLiteral("أسبوع");
    if (key == u"month") return QStringLiteral("شهر");
    if (key == u"year") return QStringLiteral("سنة");
    if (key == u"all") return QStringLiteral("الكل");
    return QStringLiteral("اليوم");
}

// Example: at 10:00 on 15 March, "week" starts at 9 March 00:00, "month" at 1 March 00:00 and
// "year" at 1 January 00:00, all in local time.
PeriodBounds periodBounds(const QString& key, qint64 nowMs) {
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs).date();
    QDate start = today;
    if (key == u"week")
        start = today.addDays(-6);
    else if (key == u"month")
        start = QDate(today.year(), today.month(), 1);
    else if (key == u"year")
        start = QDate(today.year(), 1, 1);
    const qint64 from = key == u"all" ? 0 : start.startOfDay().toMSecsSinceEpoch();
    // The extra second keeps a sale stamped just after nowMs inside the period.
    return {from, nowMs + 1000};
}

}  // namespace journal

const QStringList& typeKeys() {
    static const QStringList keys{QStringLiteral("all"), QStringLiteral("sale"), QStringLiteral("return"),
                                  QStringLiteral("void")};
    return keys;
}

QString typeLabel(const QString& key) {
    if (key == u"sale") return QStringLiteral("مبيعات");
    if (key == u"return") return QStringLiteral("مرتجعات");
    if (key == u"void") return QStringLiteral("ملغية");
    return QStringLiteral("الكل");
}

QString invoiceQuery(const QString& text) {
    return text.trimmed().toLower();
}

bool invoiceMatches(const data::Sale& sale, const QString& type, const QString& query) {
    const bool isVoid = sale.status == u"void";
    const bool isReturn = sale.kind == u"return";
    // The three type checks leave "all" and unknown keys unfiltered; "sale" drops both voided
    // sales and returns.
    if (type == u"sale" && (isVoid || isReturn)) return false;
    if (type == u"return" && !isReturn) return false;
    if (type == u"void" && !isVoid) return false;
    // An empty query keeps every sale that passed the type check.
    if (query.isEmpty()) return true;
    if (sale.no.toLower().contains(query) || sale.customerName.toLower().contains(query) ||
        sale.cashierName.toLower().contains(query))
        return true;
    // Product names match case-insensitively anywhere; a barcode must equal the whole query.
    for (const data::SaleLine& l : sale.lines)
        if (l.name.contains(query, Qt::CaseInsensitive) || (!l.barcode.isEmpty() && l.barcode == query))
            return true;
    return false;
}

JournalFigures journalFigures(const QList<SaleRef>& sales) {
    JournalFigures f;
    for (const SaleRef& s : sales) f.add(*s);
    return f;
}

// Sales are shared, not copied, and keep their given order.
QList<SaleRef> filterInvoices(const QList<SaleRef>& sales, const QString& type, const QString& text) {
    const QString query = invoiceQuery(text);
    QList<SaleRef> out;
    for (const SaleRef& s : sales)
        if (invoiceMatches(*s, type, query)) out.append(s);
    return out;
}

}  // namespace ui
