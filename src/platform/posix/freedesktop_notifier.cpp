/*
 * Sends notifications to the desktop's notification service over the D-Bus session bus, and hands
 * them to the fallback notifier when the bus or the service does not answer. Every kind except
 * info gets a short generated WAV tone, written into the sound folder and reused by its path
 * afterwards. The ongoing text goes only to the fallback.
 */
#include "platform/posix/freedesktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QVariantMap>
#include <QtEndian>
#include <cmath>

namespace platform {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

// Builds a 16-bit mono PCM WAV at 22050 samples a second, made of repeated bursts with 60 ms of
// silence between them. For example, 120 ms twice gives 2646 samples per burst and 1323 of gap, so
// 6615 samples or 13230 data bytes.
QByteArray toneWav(double hz, int ms, int repeats) {
    constexpr int rate = 22050;
    const int toneSamples = rate * ms / 1000;
    const int gapSamples = rate * 60 / 1000;
    QByteArray pcm;
    for (int r = 0; r < repeats; ++r) {
        for (int i = 0; i < toneSamples; ++i) {
            // A soft start and end keep the tone from clicking.
            const double edge = std::min({1.0, i / 200.0, (toneSamples - i) / 200.0});
            const auto s = qint16(std::lround(9000.0 * edge * std::sin(2 * M_PI * hz * i / rate)));
            const qint16 le = qToLittleEndian(s);
            pcm.append(reinterpret_cast<const char*>(&le), 2);
        }
        if (r + 1 < repeats) pcm.append(QByteArray(gapSamples * 2, '\0'));
    }
    QByteArray wav;
    auto u32 = [&wav](quint32 v) {
        const quint32 le = qToLittleEndian(v);
        wav.append(reinterpret_cast<const char*>(&le), 4);
    };
    auto u16 = [&wav](quint16 v) {
        const quint16 le = qToLittleEndian(v);
        wav.append(reinterpret_cast<const char*>(&le), 2);
    };
    wav.append("RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes that precede the
    // samples, plus the samples themselves.
    u32(quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    // The byte rate and the block alignment follow from one 16-bit channel, which is two bytes per
    // sample.
    u32(rate * 2);
    u16(2);
    u16(16);
    wav.append("data");
    u32(quint32(pcm.size()));
    wav.append(pcm);
    return wav;
}

FreedesktopNotifier::FreedesktopNotifier(QString soundFolder, std::unique_ptr<Notifier> fallback)
    : _soundFolder(std::move(soundFolder)), _fallback(std::move(fallback)) {}

bool FreedesktopNotifier::serviceAnswers() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface()) return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(kService);
    if (reply.isValid() && reply.value()) return true;
    // A service started on demand is not registered until the first call.
    const QDBusReply<QStringList> activatable = bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kService);
}

bool FreedesktopNotifier::available() const {
    // The bus is asked anew on each call, so a service that starts or stops later is noticed.
    return serviceAnswers() || (_fallback && _fallback->available());
}

QString FreedesktopNotifier::soundFile(const QString& kind) {
    struct Sound {
        const char* name;
        double hz;
        int ms;
        int repeats;
    };
    // Any kind other than ret, alert and info, unknown ones included, gets the sale tone.
    Sound sound{"tovra_sale.wav", 880, 120, 2};
    if (kind == u"ret") sound = {"tovra_return.wav", 520, 180, 2};
    else if (kind == u"alert") sound = {"tovra_alert.wav", 1200, 90, 3};
    else if (kind == u"info") return {};  // the desktop's own sound
    // mkpath also succeeds when the folder already exists; an empty folder name or a failed
    // creation means no sound hint.
    if (_soundFolder.isEmpty() || !QDir().mkpath(_soundFolder)) return {};
    const QString path = QDir(_soundFolder).filePath(QString::fromLatin1(sound.name));
    // A file that is already there is reused without checking its contents.
    if (!QFile::exists(path)) {
        QFile f(path);
        // A failed open or write gives no path, so the notification goes out without its own
        // sound.
        if (!f.open(QIODevice::WriteOnly) || f.write(toneWav(sound.hz, sound.ms, sound.repeats)) < 0) return {};
    }
    return path;
}

bool FreedesktopNotifier::show(const Notification& n) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QVariantMap hints;
        // Alerts ask for urgency 2 and every other kind for 1, the byte the notification spec
        // expects.
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(n.kind == u"alert" ? 2 : 1)));
        hints.insert(QStringLiteral("category"), n.kind == u"alert"  ? QStringLiteral("x-tovra.stock")
                                                 : n.kind == u"info" ? QStringLiteral("x-tovra.shift")
                                                                     : QStringLiteral("x-tovra.sale"));
        const QString sound = soundFile(n.kind);
        if (!sound.isEmpty()) hints.insert(QStringLiteral("sound-file"), sound);
        QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
        // The Notify arguments, in order, are: the app name, the id to replace (0 for a new
        // notification), the icon, the summary, the body, the actions, the hints, and a timeout of
        // -1, which leaves the timing to the server.
        call << QStringLiteral("Tovra") << n.id << QString() << n.title << n.body << QStringList() << hints
             << qint32(-1);
        // This blocks for up to 3000 ms. An error reply or a timeout falls through to the
        // fallback, just as a missing bus does.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 3000);
        if (reply.type() == QDBusMessage::ReplyMessage) return true;
    }
    // Without a fallback the result is false.
    return _fallback && _fallback->show(n);
}

void FreedesktopNotifier::setOngoing(const QString& text) {
    if (_fallback) _fallback->setOngoing(text);
}

}  // namespace platform
