// Rows that scroll sideways without scroll bars: the wheel and a drag move them, a tap clicks.
#include "ui_kit/side_scroll.h"
#include "ui_fixture.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QWindow>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

class SideScrollTest : public uitest::UiTest {
  protected:
    // A row of 30 chips in a 300 px area, made side-scrollable, shown; counts the chips' clicks.
    void build(Qt::LayoutDirection direction) {
        area = std::make_unique<QScrollArea>();
        area->setLayoutDirection(direction);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setWidgetResizable(true);
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        for (int i = 0; i < 30; ++i) {
            auto* chip = new QPushButton(QStringLiteral("chip %1").arg(i));
            QObject::connect(chip, &QPushButton::clicked, [this] { ++clicks; });
            row->addWidget(chip);
        }
        area->setWidget(strip);
        area->resize(300, 60);
        ui::makeSideScrollable(area.get());
        area->show();
        QApplication::processEvents();
    }
    // Mouse input as the window system gives it: to the window, reaching the chip under it.
    void mouse(QEvent::Type type, QPoint at) {
        QWindow* window = area->window()->windowHandle();
        const QPoint p = area->viewport()->mapTo(area->window(), at);
        if (type == QEvent::MouseButtonPress) QTest::mousePress(window, Qt::LeftButton, {}, p);
        else if (type == QEvent::MouseMove) QTest::mouseMove(window, p);
        else QTest::mouseRelease(window, Qt::LeftButton, {}, p);
    }
    std::unique_ptr<QScrollArea> area;
    int clicks = 0;
};

TEST_F(SideScrollTest, TheWheelMovesARowSidewaysBothWays) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        build(direction);
        QScrollBar* bar = area->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const int start = bar->value();
        auto turn = [&](int notches) {
            const QPointF at(150, 30);
            QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(area->viewport(), &wheel);
        };
        turn(-2);
        EXPECT_NE(bar->value(), start) << int(direction);
        const int moved = bar->value();
        turn(2);
        EXPECT_EQ(bar->value(), start) << int(direction);
        EXPECT_NE(moved, start);
    }
}

TEST_F(SideScrollTest, APressAndDragMovesTheRowAndAShortPressStaysAClick) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        build(direction);
        QScrollBar* bar = area->horizontalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const int start = bar->value();
        const QPoint chip(150, 30);
        const auto tap = [&] {
            mouse(QEvent::MouseButtonPress, chip);
            // A finger rests a moment before it lifts: the scroller reads the gesture off the
            // time between events, so this pause is the input itself, not a wait.
            QTest::qWait(120);
            mouse(QEvent::MouseButtonRelease, chip);
            return QTest::qWaitFor([&] { return clicks == 1; }, 2000);
        };
        EXPECT_TRUE(tap()) << int(direction);
        EXPECT_EQ(bar->value(), start) << "a tap does not scroll";
        clicks = 0;

        // The row follows the finger (its start sits at the edge it reads from, so a drag
        // towards the left reveals more chips either way).
        QPoint at(250, 30);
        mouse(QEvent::MouseButtonPress, at);
        for (int i = 0; i < 12; ++i) {
            QTest::qWait(10);  // the finger's pace: the scroller measures speed in time
            at.rx() -= 10;
            mouse(QEvent::MouseMove, at);
        }
        mouse(QEvent::MouseButtonRelease, at);
        EXPECT_TRUE(QTest::qWaitFor([&] { return bar->value() != start; }, 2000)) << int(direction);
        EXPECT_EQ(clicks, 0) << "a drag is not a click";

        // The flick comes to rest by itself.
        QScroller* scroller = QScroller::scroller(area->viewport());
        EXPECT_TRUE(QTest::qWaitFor([&] { return scroller->state() == QScroller::Inactive; }, 5000));
        clicks = 0;
    }
}

}  // namespace
