#pragma once
// The state hub of the manager face (the owner's phone): the cloud settings, the owner's
// sign-in and its saved file, the signed-in cloud client, the one live stream that mirrors
// every linked shop computer, their registrations, a small read cache, the connection health,
// the edits the owner makes in the cloud and the remote command exchange.
//
// Everything runs on the Qt event loop. Operations that change the cloud answer none on
// success or a text for the user: every failure becomes text in one place, _err. changed()
// after every change a screen shows; screens re-read the state after each co_await, since a
// sign-out or another sign-in may have happened while they waited.
#include "manager/device_view.h"
#include "manager/login_names.h"
#include "mireld/value.h"
#include "services/sync/cloud_paths.h"
#include "services/sync/fb_config.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QCoro/QCoroTask>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace cloud {
class FirebaseRest;
class FbStream;
}
namespace platform {
class Clock;
class CredentialStore;
}

namespace manager {

// The outcome of one remote command.
struct CmdResult {
    bool ok = false;
    QString msg;
    qint64 ms = 0;
    mireld::ValueMap data;
    // No answer came, yet the order may still reach the computer and be carried out (its
    // withdrawal failed, or the network went while it was on its way): not a refusal.
    bool mayRun = false;
    // The computer's own answer was read (ok or refused), not a time-out or a failure.
    bool answered = false;
};

// What the hub is given: how its clients reach the cloud, the folder of the saved sign-in file,
// the protected store of the password, the wait between command polls (a test's wait moves its
// fixed clock instead of sleeping) and the clock it and its pages read (required: the program
// hands in its own).
struct MgrEnv {
    cloud::FbTransport transport = cloud::FbTransport::builtIn();
    QString folder;
    platform::CredentialStore* credentials = nullptr;
    std::function<QCoro::Task<>(int ms)> sleep;
    const platform::Clock* clock = nullptr;
};

using MaybeText = std::optional<QString>;

// A pairing offer as a shop computer published it.
struct PairInfo {
    QString code;   // the normalised 10 characters
    QString uid;    // the computer's cloud account
    QString dev;    // its device key
    QString name;   // its device name
    QString store;  // its shop name
    bool operator==(const PairInfo&) const = default;
};

// The offer found, or the text that says why not: exactly one is set.
struct PairLookup {
    std::optional<PairInfo> info;
    MaybeText error;
};

class MgrData : public QObject {
    Q_OBJECT

  public:
    static constexpr auto kFileName = "tovra_manager_v2.json";
    static constexpr auto kPasswordKey = "tovra-manager/owner-password";

    explicit MgrData(MgrEnv env, QObject* parent = nullptr);
    ~MgrData() override;

    // Settings and sign-in.
    const QString& apiKey() const { return _apiKey; }
    const QString& dbUrl() const { return _dbUrl; }
    const QString& email() const { return _email; }
    const QString& password() const { return _password; }
    const QString& shopName() const { return _shopName; }
    const QString& notifyMode() const { return _notify; }
    bool unlocked() const { return _unlocked; }
    const QString& phoneId() const { return _phoneId; }
    bool loggedIn() const { return _loggedIn; }
    bool busy() const { return _busy; }
    const MaybeText& error() const { return _error; }
    bool paused() const { return _paused; }
    bool online() const { return _online; }
    std::optional<qint64> latencyMs() const { return _latencyMs; }
    bool hasSavedLogin() const { return !_email.isEmpty() && !_password.isEmpty(); }
    cloud::FirebaseRest* client() const { return _client.get(); }
    cloud::FbStream* liveStream() const { return _liveStream.get(); }
    const QHash<QString, mireld::ValueMap>& deviceRecords() const { return _deviceRecords; }
    const mireld::ValueMap& live() const { return _live; }
    QString shop() const;
    cloud::CloudPaths paths() const { return cloud::CloudPaths(shop()); }
    qint64 serverNow() const;
    // This phone's own clock, in ms and as local time.
    const platform::Clock& clock() const { return _clock; }
    qint64 nowMs() const;
    QDateTime localNow() const;
    bool cloudConnected() const;
    // The credentials handed to the sale notifications.
    mireld::ValueMap creds() const;

    // Reads the saved sign-in file and the protected password; a file that still holds the
    // password in the clear has it moved into the store and is rewritten.
    void loadLocal();
    // Marks this phone as holding a registration (or not) and saves.
    void setUnlocked(bool unlocked, const QString& phoneId);
    // The id of this phone under a computer's phones node, made once and saved.
    QString ensurePhoneId();

    QCoro::Task<MaybeText> login(QString user, QString password);
    QCoro::Task<MaybeText> autoLogin();
    QCoro::Task<> logout();
    QCoro::Task<> setFirebase(QString apiKey, QString dbUrl);
    void pause();
    void resume();
    QCoro::Task<> reloadDevices();
    QList<DeviceView> devices() const;
    std::optional<DeviceView> device(const QString& dev) const;

    // Cached reads of the heavier per-computer nodes; a failure passes to the caller.
    QCoro::Task<mireld::ValueMap> stock(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> sales(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> days(QString dev, QString firstDay, bool force = false);
    QCoro::Task<mireld::ValueMap> shifts(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> debtors(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> expiry(QString dev, bool force = false);
    QCoro::Task<mireld::ValueMap> expenses(QString dev, bool force = false);
    void invalidate(const QString& prefix);
    bool cached(const QString& key) const { return _cache.contains(key); }

    // Edits; none on success, else the user's text.
    QCoro::Task<MaybeText> editDevice(QString dev, QString name, QString branch);
    QCoro::Task<MaybeText> setLock(QString dev, bool on, QString msg);
    QCoro::Task<MaybeText> lockAll(bool on, QString msg);
    QCoro::Task<MaybeText> unlink(QString dev);
    QCoro::Task<MaybeText> renameShop(QString name);
    QCoro::Task<MaybeText> changePassword(QString oldPassword, QString newPassword);
    // "username" when the login has no real mail to send to.
    QCoro::Task<MaybeText> sendReset(QString login);
    QCoro::Task<MaybeText> setNotifyMode(QString mode);
    QCoro::Task<std::optional<qint64>> measureLatency();

    // Pairing with a shop computer: reads and checks its offer, then makes it a member device.
    QCoro::Task<PairLookup> lookupPair(QString text);
    QCoro::Task<MaybeText> confirmPair(PairInfo info, QString name, QString branch);
    // The distinct branches of the listed computers, in text order.
    QStringList branches() const;
    // Registers this phone under each computer's phones in one PATCH, so the computer lists
    // (and can revoke) it; marks the phone unlocked. A failure is only logged.
    QCoro::Task<> registerPhone(QStringList devs);

    // Writes a command for the computer dev and waits for its answer; never fails. An id given
    // resends an order whose answer never came: the computer answers a carried-out id again.
    QCoro::Task<CmdResult> command(QString dev, QString type, mireld::ValueMap args = {}, int timeoutS = 25,
                                   QString id = {});

    // Takes a new mirrored tree of the live documents (the live stream's every change).
    void _onLive(const mireld::Value& tree);

    // The user's text for a failure of any operation; a network failure also marks offline.
    QString _err(std::exception_ptr error);

  signals:
    void changed();

  private:
    QCoro::Task<MaybeText> _enter(QString user, QString password);
    void _startLive();
    void _checkRevoked();
    QCoro::Task<> _revoked(QString dev);
    void _saveLocal();
    void _closeClient();
    std::unique_ptr<cloud::FirebaseRest> _newClient(const QString& email, const QString& password) const;
    QCoro::Task<mireld::ValueMap> _cached(QString key, std::function<QCoro::Task<mireld::Value>()> load, int ttlS,
                                          bool force);
    mireld::ValueMap _lockRecord(const QString& msg) const;
    QCoro::Task<> _sleep(int ms);
    // Why an offer (or a device it names) cannot be linked; none when it can.
    QCoro::Task<MaybeText> _refuseOffer(const PairInfo& info);
    QString _filePath() const;

    MgrEnv _env;
    const platform::Clock& _clock;
    QString _apiKey;
    QString _dbUrl;
    QString _email;
    QString _password;
    QString _shopName;
    QString _notify = QStringLiteral("instant");
    bool _unlocked = false;
    QString _phoneId;
    std::unique_ptr<cloud::FirebaseRest> _client;
    std::unique_ptr<cloud::FbStream> _liveStream;
    bool _loggedIn = false;
    bool _busy = false;
    MaybeText _error;
    bool _paused = false;
    QHash<QString, mireld::ValueMap> _deviceRecords;
    QStringList _deviceOrder;  // the registrations' keys in the order the cloud gave them
    mireld::ValueMap _live;
    QHash<QString, mireld::ValueMap> _cache;
    QHash<QString, qint64> _cacheAt;
    std::optional<qint64> _latencyMs;
    bool _online = true;
    // One per sign-in and sign-out: a sign-in that finds it moved on was overtaken and
    // changes nothing.
    quint64 _generation = 0;
    QList<cloud::FirebaseRest*> _signingIn;  // the clients of sign-ins still running
};

// Runs fn once per turn of the event loop after one or more of the hub's changes (a live update
// notifies for each of its parts), for as long as receiver lives.
void onHubChanged(MgrData& mgr, QObject* receiver, std::function<void()> fn);

}  // namespace manager
