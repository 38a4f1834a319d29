#pragma once
// The player of this machine, made by the one implementation built here.
#include "platform/sound.h"

#include <memory>

namespace platform {

std::unique_ptr<Sound> makeMachineSound();

}  // namespace platform
