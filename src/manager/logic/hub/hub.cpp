/*
 * Holds the manager's state: the saved sign-in, the signed-in cloud client and the parts that work
 * through it. A sign-in builds a fresh client, signs in, creates the owner's member record if none
 * exists, reads the shop name, and only then swaps the new client in, reloads the mirror and
 * registers the phone. Every sign-in, sign-out and destruction bumps _generation. After each
 * co_await, the code checks a QPointer and that generation, so an overtaken or destroyed hub
 * changes nothing. Settings go to a JSON file and the password goes to the credential store.
 * Account operations turn failures into user text through failureText.
 */
#include "manager/logic/hub/hub.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "manager/logic/hub/json_file.h"
#include "manager/logic/notify/sale_notifications.h"
#include "platform/clock.h"
#include "platform/cloud_defaults.h"
#include "platform/credential_store.h"
#include "platform/file_system.h"
#include "services/errors/error_words.h"
#include "services/errors/fb_exception.h"
#include "services/sync/rest/cloud_hosts.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/retired_clients.h"
#include "services/sync/vocabulary/cloud_codes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QPointer>
#include <cstdio>

namespace manager {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

namespace {
QString offlineText() { return i18n::tr(QStringLiteral("الموبايل مش متصل بالإنترنت")); }
// A server that was reached and did not answer in time: the phone is online.
QString serverTooSlowText() { return i18n::tr(QStringLiteral("السيرفر ماردّش في الوقت")); }
// The patch body renameShop sends: a map whose only key is the name.
ValueMap nameOnly(const QString& name) { return ValueMap{{QStringLiteral("name"), Value(name)}}; }
// The query measureLatency sends with its timed read of the meta path.
cloud::FbQuery shallowQuery() { return {{QStringLiteral("shallow"), QStringLiteral("true")}}; }

// GCC miscompiles braced lists inside coroutine bodies: records are built out here.
Value ownerRecord(const QString& email) {
    // Put under member(uid, uid) only when a sign-in finds no record there.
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
    } catch (const cloud::FbNetworkError& x) {
        if (x.kind() == cloud::FbNetworkError::Kind::Timeout) return serverTooSlowText();
        // Only a non-timeout network failure sets offline, which _enter then turns into _online =
        // false.
        offline = true;
        return offlineText();
    } catch (const std::exception& x) {
        return services::errorSentence(x);
    } catch (...) {
        // Reached only by a thrown value that is not a std::exception.
        return i18n::trf(QStringLiteral("حصلت مشكلة: {0}"), {QStringLiteral("?")});
    }
}

}  // namespace

// The key and URL start as the built-in defaults until loadLocal or setFirebase replace them.
MgrData::MgrData(MgrEnv env, QObject* parent)
    : QObject(parent),
      _env(std::move(env)),
      _apiKey(platform::builtInFbApiKey()),
      _dbUrl(platform::builtInFbDbUrl()),
      _commands(*this, _env.sleep),
      _keptOrders(*this, QString::fromLatin1(KeptOrders::kFileName)) {
    // The mirror's changes reach screens as the hub's changed(), and a revocation it sees signs
    // this phone out through _revoked.
    connect(&_mirror, &LiveMirror::changed, this, &MgrData::changed);
    connect(&_mirror, &LiveMirror::revoked, this, [this](const QString& dev) { _revoked(dev); });
}

MgrData::~MgrData() {
    // Calls still on their way end now, with a failure, so no waiting operation outlives the hub.
    ++_generation;
    // Iterates a copy: a sign-in that resumes after its client closes removes that client from
    // _signingIn, and the QPointer it holds is still valid while this destructor runs.
    const QList<cloud::FirebaseRest*> signingIn = _signingIn;
    for (cloud::FirebaseRest* c : signingIn) c->close();
    _mirror.stop();
    _closeClient();
}

// The shop is the signed-in uid; while signed out it is empty, so paths() is built on an empty
// shop.
QString MgrData::shop() const { return _client ? _client->auth().uid : QString(); }

qint64 MgrData::serverNow() const { return _client ? _client->serverNow() : nowMs(); }

// With serverNow 1,000,500 and nowMs 1,000,000, the offset is 500, so a server time of 2,000,500
// is shown as the phone time 2,000,000.
QString MgrData::serverTimeText(qint64 serverMs) const { return core::fmtDateTimeMs(serverMs - (serverNow() - nowMs())); }

QCoro::Task<std::optional<qint64>> MgrData::askServerTime() {
    // The raw pointer is kept so the code can tell after the await whether the same client is
    // still signed in.
    cloud::FirebaseRest* c = _client.get();
    if (!c) co_return std::nullopt;
    QPointer<MgrData> self(this);
    const QString path = paths().meta();
    bool learned = false;
    try {
        learned = co_await c->relearnClock(path);
    } catch (const std::exception& e) {
        // A failure is only logged; learned stays false and the answer is none.
        std::fprintf(stderr, "manager: the server's time could not be asked: %s\n", e.what());
    }
    // A sign-out meanwhile let the client go: its time is no longer this session's.
    if (!learned || !self || _client.get() != c) co_return std::nullopt;
    co_return c->serverNow();
}

const platform::Clock& MgrData::clock() const { return platform::Clock::instance(); }

qint64 MgrData::nowMs() const { return clock().nowMs(); }

platform::FileSystem& MgrData::files() const {
    // Without a file layer in the environment, the standard one is used.
    return _env.files ? *_env.files : platform::FileSystem::standard();
}

QDateTime MgrData::localNow() const { return QDateTime::fromMSecsSinceEpoch(nowMs()); }

// Carries the password in the clear, because MgrNotify::apply signs in with it.
ValueMap MgrData::creds() const {
    return ValueMap{{QStringLiteral("apiKey"), Value(_apiKey)},
                    {QStringLiteral("dbUrl"), Value(_dbUrl)},
                    {QStringLiteral("email"), Value(_email)},
                    {QStringLiteral("password"), Value(_password)}};
}

QString MgrData::_filePath() const { return filePath(QString::fromLatin1(kFileName)); }

// Leaves _client untouched; sign-in and password reset each get their own client.
std::unique_ptr<cloud::FirebaseRest> MgrData::_newClient(const QString& email, const QString& password) const {
    return std::make_unique<cloud::FirebaseRest>(cloud::FbConfig(_apiKey, _dbUrl), email, password, _env.transport);
}

void MgrData::_closeClient() {
    if (!_client) return;
    // The command channel is told the session ends before the client is retired, and _client is
    // null afterwards.
    _commands.sessionEnds(*_client);
    cloud::retire(std::shared_ptr<cloud::FirebaseRest>(std::move(_client)));
}

// ---- the saved sign-in ----

void MgrData::_saveLocal() {
    // The password lives in the protected store only; the file's key stays for older readers.
    if (_env.credentials) {
        // An empty password deletes the stored entry, as happens when logout has cleared it.
        bool stored = _password.isEmpty() ? _env.credentials->remove(QString::fromLatin1(kPasswordKey))
                                          : _env.credentials->write(QString::fromLatin1(kPasswordKey), _password);
        if (!stored) std::fprintf(stderr, "manager: the credential store refused the password\n");
    }
    // Without a folder, only the credential store above is written.
    if (_env.folder.isEmpty()) return;
    ValueMap m{{QStringLiteral("apiKey"), Value(_apiKey)},     {QStringLiteral("dbUrl"), Value(_dbUrl)},
               {QStringLiteral("email"), Value(_email)},       {QStringLiteral("password"), Value(QString())},
               {QStringLiteral("shopName"), Value(_shopName)}, {QStringLiteral("notify"), Value(_notify)},
               {QStringLiteral("unlocked"), Value(_unlocked)}, {QStringLiteral("phoneId"), Value(_phoneId)}};
    // A failed write is only logged inside writeJsonFile, and its result is ignored here.
    writeJsonFile(_filePath(), Value(m));
}

QString MgrData::filePath(const QString& name) const {
    return _env.folder.isEmpty() ? QString() : QDir(_env.folder).filePath(name);
}

void MgrData::loadLocal() {
    if (_env.folder.isEmpty()) return;
    // A missing or unreadable file leaves the current values and emits no change.
    const std::optional<Value> v = readJsonFile(_filePath());
    if (!v) return;
    ValueMap m = asMap(*v);
    // Only keys present in the file overwrite; absent ones keep their current values.
    auto text = [&](const char* key, QString& into) {
        if (m.contains(QString::fromLatin1(key))) into = asStr(m.value(QString::fromLatin1(key)));
    };
    text("apiKey", _apiKey);
    text("dbUrl", _dbUrl);
    text("email", _email);
    text("shopName", _shopName);
    text("notify", _notify);
    text("phoneId", _phoneId);
    // Only an exact true unlocks; a missing key or any other value gives false.
    _unlocked = m.value(u"unlocked") == Value(true);
    // Blank saved values fall back to the built-in ones.
    if (_apiKey.isEmpty()) _apiKey = platform::builtInFbApiKey();
    if (_dbUrl.isEmpty()) _dbUrl = platform::builtInFbDbUrl();
    QString clear = asStr(m.value(u"password"));
    if (!clear.isEmpty()) {
        // An older file kept the password in the clear: move it into the store.
        _password = clear;
        // Stores the password and rewrites the file with an empty password field.
        _saveLocal();
    } else if (_env.credentials) {
        // A missing store entry gives an empty password, so hasSavedLogin() is false.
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
        // "P" plus 11 random characters, made once and saved, so later calls return the same id.
        _phoneId = QStringLiteral("P") + cloud::randomCode(11);
        _saveLocal();
    }
    return _phoneId;
}

QCoro::Task<> MgrData::setFirebase(QString apiKey, QString dbUrl) {
    apiKey = apiKey.trimmed();
    dbUrl = dbUrl.trimmed();
    // A blank entry restores the built-in value. The current client is untouched; the next
    // _newClient uses the new values.
    _apiKey = apiKey.isEmpty() ? platform::builtInFbApiKey() : apiKey;
    _dbUrl = dbUrl.isEmpty() ? platform::builtInFbDbUrl() : dbUrl;
    _saveLocal();
    co_return;
}

// ---- sign-in and sign-out ----

QCoro::Task<MaybeText> MgrData::login(QString user, QString password) {
    // Only the user name is trimmed; the password is passed as typed.
    co_return co_await _enter(user.trimmed(), password);
}

// Uses the saved login; after a logout the password is empty.
QCoro::Task<MaybeText> MgrData::autoLogin() { co_return co_await login(_email, _password); }

QCoro::Task<MaybeText> MgrData::_enter(QString user, QString password) {
    const quint64 gen = ++_generation;
    QString email = loginEmail(user);
    _busy = true;
    _error.reset();
    emit changed();

    cloud::FbConfig cfg(_apiKey, _dbUrl);
    // Checked first; the configuration is judged only when a service exists.
    MaybeText refused = cloud::missingCloudService(_env.transport);
    // Without https the owner's token and the shop's data would travel in the clear.
    if (!refused && !cfg.valid())
        refused = i18n::tr(QStringLiteral("إعدادات السحابة مش صحيحة: لازم مفتاح ورابط https"));
    if (refused) {
        _busy = false;
        _error = refused;
        emit changed();
        co_return refused;
    }
    // The new client stays apart from _client until every step succeeds, so a failed sign-in
    // leaves the previous session running.
    std::unique_ptr<cloud::FirebaseRest> fresh = _newClient(email, password);
    QPointer<MgrData> self(this);
    // Registered so the destructor can close it while it is still waiting.
    _signingIn.append(fresh.get());
    std::exception_ptr failure;
    QString shopName;
    try {
        co_await fresh->signIn();
        // The logic_error only routes control to the catch below; the generation check there
        // returns none before it could become user text.
        if (!self || gen != _generation) throw std::logic_error("overtaken");
        const QString uid = fresh->auth().uid;
        const QString member = cloud::CloudPaths::member(uid, uid);
        Value owner = co_await fresh->get(member);
        if (!self || gen != _generation) throw std::logic_error("overtaken");
        if (owner.isNull()) {
            co_await fresh->put(member, ownerRecord(email));
            if (!self || gen != _generation) throw std::logic_error("overtaken");
        }
        Value meta = co_await fresh->get(cloud::CloudPaths(uid).meta());
        if (!self || gen != _generation) throw std::logic_error("overtaken");
        // A missing meta node gives an empty shop name.
        shopName = asStr(asMap(meta).value(u"name"));
    } catch (...) {
        failure = std::current_exception();
    }
    // The hub is gone, so no member of it may be touched.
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
        // The failure becomes both the stored _error and the answer.
        _error = signInError(failure, offline);
        if (offline) _online = false;
        emit changed();
        co_return MaybeText(_error);
    }

    // The old session's mirror and client end before the swap, so no part keeps using the retired
    // client.
    _mirror.stop();
    _closeClient();
    _client = std::move(fresh);
    // session() reports this generation until the next swap or sign-out.
    _session = gen;
    _email = email;
    _password = password;
    _shopName = shopName;
    _saveLocal();
    _loggedIn = true;
    _online = true;
    _paused = false;
    co_await _mirror.reload();
    // A sign-out or another sign-in during the reload leaves the rest to it; _busy stays as that
    // one sets it.
    if (!self || gen != _generation) co_return std::nullopt;
    QStringList devs = _mirror.deviceKeys();
    co_await _pairing.registerPhone(devs);
    if (!self || gen != _generation) co_return std::nullopt;
    _mirror.start();
    (void)MgrNotify::apply(_notify, creds());
    _busy = false;
    emit changed();
    co_return std::nullopt;
}

QCoro::Task<> MgrData::logout() {
    // Any sign-in still running finds the generation moved and discards its client.
    ++_generation;
    // The watcher signs in on its own: left running, it would show the shop's sales to a phone
    // that signed out. The chosen mode stays for the next sign-in.
    MgrNotify::stop();
    _mirror.stop();
    _closeClient();
    _loggedIn = false;
    _busy = false;
    _paused = false;
    // Clearing the password makes _saveLocal remove it from the store. The email stays, but
    // hasSavedLogin() becomes false.
    _password.clear();
    _mirror.clear();
    // An empty prefix forgets every cached read.
    _reads.invalidate(QString());
    _saveLocal();
    emit changed();
    co_return;
}

void MgrData::pause() {
    // Does nothing while signed out or already paused; resume mirrors this.
    if (!_loggedIn || _paused) return;
    _paused = true;
    _mirror.pause();
}

void MgrData::resume() {
    if (!_loggedIn || !_paused) return;
    _paused = false;
    _mirror.resume();
}

// ---- the owner's account ----

QCoro::Task<MaybeText> MgrData::renameShop(QString name) {
    cloud::FirebaseRest* c = _client.get();
    // Answers with text instead of throwing when no one is signed in.
    if (!c) co_return notSignedInText();
    QPointer<MgrData> self(this);
    const QString path = paths().meta();
    ValueMap fields = nameOnly(name);
    std::exception_ptr failure;
    try {
        co_await c->patch(path, fields);
    } catch (...) {
        failure = std::current_exception();
    }
    // If the hub is gone, success answers none and a failure answers the signed-out text.
    if (!self) co_return failure ? MaybeText(notSignedInText()) : std::nullopt;
    if (failure) co_return failureText(failure);
    // The local name changes only after the cloud accepted it.
    _shopName = name;
    _saveLocal();
    emit changed();
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::changePassword(QString oldPassword, QString newPassword) {
    if (oldPassword != _password) co_return i18n::tr("الباسورد القديم مش مظبوط");
    // Checked before any network call: for example, "abc12" has 5 characters and is refused.
    if (newPassword.size() < 6) co_return i18n::tr("الباسورد الجديد لازم 6 حروف/أرقام على الأقل");
    cloud::FirebaseRest* c = _client.get();
    if (!c) co_return notSignedInText();
    QPointer<MgrData> self(this);
    std::exception_ptr failure;
    try {
        co_await c->changePassword(newPassword);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return failure ? MaybeText(notSignedInText()) : std::nullopt;
    if (failure) co_return failureText(failure);
    _password = newPassword;
    _saveLocal();
    (void)MgrNotify::apply(_notify, creds());
    emit changed();
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::sendReset(QString login) {
    const QString email = loginEmail(login);
    // An empty login, or one already ending in the owners' suffix, answers "username" instead of
    // sending.
    if (email.isEmpty() || email.endsWith(ownersSuffix())) co_return QStringLiteral("username");
    if (MaybeText missing = cloud::missingCloudService(_env.transport)) co_return missing;
    QPointer<MgrData> self(this);
    // A throwaway client with no password, closed whether or not the send failed.
    std::unique_ptr<cloud::FirebaseRest> temp = _newClient(email, QString());
    std::exception_ptr failure;
    try {
        co_await temp->sendPasswordReset(email);
    } catch (...) {
        failure = std::current_exception();
    }
    temp->close();
    // A failure after the hub is gone answers empty text rather than none, so it still reads as a
    // failure.
    if (failure) co_return self ? MaybeText(failureText(failure)) : MaybeText(QString());
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::setNotifyMode(QString mode) {
    _notify = mode;
    _saveLocal();
    emit changed();
    // The mode is saved before applying it; apply's answer is returned as is.
    co_return MgrNotify::apply(_notify, creds());
}

QCoro::Task<std::optional<qint64>> MgrData::measureLatency() {
    cloud::FirebaseRest* c = _client.get();
    if (!c) co_return std::nullopt;
    QPointer<MgrData> self(this);
    const QString path = paths().meta();
    cloud::FbQuery shallow = shallowQuery();
    QElapsedTimer watch;
    watch.start();
    std::exception_ptr failure;
    try {
        co_await c->get(path, shallow);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    if (!failure) {
        // Elapsed milliseconds of the one read, which also shows the cloud is reachable.
        _latencyMs = watch.elapsed();
        _online = true;
    } else {
        _latencyMs.reset();
        // Only a network failure marks offline; an error answer from a reached server leaves
        // _online as it was.
        try {
            std::rethrow_exception(failure);
        } catch (const cloud::FbNetworkError&) {
            _online = false;
        } catch (...) {
        }
    }
    emit changed();
    co_return _latencyMs;
}

// ---- a revocation ----

QCoro::Task<> MgrData::_revoked(QString dev) {
    // No sale of the shop reaches a revoked phone, also while its registration is removed.
    MgrNotify::stop();
    // Captured before clearing, since the registration path below needs it.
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
    // Signs out even when the removal failed, as long as the hub still exists.
    if (self) co_await logout();
}

// ---- failures ----

QString MgrData::notSignedInText() { return i18n::tr("مش مسجّل دخول"); }

// Not const: a network failure other than a timeout sets _online to false and emits changed().
QString MgrData::failureText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const cloud::FbNetworkError& e) {
        if (e.kind() == cloud::FbNetworkError::Kind::Timeout) return serverTooSlowText();
        _online = false;
        emit changed();
        return offlineText();
    } catch (const cloud::FbException& e) {
        // A 401 or 403 becomes the permission text with the server's quoted detail.
        if (e.code() == 401 || e.code() == 403) return i18n::trf(QStringLiteral("مفيش صلاحية ({0})"), {e.quoted()});
        return e.forUser();
    } catch (const std::exception& e) {
        return services::errorSentence(e);
    } catch (...) {
        return QStringLiteral("?");
    }
}

void onHubChanged(MgrData& mgr, QObject* receiver, std::function<void()> fn) {
    // The flag is shared by every call of this connection, so several changes in one turn queue fn
    // only once. For example, three changed() signals in one turn give one call.
    auto queued = std::make_shared<bool>(false);
    QObject::connect(&mgr, &MgrData::changed, receiver, [receiver, queued, fn = std::move(fn)] {
        if (*queued) return;
        *queued = true;
        // Queued on receiver, so it is dropped if receiver is destroyed before the turn ends.
        QTimer::singleShot(0, receiver, [queued, fn] {
            *queued = false;
            fn();
        });
    });
}

}  // namespace manager
