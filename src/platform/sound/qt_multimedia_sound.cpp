// Linux and other systems with Qt Multimedia: one sound effect per file, kept loaded, so a
// beep starts without reading the disk again.
#include "platform/sound/machine_sound.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QHash>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <QtDebug>

namespace platform {

namespace {

class QtMultimediaSound final : public Sound {
  public:
    ~QtMultimediaSound() override { qDeleteAll(_effects); }

    Outcome play(const QString& wavPath) override {
        if (!QCoreApplication::instance()) {
            throw SoundError("no application object: sounds play on its event loop");
        }
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull()) return Outcome::NoDevice;

        for (QSoundEffect* other : std::as_const(_effects)) other->stop();
        QSoundEffect* effect = _effects.value(wavPath);
        if (!effect) {
            effect = new QSoundEffect(device);
            QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, wavPath] {
                // The file is read in the background, after play has answered.
                if (effect->status() == QSoundEffect::Error) {
                    qWarning().noquote() << "sound: cannot play" << wavPath;
                }
            });
            effect->setSource(QUrl::fromLocalFile(wavPath));
            _effects.insert(wavPath, effect);
        } else if (effect->audioDevice() != device) {
            effect->setAudioDevice(device);  // a headset plugged in since the last beep
        }
        effect->play();
        return Outcome::Started;
    }

  private:
    QHash<QString, QSoundEffect*> _effects;
};

}  // namespace

std::unique_ptr<Sound> makeMachineSound() {
    return std::make_unique<QtMultimediaSound>();
}

}  // namespace platform
