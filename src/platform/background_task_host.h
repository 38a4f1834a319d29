#pragma once
// Runs one long-lived task of the program inside its own process, the way a phone's
// foreground service runs one: its start data is kept under "cfg" in the program's data
// folder, it is started, woken at a fixed period and destroyed, and its one-line ongoing
// text is shown as the tray icon's tooltip.
#include "platform/notifier.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace platform {

class BackgroundTask : public QObject {
    Q_OBJECT

  public:
    // cfg is the start data as kept; none when there is none.
    virtual void onStart(const std::optional<QJsonObject>& cfg) = 0;
    virtual void onRepeatEvent() = 0;
    virtual void onDestroy() = 0;

  signals:
    void ongoing(const QString& text);
};

class BackgroundTaskHost : public QObject {
    Q_OBJECT

  public:
    // folder holds the start data (the program's data folder unless given); notifier shows
    // the ongoing text and may be null.
    explicit BackgroundTaskHost(QString folder = {}, Notifier* notifier = nullptr, QObject* parent = nullptr);
    ~BackgroundTaskHost() override;

    // Keeps cfg, stops a running task and starts task with it, repeating every periodMs.
    // False (nothing runs) when the start data cannot be kept.
    bool start(const QJsonObject& cfg, int periodMs, std::unique_ptr<BackgroundTask> task);
    // Destroys the task and forgets its start data.
    void stop();
    bool running() const { return _task != nullptr; }
    BackgroundTask* task() const { return _task.get(); }
    int periodMs() const { return _timer.interval(); }
    // One repeat event now (the period's timer calls it too).
    void repeat();
    // The start data kept under "cfg".
    std::optional<QJsonObject> savedCfg() const;
    const QString& ongoingText() const { return _ongoing; }
    QString filePath() const;

  private:
    QString _folder;
    Notifier* _notifier;
    std::unique_ptr<BackgroundTask> _task;
    QTimer _timer;
    QString _ongoing;
};

}  // namespace platform
