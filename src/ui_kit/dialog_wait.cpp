#include "ui_kit/dialog_wait.h"

namespace ui {

void DialogAwaiter::await_suspend(std::coroutine_handle<> handle) {
    _state = std::make_shared<State>();
    auto state = _state;
    auto resume = [state, handle](int result) {
        if (state->resumed) return;
        state->resumed = true;
        state->result = result;
        QObject::disconnect(state->finished);
        QObject::disconnect(state->destroyed);
        handle.resume();
    };
    state->finished = QObject::connect(_dialog, &QDialog::finished, [resume](int r) { resume(r); });
    state->destroyed =
        QObject::connect(_dialog, &QObject::destroyed, [resume] { resume(int(QDialog::Rejected)); });
}

}  // namespace ui
