#pragma once
// How a sale of an older month is found by its number. The invoice index answers for the months
// recovery replays; when the journal prunes an entry of an older month it widens that month's
// number range for the entry's prefix first, and a lookup reads only the ledgers whose range
// holds the number asked for.
#include <QString>
#include <optional>

namespace services::invoices {

// The main database's store of ranges: {month, prefix, lo, hi} under "month|prefix".
inline const QString kInvoiceRanges = QStringLiteral("invoice_ranges");

// An invoice number as the counter writes it: a prefix ending in "-" and at least six digits
// ("01-P1-000123", "R-01-P1-000001").
struct InvoiceNo {
    QString prefix;
    qint64 n = 0;
};

QString formatNo(const QString& prefix, qint64 n);
// None unless formatNo gives the number back exactly: only such numbers can be found again
// from a range.
std::optional<InvoiceNo> parseNo(const QString& no);

}  // namespace services::invoices
