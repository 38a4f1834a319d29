#pragma once
// Pieces both tabs of the labels screen are made of: the scrolling page, a product row of a
// result list, a layout emptied for a rebuild, and the search field's magnifier.
#include <QColor>
#include <QIcon>
#include <QString>

class QLayout;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace ui {

// Fills tab with a frameless vertical scroll area and answers the column of its page (14 px
// margins).
QVBoxLayout* scrollingPage(QWidget* tab);
// A flat row of a result list: the product's name, and trailing at the end of the row.
QPushButton* productRow(QWidget* parent, const QString& objectName, const QString& name, const QString& trailing);
// Removes and deletes every item of layout and its widget.
void clearLayout(QLayout* layout);
// A magnifying glass drawn in code, the same on every machine.
QIcon magnifierIcon(const QColor& color, int size = 18);

}  // namespace ui
