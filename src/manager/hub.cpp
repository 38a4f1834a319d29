/*
 * Holds the manager phone's session with the shop's cloud database: the saved sign-in, the
 * signed-in client, the registered computers, and a mirror of every computer's live document.
 * Screens learn of changes through the changed signal. Sign-out, a newer sign-in and destruction
 * each bump a generation number. A sign-in checks that number, and whether the hub still exists,
 * after each await, so a late answer never installs a stale client. After sign-in the devices
 * load, the phone registers and a stream starts. Each stream update replaces the mirror, reloads
 * the devices when a key is unknown, and signs out when this phone is revoked.
 */
#include "manager/hub.h"

#include "core/i18n.h"
#include "manager/sale_notifications.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"
#include "platform/cloud_defaults.h"
#include "platform/credential_store.h"
#include "services/sync/cloud_codes.h"
#include "services/sync/fb_exception.h"
#include "services/sync/fb_stream.h"
#include "services/sync/firebase_rest.h"
#include "services/sync/retired_clients.h"

#include <QDir>
#include <QTimer>
#include <QFile>
#include <QPointer>
#include <QSaveFile>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

namespace manager {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

namespace {
QString offlineText() { return i18n::tr(QStringLiteral("الموبايل مش متصل بالإنترنت")); }

// GCC miscompiles braced lists inside coroutine bodies: records are built out here.
Value ownerRecord(const QString& email) {
    return Value(ValueMap{{QStringLiteral("role"), Value("owner")},
                          {QStringLiteral("email"), Value(email)},
                          {QStringLiteral("since"), serverTimestamp()}});
}

// The sign-in's text for a failure; offline is set for a network failure.
QString signInError(std::exception_ptr e, bool& offline) {
    try {
        std::rethrow_exception(e);
    } catch (const cloud::FbException& x) {
        return x.forUser();
    } catch (const cloud::FbNetworkError&) {
        offline = true;
        return offlineText();
    } catch (const std::exception& x) {
        return i18n::trf(QStringLiteral("حصلت مشكلة: {0}"), {QString::fromUtf8(x.what())});
    } catch (...) {
        return i18n::trf(QStringLiteral("حصلت مشكلة: {0}"), {QStringLiteral("?")});
    }
}

// reloadDevices uses this to mark the phone offline for a network failure only; any other error
// leaves the online state as it was.
bool isNetwork(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const cloud::FbNetworkError&) {
        return true;
    } catch (...) {
        return false;
    }
}

// A list, or the index-keyed map the mirror makes of one, holds the text.
bool holds(const Value& list, const QString& text) {
    // A list is scanned by its items and a map by its values, keys ignored. Any other value, null
    // included, holds nothing.
    if (list.isList()) {
        for (const Value& v : list.asList())
            if (asStr(v) == text) return true;
    } else if (list.isMap()) {
        for (const auto& e : list.asMap())
            if (asStr(e.value) == text) return true;
    }
    return false;
}

}  // namespace

MgrData::MgrData(MgrEnv env, QObject* parent)
    : QObject(parent),
      _env(std::move(env)),
      _clock(*_env.clock),
      _apiKey(platform::builtInFbApiKey()),
      _dbUrl(platform::builtInFbDbUrl()) {}

MgrData::~MgrData() {
    // Calls still on their way end now, with a failure, so no waiting operation outlives the hub.
    ++_generation;
    // The list is copied first because closing a client ends its pending call, and the resumed
    // sign-in removes itself from _signingIn while the loop could still be walking it.
    const QList<cloud::FirebaseRest*> signingIn = _signingIn;
    for (cloud::FirebaseRest* c : signingIn) c->close();
    _liveStream.reset();
    _closeClient();
}

// The shop is the signed-in account's uid, empty while signed out.
QString MgrData::shop() const { return _client ? _client->auth().uid : QString(); }

// The client's server-based clock is used when there is one, which presence needs; before sign-in
// this falls back to the phone's own clock.
qint64 MgrData::serverNow() const { return _client ? _client->serverNow() : nowMs(); }

qint64 MgrData::nowMs() const { return _clock.nowMs(); }

QDateTime MgrData::localNow() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

bool MgrData::cloudConnected() const { return _liveStream && _liveStream->connected(); }

ValueMap MgrData::creds() const {
    return ValueMap{{QStringLiteral("apiKey"), Value(_apiKey)},
                    {QStringLiteral("dbUrl"), Value(_dbUrl)},
                    {QStringLiteral("email"), Value(_email)},
                    {QStringLiteral("password"), Value(_password)}};
}

QString MgrData::_filePath() const { return QDir(_env.folder).filePath(QString::fromLatin1(kFileName)); }

std::unique_ptr<cloud::FirebaseRest> MgrData::_newClient(const QString& email, const QString& password) const {
    return std::make_unique<cloud::FirebaseRest>(cloud::FbConfig(_apiKey, _dbUrl), email, password, _env.transport);
}

void MgrData::_closeClient() {
    if (!_client) return;
    // The client is handed to cloud::retire as a shared pointer instead of being destroyed here,
    // which leaves _client empty.
    cloud::retire(std::shared_ptr<cloud::FirebaseRest>(std::move(_client)));
}

// ---- the saved sign-in ----

void MgrData::_saveLocal() {
    // The password lives in the protected store only; the file's key stays for older readers.
    if (_env.credentials) {
        // An empty password removes the stored entry, so after sign-out no password remains in the
        // store.
        bool stored = _password.isEmpty() ? _env.credentials->remove(QString::fromLatin1(kPasswordKey))
                                          : _env.credentials->write(QString::fromLatin1(kPasswordKey), _password);
        if (!stored) std::fprintf(stderr, "manager: the credential store refused the password\n");
    }
    if (_env.folder.isEmpty()) return;
    QDir().mkpath(_env.folder);
    ValueMap m{{QStringLiteral("apiKey"), Value(_apiKey)},     {QStringLiteral("dbUrl"), Value(_dbUrl)},
               {QStringLiteral("email"), Value(_email)},       {QStringLiteral("password"), Value(QString())},
               {QStringLiteral("shopName"), Value(_shopName)}, {QStringLiteral("notify"), Value(_notify)},
               {QStringLiteral("unlocked"), Value(_unlocked)}, {QStringLiteral("phoneId"), Value(_phoneId)}};
    // QSaveFile writes to a temporary file and replaces the real one only on commit, so a failed
    // write keeps the previous sign-in file.
    QSaveFile file(_filePath());
    if (!file.open(QIODevice::WriteOnly) || file.write(mireld::JsonWriter::write(Value(m))) < 0 || !file.commit())
        std::fprintf(stderr, "manager: the sign-in file could not be written\n");
}

void MgrData::loadLocal() {
    QFile file(_filePath());
    // A missing folder or file leaves the current values and emits nothing.
    if (_env.folder.isEmpty() || !file.open(QIODevice::ReadOnly)) return;
    Value v;
    try {
        mireld::JsonReader reader;
        v = reader.read(file.readAll());
    } catch (const std::exception&) {
        std::fprintf(stderr, "manager: the sign-in file is unreadable and was ignored\n");
        return;
    }
    ValueMap m = asMap(v);
    // Only keys present in the file overwrite a field, so an older file without shopName or
    // phoneId keeps the current value.
    auto text = [&](const char* key, QString& into) {
        if (m.contains(QString::fromLatin1(key))) into = asStr(m.value(QString::fromLatin1(key)));
    };
    text("apiKey", _apiKey);
    text("dbUrl", _dbUrl);
    text("email", _email);
    text("shopName", _shopName);
    text("notify", _notify);
    text("phoneId", _phoneId);
    _unlocked = m.value(u"unlocked") == Value(true);
    // An empty key or URL falls back to the built-in one, as setFirebase does.
    if (_apiKey.isEmpty()) _apiKey = platform::builtInFbApiKey();
    if (_dbUrl.isEmpty()) _dbUrl = platform::builtInFbDbUrl();
    QString clear = asStr(m.value(u"password"));
    if (!clear.isEmpty()) {
        // An older file kept the password in the clear: move it into the store.
        _password = clear;
        // _saveLocal moves the password into the store and rewrites the file with an empty
        // password, so the clear copy is gone after this load.
        _saveLocal();
    } else if (_env.credentials) {
        // A missing store entry leaves the password empty, and autoLogin then sends that.
        _password = _env.credentials->read(QString::fromLatin1(kPasswordKey)).value_or(QString());
    }
    emit changed();
}

void MgrData::setUnlocked(bool unlocked, const QString& phoneId) {
    _unlocked = unlocked;
    _phoneId = phoneId;
    _saveLocal();
    emit changed();
}

QString MgrData::ensurePhoneId() {
    if (_phoneId.isEmpty()) {
        // The id is made once as P followed by cloud::randomCode(11) and saved at once, so it
        // survives restarts.
        _phoneId = QStringLiteral("P") + cloud::randomCode(11);
        _saveLocal();
    }
    return _phoneId;
}

// Blank input restores the built-in values. A client that already exists keeps its own
// configuration, because only the next sign-in builds a client from these.
QCoro::Task<> MgrData::setFirebase(QString apiKey, QString dbUrl) {
    apiKey = apiKey.trimmed();
    dbUrl = dbUrl.trimmed();
    _apiKey = apiKey.isEmpty() ? platform::builtInFbApiKey() : apiKey;
    _dbUrl = dbUrl.isEmpty() ? platform::builtInFbDbUrl() : dbUrl;
    _saveLocal();
    co_return;
}

// ---- sign-in and sign-out ----

QCoro::Task<MaybeText> MgrData::login(QString user, QString password) {
    co_return co_await _enter(user.trimmed(), password);
}

QCoro::Task<MaybeText> MgrData::autoLogin() { co_return co_await login(_email, _password); }

QCoro::Task<MaybeText> MgrData::_enter(QString user, QString password) {
    // Taking a new generation here makes any earlier sign-in still in flight find its number stale
    // and give up.
    const quint64 gen = ++_generation;
    QString email = loginEmail(user);
    _busy = true;
    _error.reset();
    emit changed();

    cloud::FbConfig cfg(_apiKey, _dbUrl);
    if (!cfg.valid()) {
        // Without https the owner's token and the shop's data would travel in the clear.
        _busy = false;
        _error = i18n::tr(QStringLiteral("إعدادات السحابة مش صحيحة: لازم مفتاح ورابط https"));
        emit changed();
        co_return MaybeText(_error);
    }
    std::unique_ptr<cloud::FirebaseRest> fresh = _newClient(email, password);
    // self becomes null if the hub is destroyed while a request is awaited; each step below checks
    // it together with gen.
    QPointer<MgrData> self(this);
    // The client is listed so the destructor can close it while it is still signing in.
    _signingIn.append(fresh.get());
    std::exception_ptr failure;
    QString shopName;
    try {
        co_await fresh->signIn();
        // The thrown logic_error lands in the catch below. The gen check after the catch then
        // drops the attempt silently instead of reporting an error.
        if (!self || gen != _generation) throw std::logic_error("overtaken");
        const QString uid = fresh->auth().uid;
        const QString member = cloud::CloudPaths::member(uid, uid);
        Value owner = co_await fresh->get(member);
        if (!self || gen != _generation) throw std::logic_error("overtaken");
        // The first sign-in of an account writes the owner record under the shop's own uid; an
        // existing record is left as it is.
        if (owner.isNull()) {
            co_await fresh->put(member, ownerRecord(email));
            if (!self || gen != _generation) throw std::logic_error("overtaken");
        }
        Value meta = co_await fresh->get(cloud::CloudPaths(uid).meta());
        if (!self || gen != _generation) throw std::logic_error("overtaken");
        shopName = asStr(asMap(meta).value(u"name"));
    } catch (...) {
        failure = std::current_exception();
    }
    // Once the hub is gone, none of its members may be touched, not even _signingIn.
    if (!self) co_return std::nullopt;
    _signingIn.removeOne(fresh.get());
    if (gen != _generation) {
        // A sign-out or a later sign-in came first: this one leaves everything to it.
        fresh->close();
        co_return std::nullopt;
    }
    if (failure) {
        fresh->close();
        _busy = false;
        bool offline = false;
        _error = signInError(failure, offline);
        if (offline) _online = false;
        emit changed();
        co_return MaybeText(_error);
    }

    // The old stream and client are dropped only after the new sign-in succeeded, so a failed
    // attempt leaves the previous session running.
    _liveStream.reset();
    _closeClient();
    _client = std::move(fresh);
    _email = email;
    _password = password;
    _shopName = shopName;
    _saveLocal();
    _loggedIn = true;
    _online = true;
    _paused = false;
    // Devices load before the phone registers, because registration takes the list of computer
    // ids.
    co_await reloadDevices();
    if (!self || gen != _generation) co_return std::nullopt;
    QStringList devs = _deviceOrder;
    co_await registerPhone(devs);
    if (!self || gen != _generation) co_return std::nullopt;
    // The stream starts last, once the client, devices and registration are in place.
    _startLive();
    (void)MgrNotify::apply(_notify, creds());
    _busy = false;
    emit changed();
    co_return std::nullopt;
}

// Bumping the generation makes any sign-in in flight drop its result instead of installing a
// client after sign-out. The email stays saved; only the password is cleared.
QCoro::Task<> MgrData::logout() {
    ++_generation;
    _liveStream.reset();
    _closeClient();
    _loggedIn = false;
    _busy = false;
    _paused = false;
    _password.clear();
    _deviceRecords.clear();
    _deviceOrder.clear();
    _live = ValueMap();
    _cache.clear();
    _cacheAt.clear();
    _saveLocal();
    emit changed();
    co_return;
}

// Pausing stops the stream but keeps the client and the mirror. resume restarts the stream and
// starts a device reload without waiting for it.
void MgrData::pause() {
    if (!_loggedIn || _paused) return;
    _paused = true;
    if (_liveStream) _liveStream->stop();
}

void MgrData::resume() {
    if (!_loggedIn || !_paused) return;
    _paused = false;
    if (_liveStream) _liveStream->start();
    reloadDevices();
}

// ---- devices and the live mirror ----

QCoro::Task<> MgrData::reloadDevices() {
    if (!_client) co_return;
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* client = _client.get();
    const QString path = paths().devices();
    Value answer;
    std::exception_ptr failure;
    try {
        answer = co_await client->get(path);
    } catch (...) {
        failure = std::current_exception();
    }
    // The answer is dropped if the hub is gone, or if a sign-out or new sign-in replaced the
    // client while the request was out.
    if (!self || client != _client.get()) co_return;
    if (failure) {
        if (isNetwork(failure)) {
            _online = false;
            emit changed();
        }
        co_return;
    }
    // The lists are cleared only on success, so a failed reload keeps the last known computers.
    _deviceRecords.clear();
    _deviceOrder.clear();
    for (const auto& e : asMap(answer)) {
        _deviceRecords.insert(e.key, asMap(e.value));
        _deviceOrder.append(e.key);
    }
    _online = true;
    emit changed();
}

void MgrData::_startLive() {
    _liveStream.reset();
    _liveStream = _client->stream(paths().liveAll());
    connect(_liveStream.get(), &cloud::FbStream::changes, this, &MgrData::_onLive);
    connect(_liveStream.get(), &cloud::FbStream::statusChanges, this, [this](bool connected) {
        if (!connected) _online = false;
        emit changed();
    });
    _liveStream->start();
}

// Each update carries the whole live tree and replaces the mirror outright.
void MgrData::_onLive(const Value& tree) {
    _live = asMap(tree);
    _online = true;
    _checkRevoked();
    if (!_client) return;  // the revocation signed out
    // A live key with no registration means a computer was added since the last load. One reload
    // covers all such keys, hence the break. The reload runs unawaited, so the signal below fires
    // before it finishes.
    for (const auto& e : _live) {
        if (!_deviceRecords.contains(e.key)) {
            reloadDevices();
            break;
        }
    }
    emit changed();
}

void MgrData::_checkRevoked() {
    // Only an unlocked phone that has an id can be revoked.
    if (!_unlocked || _phoneId.isEmpty()) return;
    for (const auto& e : _live) {
        // The mirror turns the computer's list into an index-keyed map: both forms count.
        if (holds(asMap(e.value).value(u"rv"), _phoneId)) {
            _revoked(e.key);
            return;
        }
    }
}

QCoro::Task<> MgrData::_revoked(QString dev) {
    // The id is kept for the removal path before being cleared. Clearing it and _unlocked first
    // stops the next mirror update from revoking again.
    const QString phone = _phoneId;
    _unlocked = false;
    _phoneId.clear();
    QPointer<MgrData> self(this);
    if (_client) {
        try {
            co_await _client->remove(paths().device(dev) + QStringLiteral("/phones/") + phone);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "manager: the revoked phone's registration stays: %s\n", e.what());
        }
    }
    if (self) co_await logout();
}

QList<DeviceView> MgrData::devices() const {
    QList<DeviceView> list;
    list.reserve(_deviceOrder.size());
    for (const QString& key : _deviceOrder)
        list.append(DeviceView(key, _deviceRecords.value(key), asMap(_live.value(key))));
    // Sorted by branch and then by name using code-unit comparison; stable_sort keeps registration
    // order for equal pairs.
    std::stable_sort(list.begin(), list.end(), [](const DeviceView& a, const DeviceView& b) {
        QString ab = a.branch(), bb = b.branch();
        if (ab == bb) return QString::compare(a.name(), b.name()) < 0;
        return QString::compare(ab, bb) < 0;
    });
    return list;
}

std::optional<DeviceView> MgrData::device(const QString& dev) const {
    // Only registered computers are returned; a computer seen only in the live mirror gives
    // nullopt.
    if (!_deviceRecords.contains(dev)) return std::nullopt;
    return DeviceView(dev, _deviceRecords.value(dev), asMap(_live.value(dev)));
}

// ---- failures ----

QString MgrData::_err(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const cloud::FbNetworkError&) {
        _online = false;
        emit changed();
        return offlineText();
    } catch (const cloud::FbException& e) {
        if (e.code() == 401 || e.code() == 403) return i18n::trf(QStringLiteral("مفيش صلاحية ({0})"), {e.quoted()});
        return e.forUser();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("?");
    }
}

// Coalesces changes the way DevicePicker does. The shared flag lives as long as the connection,
// and the posted call is tied to receiver, so it is dropped if receiver is destroyed first.
void onHubChanged(MgrData& mgr, QObject* receiver, std::function<void()> fn) {
    auto queued = std::make_shared<bool>(false);
    QObject::connect(&mgr, &MgrData::changed, receiver, [receiver, queued, fn = std::move(fn)] {
        if (*queued) return;
        *queued = true;
        QTimer::singleShot(0, receiver, [queued, fn] {
            *queued = false;
            fn();
        });
    });
}

}  // namespace manager
