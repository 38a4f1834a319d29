#pragma once
// The magnifying glass at the start of the labels screen's search fields, drawn in code so it
// looks the same on every machine.
#include <QColor>
#include <QIcon>

namespace ui {

QIcon magnifierIcon(const QColor& color, int size = 18);

}  // namespace ui
