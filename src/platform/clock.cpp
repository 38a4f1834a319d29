/*
 * Wall time comes from Qt's epoch milliseconds and steady time from std::chrono::steady_clock,
 * which never goes back.
 */
#include "platform/clock.h"

#include <chrono>

namespace platform {

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

qint64 SystemClock::steadyMs() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

Clock& Clock::system() {
    // Built once, on the first call.
    static SystemClock clock;
    return clock;
}

}  // namespace platform
