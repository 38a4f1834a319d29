#include "services/posting/invoice_ranges.h"

namespace services::invoices {

QString formatNo(const QString& prefix, qint64 n) {
    return prefix + QString::number(n).rightJustified(6, u'0');
}

std::optional<InvoiceNo> parseNo(const QString& no) {
    const qsizetype dash = no.lastIndexOf(u'-');
    if (dash < 0) return std::nullopt;
    const QStringView digits = QStringView(no).mid(dash + 1);
    if (digits.size() < 6 || digits.size() > 18) return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9') return std::nullopt;
    const InvoiceNo parsed{no.left(dash + 1), digits.toLongLong()};
    // Only numbers the counter's form gives back exactly can be found again from a range.
    if (formatNo(parsed.prefix, parsed.n) != no) return std::nullopt;
    return parsed;
}

}  // namespace services::invoices
