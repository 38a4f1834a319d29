#pragma once
// The scanner's audible answer: a short high beep when a code was taken, a falling two-tone
// one when it was refused.
//
// The sounds are made in memory as WAV files, written once per run into a folder private to
// this user and this run (no other account can plant a file or link there), and played
// through platform::Sound without waiting, so a beep never holds up the counter. A beep
// never fails its caller: a sound that cannot be written or played is not heard, and the
// first such failure is written to the console. UI thread only.
#include <QByteArray>
#include <QHash>
#include <QString>
#include <functional>
#include <span>

namespace services {

class Beep {
  public:
    // One tone of a sound; frequency 0 is silence.
    struct Tone {
        int hz;
        int ms;
    };

    static constexpr int kSampleRate = 22050;

    // The accept sound: 2700 Hz for 70 ms.
    static void ok();
    // The refuse sound: 520 Hz for 110 ms, 40 ms of silence, 380 Hz for 160 ms.
    static void error();

    // Plays the sound called name, writing build()'s bytes to its file the first time. Whether
    // the shop wants to hear it is its caller's setting (the checkout's scanBeep).
    static void _go(const QString& name, const std::function<QByteArray()>& build);

    // A mono 16-bit PCM WAV file at kSampleRate of the tones in order, each starting at phase
    // 0 and shaped to rise over its first 200 samples and fall over its last 300.
    static QByteArray _wav(std::span<const Tone> tones);

    // The sound files written so far in this run, by sound name.
    static const QHash<QString, QString>& _files();
    // The folder the sound files go to; empty until the first file is written.
    static QString folder();

    // Tests: sends the files to dir (empty: a new private folder at the next beep) and
    // forgets the files written so far.
    static void _useFolder(const QString& dir);
};

}  // namespace services
