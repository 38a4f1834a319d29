#pragma once
// Waiting for a dialog inside a coroutine: co_await waitForDialog(dialog, opener) shows nothing
// by itself; it resumes when the dialog finishes (with its result code) or is destroyed without
// finishing (Rejected). No nested event loop runs.
//
// The rule of every wait, and the one way to follow it. A screen can end while a person is
// still answering it: the idle lock and a sign-out end the shell, with every page in it, under
// an open dialog. So a dialog lives no longer than the widget that opened it, and nothing of a
// screen is touched after a wait once the screen has gone:
//   - every dialog is waited for with waitForDialog(dialog, opener), the opener being the
//     widget it was opened from (the screen, a widget of it, or a dialog over it). When the
//     opener ends, the dialog is deleted and answers Rejected ("none" to its caller);
//   - the coroutine holds a QPointer to its screen, taken before its first wait, and checks it
//     first thing after every co_await (a dialog's, a print's, another coroutine's): a member,
//     a captured reference or anything the screen owns is touched only after that check. What
//     outlives every screen (the services, the shop's context) may be held in a local
//     reference taken before the wait.
// A destroyed dialog answers from the event loop, never from inside the destruction that took
// it: a dialog deleted together with its screen would otherwise resume its waiter in the
// screen's destructor, where a QPointer to the half-destroyed screen still answers.
#include <QDialog>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace ui {

class DialogAwaiter {
  public:
    DialogAwaiter(QDialog* dialog, QWidget* opener) : _dialog(dialog), _opener(opener) {}
    bool await_ready() const noexcept { return !_dialog; }
    void await_suspend(std::coroutine_handle<> handle);
    int await_resume() const noexcept { return _state ? _state->result : int(QDialog::Rejected); }

  private:
    struct State {
        int result = QDialog::Rejected;
        bool resumed = false;
        QMetaObject::Connection finished, destroyed;
    };
    QPointer<QDialog> _dialog;
    QPointer<QWidget> _opener;
    std::shared_ptr<State> _state;
};

// opener: the widget the dialog was opened from; the dialog ends with it. Null only where no
// widget opened it (the dialog then ends with its window).
inline DialogAwaiter waitForDialog(QDialog* dialog, QWidget* opener) {
    return DialogAwaiter(dialog, opener);
}

// Ties a dialog that nobody waits for to its opener, as waitForDialog does.
void endWithOpener(QDialog* dialog, QWidget* opener);

}  // namespace ui
