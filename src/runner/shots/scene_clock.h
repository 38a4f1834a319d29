#pragma once
// The pictures pin time, and move it as a scene goes on, by installing clocks of their own; the
// services they photograph follow whichever clock is installed at the moment, as the screens do.
#include "platform/clock.h"
#include "services/services.h"

#include <QString>

namespace shots {

class SceneClock final : public platform::Clock {
  public:
    qint64 nowMs() const override { return platform::Clock::instance().nowMs(); }
    qint64 steadyMs() const override { return platform::Clock::instance().steadyMs(); }
};

// A start over dir with the key box, on the scene's clock.
inline services::StartOptions sceneOptions(const QString& dir, const platform::SecretBox* box) {
    static const SceneClock clock;  // holds nothing: every reading asks the installed clock
    return {dir, nullptr, box, &clock};
}

}  // namespace shots
