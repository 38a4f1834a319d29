#include "platform/sound.h"

#include "platform/sound/machine_sound.h"

namespace platform {

Sound& Sound::system() {
    // Made at the first play and never destroyed: a player torn down after the application
    // object at exit could still be tied to its audio thread.
    static Sound* const machine = makeMachineSound().release();
    return *machine;
}

}  // namespace platform
