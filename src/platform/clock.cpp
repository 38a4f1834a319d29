#include "platform/clock.h"

#include <atomic>

namespace platform {

namespace {
std::atomic<Clock*> g_installedClock{nullptr};
}  // namespace

qint64 SystemClock::nowMs() const {
    return QDateTime::currentMSecsSinceEpoch();
}

Clock& Clock::instance() {
    static SystemClock system;
    Clock* installed = g_installedClock.load(std::memory_order_acquire);
    return installed ? *installed : system;
}

Clock* Clock::setInstance(Clock* clock) {
    return g_installedClock.exchange(clock, std::memory_order_acq_rel);
}

}  // namespace platform
