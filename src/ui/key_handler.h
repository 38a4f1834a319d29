#pragma once
// A screen's handler of the keyboard: it sees every key press and release of the application
// before the widget it is meant for, for as long as its owner lives, and consumes the key by
// answering true. The remote lock's input gate stops keys before any handler sees them. A key
// the handler sends on while it works (to a field, which may let it pass back up to the window)
// is not handed to it again: no key ever goes round between a handler and a widget.
#include <QObject>
#include <functional>

class QKeyEvent;
class QWidget;

namespace ui {

class KeyHandler final : public QObject {
  public:
    // target is the widget the key was sent to.
    using Fn = std::function<bool(QKeyEvent* event, QWidget* target)>;
    KeyHandler(QObject* owner, Fn fn);
    ~KeyHandler() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Fn _fn;
    bool _busy = false;  // _fn runs: a key it sends on is not its own to take again
};

// Whether keys sent to target belong to screen now: the screen shows, no modal dialog lies
// over the application, and target is in the screen's window.
bool screenIsCurrent(const QWidget* screen, const QWidget* target);

}  // namespace ui
