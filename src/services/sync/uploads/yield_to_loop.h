#pragma once
// One turn of the event loop, so the counter's input and paint come between two slices of work.
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <chrono>

namespace services {

inline QCoro::Task<> yieldToLoop() {
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

}  // namespace services
