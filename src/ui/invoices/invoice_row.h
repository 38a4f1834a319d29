#pragma once
// One row of the sales journal, painted on its card: an icon (a return's arrow in amber, a
// receipt in teal, grey when void), the number (struck through when void) over the time,
// cashier and customer, a pill for a void or a return, and the amount (negative for a return).
#include "data/sale.h"
#include "ui/widgets/card_list.h"

namespace ui {

inline constexpr int kInvoiceRowHeight = 64;

void paintInvoiceRow(const CardPaint& card, const data::Sale& sale);

}  // namespace ui
