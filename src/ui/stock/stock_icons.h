#pragma once
// The back office's stock and purchase icons, drawn in code like the shop front's own
// (glyph_icons.h), so they look the same on every machine.
#include <QColor>
#include <QIcon>

namespace ui {

QIcon warehouseIcon(const QColor& color, int size = 18);   // a store with a roof: stock value
QIcon warningIcon(const QColor& color, int size = 18);     // a triangle with "!": below reorder
QIcon emptyCartIcon(const QColor& color, int size = 18);   // a cart with a minus: nothing left
QIcon inboxIcon(const QColor& color, int size = 18);       // an empty tray
QIcon checkIcon(const QColor& color, int size = 18);       // a tick in a circle
QIcon calendarIcon(const QColor& color, int size = 18, bool crossed = false);
QIcon truckIcon(const QColor& color, int size = 18);       // purchases

}  // namespace ui
