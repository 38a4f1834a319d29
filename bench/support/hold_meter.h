#pragma once
// The longest time the event loop went without turning, while it runs: on the wall clock, and
// in processor time of the loop's thread (on a loaded machine the wall figure also counts the
// time the thread waited for a processor, which is not the measured work).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <ctime>

namespace benchsupport {

inline qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1;
}

class HoldMeter {
  public:
    HoldMeter() {
        _timer.setInterval(0);
        QObject::connect(&_timer, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        _wallMax = _cpuMax = 0;
        _clock.start();
        _wall = 0;
        _cpu = threadCpuNs();
        _timer.start();
    }
    void stop() {
        tick();
        _timer.stop();
    }
    double wallMs() const { return double(_wallMax) / 1e6; }
    double cpuMs() const { return double(_cpuMax) / 1e6; }

  private:
    void tick() {
        const qint64 wall = _clock.nsecsElapsed(), cpu = threadCpuNs();
        _wallMax = std::max(_wallMax, wall - _wall);
        _cpuMax = std::max(_cpuMax, cpu - _cpu);
        _wall = wall;
        _cpu = cpu;
    }
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _wall = 0, _cpu = 0, _wallMax = 0, _cpuMax = 0;
};

}  // namespace benchsupport
