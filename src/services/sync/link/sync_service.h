#pragma once
// What the shop face sees of the cloud sync: the remote lock of this computer, the manager's
// message, the manager's close-shift request and the connection state, with one notification
// (changed) after each change. The shop face only reads these fields and calls start, syncNow
// and onQuit; how they are filled is the sync's own business.
//
// This base holds the fields; a sync implementation sets them through the protected setters,
// each of which notifies. InactiveSyncService is what runs until the cloud sync is built.
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace services {

class SyncService : public QObject {
    Q_OBJECT

  public:
    ~SyncService() override = default;

    bool locked() const { return _locked; }
    // The management's lock text, empty when none.
    const QString& lockMsg() const { return _lockMsg; }
    // The manager's latest message, none when there is none or after the banner dismissed it.
    const std::optional<QString>& managerMessage() const { return _managerMessage; }
    // When the latest message arrived (milliseconds since the epoch), 0 before any.
    qint64 managerMessageAt() const { return _managerMessageAt; }
    bool closeRequested() const { return _closeRequested; }
    bool connected() const { return _connected; }
    // In the UI language of the moment: the status is kept as written in the code and
    // translated when read, so a status set before the language was chosen, or before the
    // language was switched, still reads right.
    QString status() const;
    int pending() const { return _pending; }
    // The last successful upload or stream connection (ms since the epoch); 0 = never.
    qint64 lastOkMs() const { return _lastOkMs; }

    // The banner's dismissal: the message is gone, without a notification.
    void dismissManagerMessage() { _managerMessage.reset(); }
    // The shell's acknowledgement of a close request, without a notification.
    void clearCloseRequest() { _closeRequested = false; }

    // Called a moment after the remote quit command has been answered.
    std::function<void()> onQuit;

    // Stops whatever runs and starts again from the settings; never waits, never throws.
    virtual void start() = 0;
    // Uploads everything at once when this computer is linked; nothing otherwise. Never waits.
    virtual void syncNow() = 0;

  signals:
    void changed();

  protected:
    SyncService() = default;
    void setLock(bool locked, const QString& message);
    void setManagerMessage(const QString& message, qint64 atMs);
    void setCloseRequested();
    // status as written in the code (Arabic, not yet translated): status() translates it.
    void setConnection(bool connected, const QString& status, int pending);
    const QString& statusAsWritten() const { return _status; }
    // Change without a notification; the caller notifies once when its change is complete.
    void setLastOkQuietly(qint64 ms) { _lastOkMs = ms; }
    void setLockQuietly(bool locked) { _locked = locked; }
    void setLockStateQuietly(bool locked, const QString& message) {
        _locked = locked;
        _lockMsg = message;
    }
    void setConnectedQuietly(bool connected) { _connected = connected; }
    void notify() { emit changed(); }

  private:
    bool _locked = false;
    QString _lockMsg;
    std::optional<QString> _managerMessage;
    qint64 _managerMessageAt = 0;
    bool _closeRequested = false;
    bool _connected = false;
    QString _status;
    int _pending = 0;
    qint64 _lastOkMs = 0;
};

// The sync of a computer that the cloud cannot reach: never linked, never locked, no messages.
// It stands in until the cloud sync is built; start() only says so in its status.
class InactiveSyncService final : public SyncService {
    Q_OBJECT

  public:
    InactiveSyncService() = default;
    void start() override;
    void syncNow() override {}
};

}  // namespace services
