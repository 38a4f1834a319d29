#pragma once
// The icons of the catalogue's screens and of the checkout's quick edit, drawn in code so they
// look the same on every machine whatever symbol fonts it has.
#include <QColor>
#include <QIcon>

namespace ui {

QIcon pencilIcon(const QColor& color, int size = 18);
QIcon binIcon(const QColor& color, int size = 18);
QIcon searchIcon(const QColor& color, int size = 18);
// Four-pointed stars: generate, or arrange by itself.
QIcon sparkleIcon(const QColor& color, int size = 18);

}  // namespace ui
