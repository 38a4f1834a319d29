#pragma once
// The state hub of the manager face (the owner's phone): the cloud settings, the owner's
// sign-in and its saved file, the signed-in cloud client and the connection health, composing
// the parts that work through that client: the live mirror of the linked shop computers, the
// cached reads, the owner's edits of the computers, the remote command channel, the phone's
// sales, its product orders and pairing.
//
// Everything runs on the Qt event loop. Operations that change the cloud answer none on
// success or a text for the user: every failure becomes text in one place, failureText.
// changed() after every change a screen shows (the parts' too); screens re-read the state
// after each co_await, since a sign-out or another sign-in may have happened while they waited.
#include "manager/logic/devices/device_edits.h"
#include "manager/logic/devices/pairing.h"
#include "manager/logic/hub/cloud_reads.h"
#include "manager/logic/hub/live_mirror.h"
#include "manager/logic/hub/login_names.h"
#include "manager/logic/hub/maybe_text.h"
#include "manager/logic/orders/command_channel.h"
#include "manager/logic/orders/phone_sales.h"
#include "manager/logic/orders/product_orders.h"
#include "mireld/value.h"
#include "services/sync/rest/fb_config.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QDateTime>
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
class FileSystem;
}

namespace manager {

// What the hub is given: how its clients reach the cloud, the folder of the saved sign-in file,
// the protected store of the password, the wait between command polls (a test's wait moves
// its fixed clock instead of sleeping) and the file layer its files go through (none: this
// machine's). Its clock is the process's (platform/clock.h), the one its cloud clients read.
struct MgrEnv {
    cloud::FbTransport transport = cloud::FbTransport::builtIn();
    QString folder;
    platform::CredentialStore* credentials = nullptr;
    std::function<QCoro::Task<>(int ms)> sleep;
    platform::FileSystem* files = nullptr;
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
    // The signed-in client; null while signed out. Another one after a co_await means a
    // sign-out or another sign-in came in between.
    cloud::FirebaseRest* client() const { return _client.get(); }
    // The sign-in now, a number no other sign-in has had; 0 while signed out. Another number
    // after a co_await means a sign-out or another sign-in came in between.
    quint64 session() const { return _client ? _session : 0; }
    QString shop() const;
    cloud::CloudPaths paths() const { return cloud::CloudPaths(shop()); }
    // The server's time as last learned, for showing ages; the phone's own clock while signed
    // out. What may still run is never judged by it: the offset may be old, and the phone's clock
    // may have moved since (askServerTime).
    qint64 serverNow() const;
    // A time of the server's clock (when a till carried out an order, as it recorded it) said as
    // the phone's date and time: the server's offset from the phone's clock taken off.
    QString serverTimeText(qint64 serverMs) const;
    // Asks the server's time afresh: the time its answer is dated, which serverNow follows from
    // then on. None when no one is signed in or the look failed (no answer, a dropped
    // connection, an answer without a date): the server's time is then not known.
    QCoro::Task<std::optional<qint64>> askServerTime();
    // This phone's own clock, the process's, in ms and as local time.
    const platform::Clock& clock() const;
    platform::FileSystem& files() const;
    qint64 nowMs() const;
    QDateTime localNow() const;
    bool cloudConnected() const { return _mirror.connected(); }
    // The credentials handed to the sale notifications.
    mireld::ValueMap creds() const;

    // The parts, each working through the signed-in client.
    LiveMirror& mirror() { return _mirror; }
    const LiveMirror& mirror() const { return _mirror; }
    CloudReads& reads() { return _reads; }
    DeviceEdits& edits() { return _edits; }
    CommandChannel& commands() { return _commands; }
    // The memory of every order but sales whose answer never came.
    KeptOrders& keptOrders() { return _keptOrders; }
    PhoneSales& phoneSales() { return _phoneSales; }
    ProductOrders& productOrders() { return _productOrders; }
    Pairing& pairing() { return _pairing; }

    // Reads the saved sign-in file and the protected password; a file that still holds the
    // password in the clear has it moved into the store and is rewritten.
    void loadLocal();
    // A file of this name in the face's own folder; empty when it keeps no files.
    QString filePath(const QString& name) const;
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

    // The owner's account; none on success, else the user's text.
    QCoro::Task<MaybeText> renameShop(QString name);
    QCoro::Task<MaybeText> changePassword(QString oldPassword, QString newPassword);
    // "username" when the login has no real mail to send to.
    QCoro::Task<MaybeText> sendReset(QString login);
    QCoro::Task<MaybeText> setNotifyMode(QString mode);
    QCoro::Task<std::optional<qint64>> measureLatency();

    // The user's text for a failure of any operation; a network failure also marks offline.
    QString failureText(std::exception_ptr error);
    // What an operation answers while no one is signed in (or after a sign-out overtook it).
    static QString notSignedInText();
    // Whether the cloud answered last; the parts set it as their calls go and come back.
    void setOnline(bool online) { _online = online; }

  signals:
    void changed();

  private:
    QCoro::Task<MaybeText> _enter(QString user, QString password);
    QCoro::Task<> _revoked(QString dev);
    void _saveLocal();
    void _closeClient();
    std::unique_ptr<cloud::FirebaseRest> _newClient(const QString& email, const QString& password) const;
    QString _filePath() const;

    MgrEnv _env;
    QString _apiKey;
    QString _dbUrl;
    QString _email;
    QString _password;
    QString _shopName;
    QString _notify = QStringLiteral("instant");
    bool _unlocked = false;
    QString _phoneId;
    std::unique_ptr<cloud::FirebaseRest> _client;
    bool _loggedIn = false;
    bool _busy = false;
    MaybeText _error;
    bool _paused = false;
    std::optional<qint64> _latencyMs;
    bool _online = true;
    // One per sign-in and sign-out: a sign-in that finds it moved on was overtaken and
    // changes nothing.
    quint64 _generation = 0;
    quint64 _session = 0;  // the generation the signed-in client came with
    QList<cloud::FirebaseRest*> _signingIn;  // the clients of sign-ins still running
    LiveMirror _mirror{*this};
    CloudReads _reads{*this};
    DeviceEdits _edits{*this};
    CommandChannel _commands;
    Pairing _pairing{*this};
    KeptOrders _keptOrders;
    PhoneSales _phoneSales{*this};
    ProductOrders _productOrders{*this};
};

// Runs fn once per turn of the event loop after one or more of the hub's changes (a live update
// notifies for each of its parts), for as long as receiver lives.
void onHubChanged(MgrData& mgr, QObject* receiver, std::function<void()> fn);

}  // namespace manager
