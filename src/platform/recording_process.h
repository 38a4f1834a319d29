#pragma once
// A process layer that starts and ends nothing and remembers what it was asked.
#include "platform/process.h"

#include <optional>

namespace platform {

class RecordingProcess final : public Process {
  public:
    bool startAgain() override {
        ++starts;
        return canStart;
    }
    void end(int code) override { ended = code; }

    bool canStart = true;
    int starts = 0;
    std::optional<int> ended;
};

}  // namespace platform
