#pragma once
// Takes a widget off the screen now and deletes it at the next turn of the event loop. The
// checkout rebuilds its rows from inside their own click handlers (a minus button that voids
// its line, the pay button that disables itself); deleting them there would pull the widget
// out from under the event being delivered to it.
#include <QWidget>

namespace ui {

inline void discardLater(QWidget* w) {
    if (!w) return;
    w->hide();
    w->setParent(nullptr);
    w->deleteLater();
}

}  // namespace ui
