/*
 * Keeps the floating calculator panel in step with the shared controller. sync() runs at
 * construction and on each changed signal, and it creates, places or deletes the panel. An event
 * filter on the host re-places the panel on each resize. The widget that had focus is recorded
 * when a panel is made and gets focus back when the panel is deleted.
 */
#include "ui/calculator/calc_layer.h"

#include "ui/calculator/calc_controller.h"
#include "ui/calculator/floating_calc.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace ui {

CalcLayer::CalcLayer(QWidget* host) : QObject(host), _host(host) {
    host->installEventFilter(this);
    connect(&calc(), &CalcController::changed, this, &CalcLayer::sync);
    sync();
}

CalcLayer::~CalcLayer() {
    delete _panel;
}

bool CalcLayer::eventFilter(QObject* watched, QEvent* event) {
    // A resize re-clamps the remembered position to the new size without writing it back to the
    // controller.
    if (watched == _host && event->type() == QEvent::Resize && _panel)
        _panel->move(calcPlacement(calc().pos(), _host->size()));
    // Returning false lets the host still handle its own resize.
    return false;
}

void CalcLayer::sync() {
    if (!calc().open()) {
        if (!_panel) return;
        // This is checked before the delete, since after it the panel and its children can no
        // longer be asked.
        const bool hadFocus = _panel->isAncestorOf(QApplication::focusWidget()) || _panel->hasFocus();
        delete _panel;
        // Focus goes back only if the panel held it; _focusBefore is a QPointer, so a widget
        // deleted in the meantime is skipped.
        if (hadFocus && _focusBefore) _focusBefore->setFocus(Qt::OtherFocusReason);
        _focusBefore = nullptr;
        return;
    }
    if (!_panel) {
        _focusBefore = QApplication::focusWidget();
        // A fresh panel has an empty expression and no history.
        _panel = new FloatingCalc(_host);
    }
    _panel->move(calcPlacement(calc().pos(), _host->size()));
    _panel->show();
    _panel->raise();
}

}  // namespace ui
