// Rows that scroll sideways without scroll bars: the wheel moves them.
#include "ui/side_scroll.h"
#include "ui_fixture.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

namespace {

class SideScrollTest : public uitest::UiTest {};

TEST_F(SideScrollTest, TheWheelMovesARowSidewaysBothWays) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        QScrollArea area;
        area.setLayoutDirection(direction);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setWidgetResizable(true);
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        for (int i = 0; i < 30; ++i) row->addWidget(new QPushButton(QStringLiteral("chip %1").arg(i)));
        area.setWidget(strip);
        area.resize(300, 60);
        ui::makeSideScrollable(&area);
        area.show();
        QApplication::processEvents();
        QScrollBar* bar = area.horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const int start = bar->value();
        auto turn = [&](int notches) {
            const QPointF at(150, 30);
            QWheelEvent wheel(at, area.viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(area.viewport(), &wheel);
        };
        turn(-2);
        EXPECT_NE(bar->value(), start) << int(direction);
        const int moved = bar->value();
        turn(2);
        EXPECT_EQ(bar->value(), start) << int(direction);
        EXPECT_NE(moved, start);
    }
}

}  // namespace
