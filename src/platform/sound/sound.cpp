#include "platform/sound.h"

#include "platform/sound/machine_sound.h"

namespace platform {

namespace {
Sound* g_installed = nullptr;
}  // namespace

Sound& Sound::instance() {
    if (g_installed) return *g_installed;
    // Made at the first play and never destroyed: a player torn down after the application
    // object at exit could still be tied to its audio thread.
    static Sound* const machine = makeMachineSound().release();
    return *machine;
}

Sound* Sound::setInstance(Sound* s) {
    Sound* previous = g_installed;
    g_installed = s;
    return previous;
}

}  // namespace platform
