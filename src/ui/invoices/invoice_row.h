#pragma once
// One row of the sales journal, painted on its card: an icon (a return's arrow in amber, a
// receipt in teal, grey when void), the number (struck through when void) over the time,
// cashier and customer, a pill for a void or a return, and the amount (negative for a return).
#include "data/sale.h"
#include "ui/widgets/card_list.h"

namespace ui {

inline constexpr int kInvoiceRowHeight = 64;

void paintInvoiceRow(const CardPaint& card, const data::Sale& sale);

// The row's second line: the time, the cashier and the customer, in that order in the reading
// direction of the row (right to left when rtl).
QString invoiceRowMeta(const data::Sale& sale, bool rtl);

}  // namespace ui
