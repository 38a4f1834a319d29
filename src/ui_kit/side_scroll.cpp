#include "ui_kit/side_scroll.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QWheelEvent>

namespace ui {

namespace {

// Turns the wheel's up and down into left and right on the area's sideways bar.
class WheelSideways final : public QObject {
  public:
    explicit WheelSideways(QScrollArea* area) : QObject(area), _area(area) {}

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta = wheel->angleDelta();
        const int turn = delta.x() != 0 ? delta.x() : delta.y();
        if (turn == 0) return false;
        QScrollBar* bar = _area->horizontalScrollBar();
        // One notch (120) moves about three chips; turning down moves on in reading order (the
        // bar of a right-to-left row runs leftwards on screen by itself).
        const int step = turn * bar->singleStep() * 3 / 120;
        bar->setValue(bar->value() - step);
        return true;
    }

  private:
    QScrollArea* _area;
};

}  // namespace

void makeSideScrollable(QScrollArea* area) {
    area->horizontalScrollBar()->setSingleStep(40);
    area->viewport()->installEventFilter(new WheelSideways(area));
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties properties = scroller->scrollerProperties();
    properties.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy, QScrollerProperties::OvershootAlwaysOff);
    properties.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                               QScrollerProperties::OvershootAlwaysOff);
    // A press that does not move is handed to the chip at once: a tap stays a tap.
    properties.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0.05);
    scroller->setScrollerProperties(properties);
}

}  // namespace ui
