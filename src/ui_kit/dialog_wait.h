#pragma once
// Waiting for a dialog inside a coroutine: co_await waitForDialog(dialog) shows nothing by
// itself; it resumes when the dialog finishes (with its result code) or is destroyed without
// finishing (Rejected). No nested event loop runs.
#include <QDialog>
#include <QPointer>
#include <coroutine>
#include <memory>

namespace ui {

class DialogAwaiter {
  public:
    explicit DialogAwaiter(QDialog* dialog) : _dialog(dialog) {}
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
    std::shared_ptr<State> _state;
};

inline DialogAwaiter waitForDialog(QDialog* dialog) {
    return DialogAwaiter(dialog);
}

}  // namespace ui
