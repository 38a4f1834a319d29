// Windows: the multimedia library's PlaySoundW, bound at the first beep and kept, so a program
// that never beeps never loads winmm.dll.
#ifdef _WIN32
#include "platform/sound/machine_sound.h"

#include <windows.h>
#include <QDir>
#include <string>

namespace platform {

namespace {

using PlaySoundFn = BOOL(WINAPI*)(LPCWSTR, HMODULE, DWORD);

// SND_FILENAME | SND_ASYNC | SND_NODEFAULT: a file by name, return at once, and no system
// sound in place of one that cannot be played.
constexpr DWORD kPlayFileAsync = 0x20003;

class WinSound final : public Sound {
  public:
    Outcome play(const QString& wavPath) override {
        if (!_playSound) {
            HMODULE winmm = LoadLibraryW(L"winmm.dll");
            if (!winmm) throw SoundError("winmm.dll could not be loaded");
            _playSound = reinterpret_cast<PlaySoundFn>(GetProcAddress(winmm, "PlaySoundW"));
            if (!_playSound) throw SoundError("winmm.dll has no PlaySoundW");
        }
        const std::wstring name = QDir::toNativeSeparators(wavPath).toStdWString();
        // Playing asynchronously, the call answers before the sound is heard; a machine without
        // an output device stays silent, which its status would not tell apart.
        _playSound(name.c_str(), nullptr, kPlayFileAsync);
        return Outcome::Started;
    }

  private:
    PlaySoundFn _playSound = nullptr;
};

}  // namespace

std::unique_ptr<Sound> makeMachineSound() {
    return std::make_unique<WinSound>();
}

}  // namespace platform
#endif
