#pragma once
// The freedesktop notification service (org.freedesktop.Notifications on the session bus):
// summary, body, critical urgency for stock alerts, a category and a sound file per kind.
// Grouping, accent colours and lock-screen visibility have no form here. When the service
// does not answer, the tray takes over.
#include "platform/notifier.h"

namespace platform {

class FreedesktopNotifier final : public Notifier {
  public:
    // soundFolder receives the three short WAV sounds, written at the first notification.
    explicit FreedesktopNotifier(QString soundFolder, std::unique_ptr<Notifier> fallback = {});
    bool show(const Notification& n) override;
    void setOngoing(const QString& text) override;
    bool available() const override;
    // Whether the service is on the session bus now.
    static bool serviceAnswers();

  private:
    QString soundFile(const QString& kind);

    QString _soundFolder;
    std::unique_ptr<Notifier> _fallback;
};

// A short tone as WAV bytes (16-bit mono): the notification sounds are made, not shipped.
QByteArray toneWav(double hz, int ms, int repeats);

}  // namespace platform
