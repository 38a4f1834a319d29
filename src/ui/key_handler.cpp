/*
 * Watches every key press and release in the application for as long as its owner lives, and hands
 * each one aimed at a widget to a callback that can consume it by returning true. screenIsCurrent
 * tells a callback whether a key belongs to a given screen.
 */
#include "ui/key_handler.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QWidget>

namespace ui {

KeyHandler::KeyHandler(QObject* owner, Fn fn) : QObject(owner), _fn(std::move(fn)) {
    qApp->installEventFilter(this);
}

KeyHandler::~KeyHandler() {
    if (qApp) qApp->removeEventFilter(this);
}

bool KeyHandler::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* target = qobject_cast<QWidget*>(watched);
    if (!target || _busy) return false;
    // The rollback restores _busy when _fn returns or throws, so only keys sent while _fn runs
    // skip it.
    const QScopedValueRollback busy(_busy, true);
    return _fn(static_cast<QKeyEvent*>(event), target);
}

bool screenIsCurrent(const QWidget* screen, const QWidget* target) {
    if (!screen || !target || !screen->isVisible()) return false;
    // A modal dialog that is the screen's own window still lets the screen's keys through.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != screen->window()) return false;
    return target->window() == screen->window();
}

}  // namespace ui
