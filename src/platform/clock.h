#pragma once
// The one source of "now" for the whole process: Clock::instance(). Everything asks it, the
// shop's services, the phone's hub and the cloud client alike, so tests pin time with one
// FixedClock instead of depending on when they run.
//
// It tells time two ways, each for one job:
// - nowMs(), the wall clock, stamps records, names days and months and shows ages. A person or
//   the system may set it right at any moment, either way, by minutes or hours: nothing that
//   must hold (a wait, a record's life, whether an order may still run) is judged by it.
// - steadyMs() measures waits and time-outs: it only moves forward, by the time that passed,
//   whatever is done to the wall clock.
// What may still run between the till and the phone is judged by neither: by the server's time
// as just read (cloud::FirebaseRest::serverNow after a fresh look).
#include "platform/swappable.h"

#include <QDateTime>
#include <QtGlobal>

namespace platform {

class Clock : public Swappable<Clock> {
  public:
    virtual ~Clock() = default;

    // Milliseconds since the Unix epoch; jumps when the clock is set.
    virtual qint64 nowMs() const = 0;
    // Milliseconds from an unspecified start; never jumps and never goes back.
    virtual qint64 steadyMs() const = 0;

    // The same instant in the computer's local time zone.
    QDateTime localNow() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // The system clock; instance() answers it unless a test or tool installed another.
    static Clock& system();
};

class SystemClock final : public Clock {
  public:
    qint64 nowMs() const override;
    qint64 steadyMs() const override;
};

// A clock that stands still until told otherwise: advance() lets time pass (both readings move),
// set() puts the wall clock to another time as a person would (the steady reading stays).
class FixedClock final : public Clock {
  public:
    explicit FixedClock(qint64 ms = 0) : _ms(ms) {}
    qint64 nowMs() const override { return _ms; }
    qint64 steadyMs() const override { return _steadyMs; }
    void set(qint64 ms) { _ms = ms; }
    void advance(qint64 deltaMs) {
        _ms += deltaMs;
        _steadyMs += deltaMs;
    }

  private:
    qint64 _ms;
    qint64 _steadyMs = 0;
};

// Installs a clock for the life of a scope and puts the previous one back afterwards.
using ScopedClock = Clock::Scoped;

}  // namespace platform
