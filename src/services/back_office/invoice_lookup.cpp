/*
 * Reads an invoice number from scanned or typed text, a receipt code's second field included, and
 * looks its sale up in the engine.
 */
#include "services/back_office/invoice_lookup.h"

#include "core/digits.h"
#include "services/posting/engine.h"

namespace services {

QString invoiceFromCode(const QString& text) {
    const QString t = text.trimmed();
    if (t.startsWith(QStringLiteral("TOVRA|"))) {
        const QStringList parts = t.split(u'|');
        if (parts.size() >= 2) return parts[1];
    }
    return t;
}

std::optional<data::Sale> findInvoice(Engine& engine, const QString& text) {
    const QString no = invoiceFromCode(core::toWesternDigits(text.trimmed()));
    if (no.isEmpty()) return std::nullopt;
    bool digitsOnly = true;
    for (QChar c : no) digitsOnly = digitsOnly && c >= u'0' && c <= u'9';
    std::optional<data::Sale> sale = engine.findSaleByNo(no);
    // A sale whose number differs from the text is kept only when the text is all digits.
    if (sale && !digitsOnly && sale->no != no) return std::nullopt;
    return sale;
}

}  // namespace services
