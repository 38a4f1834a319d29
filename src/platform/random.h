#pragma once
// The secure random source behind record ids, PIN salts, pairing codes and passwords.
// One process-wide instance; tests swap in a scripted source with setInstance.
#include "platform/swappable.h"

#include <QByteArray>
#include <QtGlobal>
#include <span>
#include <utility>

namespace platform {

class Random : public Swappable<Random> {
  public:
    virtual ~Random() = default;

    // Fills out with bytes that are uniform and unpredictable.
    virtual void fill(std::span<quint8> out) = 0;

    // A uniform integer in [0, bound); bound must be at least 1. Rejection sampling keeps every
    // value equally likely whatever the bound (a plain modulo would favour the low values).
    quint32 uniform(quint32 bound);

    // The system's secure generator; instance() answers it unless a test installed another.
    static Random& system();
};

// The operating system's cryptographically secure generator.
class SystemRandom final : public Random {
  public:
    void fill(std::span<quint8> out) override;
};

// A test source that serves the given bytes in order, starting over when they run out.
class ScriptedRandom final : public Random {
  public:
    explicit ScriptedRandom(QByteArray bytes) : _bytes(std::move(bytes)) { Q_ASSERT(!_bytes.isEmpty()); }
    void fill(std::span<quint8> out) override {
        for (quint8& b : out) {
            b = quint8(_bytes.at(_next));
            _next = (_next + 1) % _bytes.size();
        }
    }

  private:
    QByteArray _bytes;
    qsizetype _next = 0;
};

// Installs a source for the life of a scope and puts the previous one back afterwards.
using ScopedRandom = Random::Scoped;

}  // namespace platform
