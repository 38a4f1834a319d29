#pragma once
// Short sounds played without waiting for them: the counter's beeps.
//
// One process-wide player, the machine's own unless a test installed another: Qt Multimedia
// on Linux, the system's sound call on Windows. The machine's player is made at the first
// play, so a program that never beeps never loads a sound library. A machine without a sound
// output is not a fault: play answers NoDevice and nothing is heard.
#include "platform/swappable.h"

#include <QString>
#include <stdexcept>

namespace platform {

// A sound that could not be started: the file is unreadable or no WAV the player takes, or
// the player itself failed.
class SoundError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class Sound : public Swappable<Sound> {
  public:
    enum class Outcome { Started, NoDevice };

    virtual ~Sound() = default;

    // Starts playing the WAV file and returns at once; a sound still playing stops. Answers
    // NoDevice, having done nothing, when the machine has no sound output. Throws SoundError
    // when the sound cannot be started; a failure the player only finds later (while it reads
    // the file in the background) is written to the console.
    virtual Outcome play(const QString& wavPath) = 0;

    // The machine's player; instance() answers it unless a test installed another.
    static Sound& system();
};

// Installs a player for the life of a scope and puts the previous one back afterwards.
using ScopedSound = Sound::Scoped;

}  // namespace platform
