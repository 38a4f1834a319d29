#include "ui_kit/dialog_wait.h"

#include <QCoreApplication>

namespace ui {

void endWithOpener(QDialog* dialog, QWidget* opener) {
    if (!dialog || !opener || opener == dialog) return;
    // Deleted from the event loop: the opener is then wholly gone, and nothing of the dialog
    // (its hiding, its focus leaving) runs inside the opener's destructor.
    QObject::connect(opener, &QObject::destroyed, dialog, [dialog] { dialog->deleteLater(); });
}

void DialogAwaiter::await_suspend(std::coroutine_handle<> handle) {
    endWithOpener(_dialog, _opener);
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
    state->destroyed = QObject::connect(_dialog, &QObject::destroyed, [resume] {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [resume] { resume(int(QDialog::Rejected)); }, Qt::QueuedConnection);
    });
}

}  // namespace ui
