#pragma once
// Starting a coroutine that nobody waits for (a dialog opened from a click, a print started
// from a key): runGuarded keeps it running to its end, and an exception that escapes it is
// written to the console ("Unhandled: " and the error) instead of vanishing with the task.
#include <QCoro/QCoroTask>
#include <QDebug>
#include <exception>

namespace ui {

namespace detail {
template <typename T>
QCoro::Task<> guarded(QCoro::Task<T> task) {
    try {
        co_await task;
    } catch (const std::exception& e) {
        qCritical().noquote() << QStringLiteral("Unhandled: ") + QString::fromUtf8(e.what());
    } catch (...) {
        qCritical().noquote() << QStringLiteral("Unhandled: unknown exception");
    }
}
}  // namespace detail

// The task runs on by itself; the caller does not wait for it.
template <typename T>
void runGuarded(QCoro::Task<T> task) {
    detail::guarded(std::move(task));
}

}  // namespace ui
