#pragma once
// Icons of the sales journal and the returns, drawn in code like the shop front's others.
#include <QColor>
#include <QIcon>

namespace ui {

// A paper slip with a zigzag foot and printed lines: an invoice.
QIcon receiptIcon(const QColor& color, int size = 18);
// A scanner's frame corners around a code: scan a receipt.
QIcon scanIcon(const QColor& color, int size = 18);

}  // namespace ui
