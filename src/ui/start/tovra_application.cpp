/*
 * Holds the remote lock's input switch and the application object that enforces it. notify first
 * asks InputGate::swallows. While the lock is on, an input event aimed outside any widget marked
 * "inputCover" is answered as handled and never delivered. Other events are delivered normally.
 * After a Show of a window, a top-level plain window gets the scanner guard, and every window is
 * passed to the shown hook. Exceptions from delivery are logged, and the event returns false.
 */
#include "ui/start/tovra_application.h"

#include "ui/scanner/scan_guard.h"

#include <QDebug>
#include <QDialog>
#include <QEvent>
#include <QWidget>
#include <exception>
#include <typeinfo>

namespace ui {
namespace {

// This is one flag for the whole process. swallows reads it on every event.
bool gBlocked = false;

std::function<void(QWidget*)>& shownHook() {
    // The hook is a function-local static that stays empty until set, which is why windowShown
    // checks it before calling.
    static std::function<void(QWidget*)> hook;
    return hook;
}

// Hover, enter and drag events are counted as input too, so nothing under the lock reacts to the
// pointer. Paint, focus and other event types still pass.
bool isInput(QEvent::Type t) {
    switch (t) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Enter:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
            return true;
        default:
            return false;
    }
}

// This walks up the parent chain, so a button inside a marked panel passes, as does the marked
// widget itself.
bool insideCover(QObject* o) {
    for (; o; o = o->parent())
        if (o->property("inputCover").toBool()) return true;
    return false;
}

}  // namespace

bool InputGate::blocked() {
    return gBlocked;
}

void InputGate::setBlocked(bool on) {
    gBlocked = on;
}

// When the lock is off this stops at the first test, so ordinary events cost one flag read.
bool InputGate::swallows(QObject* receiver, const QEvent* event) {
    return gBlocked && isInput(event->type()) && !insideCover(receiver);
}

void InputGate::setWindowShownHook(std::function<void(QWidget*)> hook) {
    shownHook() = std::move(hook);
}

void InputGate::windowShown(QWidget* window) {
    if (shownHook()) shownHook()(window);
}

TovraApplication::TovraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TovraApplication::notify(QObject* receiver, QEvent* event) {
    // A swallowed event never reaches QApplication::notify, so event filters do not see it either.
    if (InputGate::swallows(receiver, event)) return true;
    try {
        // The Show checks run after delivery, so the window has already handled its own show.
        const bool done = QApplication::notify(receiver, event);
        if (event->type() == QEvent::Show && receiver->isWidgetType() &&
            static_cast<QWidget*>(receiver)->isWindow()) {
            auto* window = static_cast<QWidget*>(receiver);
            // Every window of its own hears the scanner from the moment it shows: a scan into
            // any of its fields not made for codes is refused, and so in every dialog over it.
            if (window->windowType() == Qt::Window && !window->parentWidget() && !qobject_cast<QDialog*>(window))
                guardWindow(window);
            // Unlike the scanner guard, the hook hears dialogs and owned windows too.
            InputGate::windowShown(window);
        }
        return done;
    } catch (const std::exception& e) {
        qCritical().noquote() << "Unhandled: " + QString::fromUtf8(e.what()) + "\n" +
                                     QString::fromLatin1(typeid(e).name());
    } catch (...) {
        qCritical().noquote() << "Unhandled: unknown exception";
    }
    // Reached only after a caught exception, which reports the event as unhandled.
    return false;
}

}  // namespace ui
