#pragma once
// Finding an invoice from what a cashier scans or types: the receipt's code, a whole invoice
// number, or only its last digits.
//
// Only a text of digits alone is matched by its trailing digits; any other text must name an
// invoice exactly. A product name that holds a number ("بيبسي 1 لتر") therefore never opens the
// invoice that happens to end in that number.
#include "data/sale.h"

#include <QString>
#include <optional>

namespace services {

class Engine;

// The invoice number of a receipt code ("TOVRA|" + number + "|" ...), else the trimmed text.
QString invoiceFromCode(const QString& text);

// The sale the text names: text trimmed and its Arabic-Indic digits made ASCII, a receipt code
// read; digits alone by their trailing digits, anything else by the exact number. None when no
// sale matches or the text is empty. Storage errors reach the caller.
std::optional<data::Sale> findInvoice(Engine& engine, const QString& text);

}  // namespace services
