#pragma once
// A player for tests: records what it was asked to play, with the file's bytes at that moment,
// and fails on demand.
#include "platform/sound.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>

namespace platform {

class RecordingSound final : public Sound {
  public:
    struct Play {
        QString path;
        QByteArray bytes;  // empty when the file could not be read
    };

    Outcome play(const QString& wavPath) override {
        ++_calls;
        if (_failNext > 0) {
            --_failNext;
            throw SoundError("player failed on purpose");
        }
        if (_noDevice) return Outcome::NoDevice;
        QFile f(wavPath);
        _plays.append({wavPath, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray()});
        return Outcome::Started;
    }

    // The next n plays throw SoundError.
    void failNext(int n = 1) { _failNext = n; }
    // Plays answer NoDevice until switched back.
    void setNoDevice(bool on) { _noDevice = on; }

    // Every play that started, in order.
    const QList<Play>& plays() const { return _plays; }
    // Every call, also those that failed or found no device.
    int calls() const { return _calls; }

  private:
    QList<Play> _plays;
    int _calls = 0;
    int _failNext = 0;
    bool _noDevice = false;
};

}  // namespace platform
