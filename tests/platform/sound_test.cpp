#include "platform/sound.h"
#include "platform/recording_sound.h"

#include <gtest/gtest.h>

#include <optional>
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

namespace {

using platform::Sound;

// A valid WAV of 100 ms of silence, 16-bit mono at 22050 Hz.
QByteArray silentWav() {
    const quint32 data = 2 * 2205;
    QByteArray wav;
    auto le = [&wav](quint32 v, int n) {
        for (int i = 0; i < n; ++i) wav.append(char((v >> (8 * i)) & 0xFF));
    };
    wav += "RIFF";
    le(36 + data, 4);
    wav += "WAVEfmt ";
    le(16, 4), le(1, 2), le(1, 2), le(22050, 4), le(44100, 4), le(2, 2), le(16, 2);
    wav += "data";
    le(data, 4);
    wav += QByteArray(int(data), 0);
    return wav;
}

TEST(Sound, ScopedPlayerIsUsedAndTheMachinesComesBack) {
    platform::RecordingSound outer;
    platform::RecordingSound inner;
    {
        platform::ScopedSound a(outer);
        EXPECT_EQ(&Sound::instance(), &outer);
        {
            platform::ScopedSound b(inner);
            EXPECT_EQ(&Sound::instance(), &inner);
        }
        EXPECT_EQ(&Sound::instance(), &outer);
    }
    Sound& machine = Sound::instance();
    EXPECT_NE(&machine, &outer);
    EXPECT_NE(&machine, &inner);
    EXPECT_EQ(&Sound::instance(), &machine);  // made once, kept
}

// The machine's player, on whatever this machine has: with no sound output (as in CI) it
// answers NoDevice; with one it starts. It never throws for a readable file, and a file it
// cannot read is reported later on the console, not to the caller.
TEST(Sound, MachinePlayerNeverFailsTheCallerForLackOfADevice) {
    static int argc = 1;
    static char name[] = "sound_test";
    static char* argv[] = {name, nullptr};
    // Another suite of this program may have made the application object already.
    std::optional<QCoreApplication> app;
    if (!QCoreApplication::instance()) app.emplace(argc, argv);

    QTemporaryDir dir;
    const QString wav = dir.filePath("silence.wav");
    QFile f(wav);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(silentWav());
    f.close();

    Sound& machine = Sound::instance();
    for (const QString& path : {wav, wav, dir.filePath("missing.wav")}) {
        SCOPED_TRACE(path.toStdString());
        Sound::Outcome outcome = Sound::Outcome::NoDevice;
        EXPECT_NO_THROW(outcome = machine.play(path));
        EXPECT_TRUE(outcome == Sound::Outcome::Started || outcome == Sound::Outcome::NoDevice);
        QCoreApplication::processEvents();
    }
}

}  // namespace
