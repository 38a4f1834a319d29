/*
 * Plays the checkout's two feedback sounds. Each is synthesised as a mono 16-bit PCM WAV in
 * memory, written once into a private temporary folder or into the folder set by _useFolder, and
 * then played by path through the platform player. BeepState is a process-wide singleton shared by
 * every call: it caches the file path per sound name, owns the temporary folder, and records
 * whether a failure was already reported. A deleted file or a vanished folder is made again on the
 * next beep. Any std::exception along the way ends in at most one warning per process, and that
 * beep is skipped.
 */
#include "services/checkout/beep.h"

#include "platform/sound.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtDebug>
#include <QtEndian>
#include <cmath>
#include <memory>
#include <numbers>
#include <stdexcept>

namespace services {

namespace {

// Each tone is a frequency in Hz and a length in ms. A frequency of 0 is silence, which gives the
// error sound a 40 ms gap between its 520 Hz and 380 Hz tones.
constexpr Beep::Tone kOkTones[] = {{2700, 70}};
constexpr Beep::Tone kErrorTones[] = {{520, 110}, {0, 40}, {380, 160}};

struct BeepState {
    QHash<QString, QString> files;
    QString overrideDir;
    // Made at the first file: mode 0700 under a random name, removed when the process ends.
    std::unique_ptr<QTemporaryDir> privateDir;
    bool warned = false;
};

BeepState& state() {
    static BeepState s;
    return s;
}

// Returns the override folder unchanged when one is set, even if it does not exist. Writing into
// it then throws, and _go reports that.
QString soundFolder() {
    BeepState& s = state();
    if (!s.overrideDir.isEmpty()) return s.overrideDir;
    // A folder that vanished (a cleaner of old temporary files, a shop left running for weeks)
    // is made again rather than leaving the shop silent.
    if (!s.privateDir || !QFileInfo(s.privateDir->path()).isDir()) {
        // Cached paths point into the old folder, so they are forgotten and each sound is written
        // again on its next use.
        s.files.clear();
        auto dir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tovra-beeps-XXXXXX"));
        if (!dir->isValid())
            throw std::runtime_error("no private folder for sounds: " + dir->errorString().toStdString());
        s.privateDir = std::move(dir);
    }
    return s.privateDir->path();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size() || !f.flush()) {
        throw std::runtime_error("cannot write " + path.toStdString() + ": " + f.errorString().toStdString());
    }
}

void warnOnce(const char* what) {
    BeepState& s = state();
    if (s.warned) return;
    s.warned = true;
    qWarning().noquote() << "beep not heard:" << what;
}

void putLe16(QByteArray& out, quint16 v) {
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void putLe32(QByteArray& out, quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

}  // namespace

void Beep::ok() {
    _go(QStringLiteral("ok"), [] { return _wav(kOkTones); });
}

void Beep::error() {
    _go(QStringLiteral("err"), [] { return _wav(kErrorTones); });
}

void Beep::_go(const QString& name, const std::function<QByteArray()>& build) {
    try {
        BeepState& s = state();
        QString path = s.files.value(name);
        // Rebuilds the file when it was never written or has been deleted since. Otherwise the
        // cached path is played as it is.
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            const QString candidate =
                soundFolder() + QStringLiteral("/tovra_beep_") + name + QStringLiteral(".wav");
            writeFile(candidate, build());
            // The path is remembered only after the write succeeded, so a failed write is tried
            // again on the next beep.
            s.files.insert(name, candidate);
            path = candidate;
        }
        platform::Sound::instance().play(path);
    } catch (const std::exception& e) {
        // Reported only the first time in the process. Later failures are silent, but every beep
        // still tries again.
        warnOnce(e.what());
    }
}

QByteArray Beep::_wav(std::span<const Tone> tones) {
    QList<qint16> samples;
    for (const Tone& tone : tones) {
        // Integer division rounds the sample count down from rate × duration.
        const int n = kSampleRate * tone.ms / 1000;
        for (int j = 0; j < n; ++j) {
            double v = 0;
            if (tone.hz != 0) {
                // The envelope rises over the first 200 samples, falls over the last 300 and is
                // capped at 1, so the tone neither starts nor stops abruptly. For example, j = 100
                // in a long tone gives e = 0.5.
                const double e = std::min({j / 200.0, (n - j) / 300.0, 1.0});
                // The peak is 0.55 of full scale, about 18022 after the scaling by 32767 below.
                v = std::sin(2 * std::numbers::pi * tone.hz * j / kSampleRate) * 0.55 * e;
            }
            samples.append(qint16(std::lround(v * 32767)));
        }
    }

    // Each mono 16-bit sample takes two bytes, so 1000 samples give 2000 bytes of data.
    const quint32 dataSize = quint32(samples.size()) * 2;
    QByteArray out;
    out.reserve(44 + qsizetype(dataSize));
    out.append("RIFF", 4);
    // The RIFF size counts everything after its own 8 bytes: the 36 remaining header bytes plus
    // the data. That is 2036 for 2000 data bytes, in a 2044-byte file.
    putLe32(out, 36 + dataSize);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    putLe32(out, 16);
    putLe16(out, 1);  // PCM
    putLe16(out, 1);  // mono
    putLe32(out, kSampleRate);
    putLe32(out, kSampleRate * 2);  // bytes per second
    putLe16(out, 2);                // bytes per sample frame
    putLe16(out, 16);               // bits per sample
    out.append("data", 4);
    putLe32(out, dataSize);
    // Each sample is written little-endian as its two's-complement bit pattern.
    for (qint16 sample : samples) putLe16(out, quint16(sample));
    return out;
}

const QHash<QString, QString>& Beep::_files() {
    return state().files;
}

QString Beep::folder() {
    const BeepState& s = state();
    if (!s.overrideDir.isEmpty()) return s.overrideDir;
    // Empty when no override is set and no sound has yet made the private folder.
    return s.privateDir ? s.privateDir->path() : QString();
}

// Clearing the cache makes the next beep of each sound write its file into the new folder. An
// empty dir sends sounds back to the private temporary folder.
void Beep::_useFolder(const QString& dir) {
    BeepState& s = state();
    s.overrideDir = dir;
    s.files.clear();
}

}  // namespace services
