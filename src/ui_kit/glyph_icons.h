#pragma once
// Small icons drawn in code for the shop front's header, pills and buttons, so they look the
// same on every machine whatever symbol fonts it has.
#include <QColor>
#include <QIcon>
#include <QPen>
#include <functional>

class QPainter;

namespace ui {

// An icon of the size drawn by draw on a 24 x 24 grid, sharp at twice the pixels.
QIcon drawnIcon(int size, const std::function<void(QPainter&)>& draw);
// The pen of the line icons: round ends and corners, so strokes meet cleanly at small sizes.
QPen iconPen(const QColor& color, double width = 2);

// A padlock, open or shut, in the colour.
QIcon padlockIcon(const QColor& color, bool open, int size = 18);
// A printer.
QIcon printerIcon(const QColor& color, int size = 18);
// A clock beside a small padlock: no shift.
QIcon clockLockIcon(const QColor& color, int size = 18);
// A cash drawer with a note in it: cash expected in the drawer.
QIcon drawerIcon(const QColor& color, int size = 18);
// Bars rising to an arrow: net sales.
QIcon salesIcon(const QColor& color, int size = 18);
// An arrow turning back: returns.
QIcon returnIcon(const QColor& color, int size = 18);
// A mobile phone: the owner's phone and the manager phones.
QIcon phoneIcon(const QColor& color, int size = 18);

}  // namespace ui
