#pragma once
// The manager face's icons, drawn in code so they show alike on every phone and machine
// whatever symbol or emoji fonts it has. An icon is asked for by name ("home", "cart" ...) or
// by the emoji that stands for it ("🏠", "🛒" ...), so views that take an icon as text keep
// working; a text that names no drawn icon is shown as it is.
#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace manager::views {

// The drawing's name for an icon name or emoji; empty when none is drawn.
QString iconName(const QString& icon);
// The icon in the colour at size px; a null icon when iconName knows none.
QIcon mgrIcon(const QString& icon, const QColor& color, int size);
// A label showing the drawn icon, or the text itself when none is drawn.
QLabel* iconLabel(const QString& icon, const QColor& color, int size, QWidget* parent);

}  // namespace manager::views
