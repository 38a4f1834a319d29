#pragma once
// Runs a coroutine to its end on a nested event loop, for tests and benchmarks only, and
// answers its result or throws what it threw. (QCoro's own waitFor never returns when the
// task throws.)
#include <QEventLoop>
#include <QCoro/QCoroTask>
#include <exception>
#include <optional>
#include <type_traits>

namespace cloudtest {

template <typename T>
T wait(QCoro::Task<T>&& task) {
    QEventLoop loop;
    bool done = false;
    std::exception_ptr error;
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> result;
    auto runner = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await task;
                result = true;
            } else {
                result = co_await task;
            }
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
        loop.quit();
    };
    runner();
    if (!done) loop.exec();
    if (error) std::rethrow_exception(error);
    if constexpr (!std::is_void_v<T>) return std::move(*result);
}

}  // namespace cloudtest
