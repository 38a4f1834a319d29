#include "ui/calculator/calc_controller.h"

#include <QSize>
#include <algorithm>

namespace ui {

void CalcController::toggle() {
    _open = !_open;
    emit changed();
}

void CalcController::close() {
    if (!_open) return;
    _open = false;
    emit changed();
}

void CalcController::setPos(QPoint pos) {
    if (pos == _pos) return;
    _pos = pos;
    emit changed();
}

CalcController& calc() {
    static CalcController* one = new CalcController;
    return *one;
}

QPoint calcPlacement(QPoint pos, QSize host) {
    // Below the panel's bottom edge the function-key bar and the rail's foot stay visible.
    if (pos.x() < 0) pos = QPoint(16, host.height() - kCalcHeight - 70);
    // The limits keep the whole width in and the title bar (60 px of it) reachable.
    const int maxX = host.width() - kCalcWidth;
    const int maxY = host.height() - 60;
    return QPoint(maxX < 0 ? 0 : std::clamp(pos.x(), 0, maxX), maxY < 0 ? 0 : std::clamp(pos.y(), 0, maxY));
}

}  // namespace ui
