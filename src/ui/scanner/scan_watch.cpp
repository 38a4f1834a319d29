#include "ui/scanner/scan_watch.h"

#include "ui/scanner/scan_guard.h"

#include <QApplication>
#include <QDialog>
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
    if (auto* watch = top->findChild<ScanWatch*>(QString(), Qt::FindDirectChildrenOnly)) return watch;
    auto* watch = new ScanWatch(top);
    // A dialog guards all of itself; every other window, each of its fields that takes typing.
    if (!qobject_cast<QDialog*>(top)) typingGuard(top);
    return watch;
}

void ScanWatch::replay(QWidget* target, QKeyEvent& press) {
    _replaying = true;
    QApplication::sendEvent(target, &press);
    _replaying = false;
}

bool ScanWatch::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Show) {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (dialog && dialog->isModal() && dialog != parent() && topOf(dialog) == parent()) scanGuard(dialog);
    } else if (type == QEvent::KeyRelease) {
        _rhythm.letGo(*static_cast<QKeyEvent*>(event));
    } else if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && !_replaying) {
        _rhythm.hear(*static_cast<QKeyEvent*>(event));
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
