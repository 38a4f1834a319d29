/*
 * Keeps one scanner rhythm for a topmost window and every window over it, fed by an
 * application-wide event filter. Each key release is noted, and each press or shortcut question is
 * heard, except a press sent through replay, which was already heard when it first came. The
 * filter never stops an event.
 */
#include "ui/scanner/scan_watch.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace ui {

ScanWatch::ScanWatch(QWidget* window) : QObject(window) {
    qApp->installEventFilter(this);
}

QWidget* ScanWatch::topOf(QWidget* widget) {
    QWidget* top = widget->window();
    while (QWidget* up = top->parentWidget()) top = up->window();
    return top;
}

ScanWatch* ScanWatch::of(QWidget* widget) {
    QWidget* top = topOf(widget);
    // Only a direct child of the topmost window counts; the first caller makes the watch, parented
    // to that window.
    if (auto* watch = top->findChild<ScanWatch*>(QString(), Qt::FindDirectChildrenOnly)) return watch;
    return new ScanWatch(top);
}

void ScanWatch::replay(QWidget* target, QKeyEvent& press) {
    _replaying = true;
    QApplication::sendEvent(target, &press);
    _replaying = false;
}

bool ScanWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyRelease) {
        _rhythm.letGo(*static_cast<QKeyEvent*>(event));
    } else if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && !_replaying) {
        _rhythm.hear(*static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
