#pragma once
// The one source of "now" for the whole process. Everything that stamps a record, names a
// day or month, or decides whether something is too old asks Clock::instance(), so tests
// can pin time with a FixedClock instead of depending on when they run.
#include <QDateTime>
#include <QtGlobal>

namespace platform {

class Clock {
  public:
    virtual ~Clock() = default;

    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;

    // The same instant in the computer's local time zone.
    QDateTime localNow() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // The process-wide clock: the system clock unless a test or tool replaced it.
    static Clock& instance();
    // Replaces the process-wide clock; nullptr restores the system clock. The caller keeps
    // the clock alive while it is installed. Answers the clock that was installed before.
    static Clock* setInstance(Clock* clock);
};

class SystemClock final : public Clock {
  public:
    qint64 nowMs() const override;
};

// A clock that stands still until told otherwise.
class FixedClock final : public Clock {
  public:
    explicit FixedClock(qint64 ms = 0) : _ms(ms) {}
    qint64 nowMs() const override { return _ms; }
    void set(qint64 ms) { _ms = ms; }
    void advance(qint64 deltaMs) { _ms += deltaMs; }

  private:
    qint64 _ms;
};

// Installs a clock for the life of a scope and puts the previous one back afterwards.
class ScopedClock {
  public:
    explicit ScopedClock(Clock& clock) : _previous(Clock::setInstance(&clock)) {}
    ~ScopedClock() { Clock::setInstance(_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

  private:
    Clock* _previous;
};

}  // namespace platform
