#pragma once
// The one source of "now" for the whole process. Everything that stamps a record, names a
// day or month, or decides whether something is too old asks Clock::instance(), so tests
// can pin time with a FixedClock instead of depending on when they run.
#include "platform/swappable.h"

#include <QDateTime>
#include <QtGlobal>

namespace platform {

class Clock : public Swappable<Clock> {
  public:
    virtual ~Clock() = default;

    // Milliseconds since the Unix epoch.
    virtual qint64 nowMs() const = 0;

    // The same instant in the computer's local time zone.
    QDateTime localNow() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

    // The system clock; instance() answers it unless a test or tool installed another.
    static Clock& system();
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
using ScopedClock = Clock::Scoped;

}  // namespace platform
