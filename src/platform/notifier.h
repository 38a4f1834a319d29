#pragma once
// Notifications shown to the user while the program's windows may be closed: the desktop's
// notification service where one answers (freedesktop over D-Bus on Linux), else a message
// of the program's tray icon. Kinds choose the urgency, the category and the sound.
#include <QString>
#include <memory>

class QSystemTrayIcon;

namespace platform {

// One notification: the kind ("sale", "ret", "alert", "info") picks the sound and category.
struct Notification {
    uint id = 0;
    QString kind;
    QString title;
    QString body;
};

class Notifier {
  public:
    virtual ~Notifier() = default;
    // Shows it; false when nothing could show it.
    virtual bool show(const Notification& n) = 0;
    // The one-line text of the ongoing state (the tray icon's tooltip).
    virtual void setOngoing(const QString& text) = 0;
    // Whether anything can show notifications here.
    virtual bool available() const = 0;
};

// The desktop service when it answers, else the tray icon (when the desktop has a tray).
// soundFolder receives the three short sounds the service is pointed at.
std::unique_ptr<Notifier> makeSystemNotifier(const QString& soundFolder);

// The tray icon's part on its own: a message bubble and the tooltip.
class TrayNotifier final : public Notifier {
  public:
    TrayNotifier();
    ~TrayNotifier() override;
    bool show(const Notification& n) override;
    void setOngoing(const QString& text) override;
    bool available() const override;

  private:
    std::unique_ptr<QSystemTrayIcon> _tray;
};

}  // namespace platform
