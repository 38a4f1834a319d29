#pragma once
// Labels and buttons whose text is an Arabic source text shown in the UI language of the
// moment: set now and again on every language change, for as long as the widget lives.
#include <QAbstractButton>
#include <QLabel>
#include <QString>

namespace ui {

// A plain-text label showing tr(source); styleSheet, when given, is its look.
QLabel* trLabel(const QString& source, QWidget* parent, const QString& styleSheet = {});
// The button's text follows the language.
void trButton(QAbstractButton* button, const QString& source);
// The widget's tooltip follows the language.
void trToolTip(QWidget* widget, const QString& source);

}  // namespace ui
