/*
 * Builds pieces of plain Qt widgets that the labels tabs share: a scrolling page whose column the
 * caller fills, a flat clickable product row, a layout emptier that tabs call before each rebuild,
 * and a magnifier icon painted in code.
 */
#include "ui/labels/label_parts.h"

#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

QVBoxLayout* scrollingPage(QWidget* tab) {
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(tab);
    // A resizable widget makes the page follow the viewport's width, so the column lays out at the
    // width that is visible.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    // The page is the parent widget of the returned column, and the tabs reach it through
    // column->parentWidget().
    auto* page = new QWidget(scroll);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(12);
    scroll->setWidget(page);
    return column;
}

QPushButton* productRow(QWidget* parent, const QString& objectName, const QString& name, const QString& trailing) {
    auto* row = new QPushButton(parent);
    row->setObjectName(objectName);
    row->setFocusPolicy(Qt::NoFocus);
    row->setCursor(Qt::PointingHandCursor);
    row->setMinimumHeight(36);
    row->setStyleSheet(themed(QStringLiteral("QPushButton { border: none; border-bottom: 1px solid {line}; }"
                                             "QPushButton:hover { background: {line}; }")));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 0, 8, 0);
    auto* label = new QLabel(name, row);
    // Plain text shows a product name exactly as stored, never read as markup.
    label->setTextFormat(Qt::PlainText);
    h->addWidget(label, 1);
    h->addWidget(new QLabel(trailing, row));
    return row;
}

void clearLayout(QLayout* layout) {
    // takeAt(0) returns null once the layout is empty, which ends the loop. For a spacer, widget()
    // is null, so deleting it does nothing and only the item goes.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

QIcon magnifierIcon(const QColor& color, int size) {
    // A device pixel ratio of 2 keeps the drawing sharp on dense screens while the icon stays size
    // logical pixels wide.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke scales with the icon: at the default 18 px it is 2 px wide.
    p.setPen(QPen(color, size / 9.0, Qt::SolidLine, Qt::RoundCap));
    const double r = size * 0.3;
    const QPointF c(size * 0.42, size * 0.42);
    p.drawEllipse(c, r, r);
    p.drawLine(c + QPointF(r * 0.72, r * 0.72), QPointF(size * 0.88, size * 0.88));
    return QIcon(pm);
}

}  // namespace ui
