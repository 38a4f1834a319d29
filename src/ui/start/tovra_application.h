#pragma once
// The program's application object. Every event passes through notify, which gives the shop
// face two guarantees:
// - an exception that escapes an event handler or a continuation run from the event loop is
//   written to the console ("Unhandled: " and the error) and the program goes on;
// - while input is blocked (the remote lock), no key, pointer, wheel or touch event reaches
//   any widget but the lock covers, in every window, dialogs included;
// - every window of its own hears the scanner from the moment it shows (scan_guard.h).
#include <QApplication>
#include <QPointer>
#include <functional>

namespace ui {

// The switch that the remote lock throws. Widgets marked with the property "inputCover" (and
// their children) still get input while it is on.
class InputGate {
  public:
    static bool blocked();
    static void setBlocked(bool on);
    // Whether notify must swallow this event now.
    static bool swallows(QObject* receiver, const QEvent* event);
    // Called with every window that becomes visible (the lock covers new dialogs too).
    static void setWindowShownHook(std::function<void(QWidget*)> hook);
    static void windowShown(QWidget* window);
};

class TovraApplication final : public QApplication {
    Q_OBJECT

  public:
    TovraApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ui
