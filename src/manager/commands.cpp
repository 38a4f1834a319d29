// The cached readers, the owner's edits of the cloud tree and the remote command exchange.
#include "core/i18n.h"
#include "manager/hub.h"
#include "manager/sale_notifications.h"
#include "platform/clock.h"
#include "services/sync/cloud_codes.h"
#include "services/sync/cloud_documents.h"
#include "services/sync/fb_exception.h"
#include "services/sync/firebase_rest.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <cstdio>

namespace manager {

using mireld::Value;
using mireld::ValueMap;

namespace {

QString notSignedIn() { return i18n::tr(QStringLiteral("مش مسجّل دخول")); }
QString noDevice() { return i18n::tr(QStringLiteral("الجهاز مش موجود")); }
// Appended to a failure message whenever the order may already sit in the cloud, where the device
// could still pick it up and carry it out.
QString mayStillRun() { return i18n::tr(QStringLiteral("الأمر ممكن لسه يتنفذ لما الجهاز يوصله")); }
// GCC miscompiles braced lists inside coroutine bodies: these are built out here.
ValueMap nameBranch(const QString& name, const QString& branch) {
    return ValueMap{{QStringLiteral("name"), Value(name)}, {QStringLiteral("branch"), Value(branch)}};
}
// Maps seven per-device node paths, each relative to the shop node, to an empty Value; sent as one
// patch, each null entry deletes its node, so device "d1" loses "devices/d1", "live/d1" and the
// rest in one request.
ValueMap unlinkUpdate(const QString& dev) {
    ValueMap gone;
    for (const char* node : {"devices/", "live/", "ctl/", "stock/", "shifts/", "debtors/", "expenses/"})
        gone.insert(QString::fromLatin1(node) + dev, Value());
    return gone;
}
ValueMap nameOnly(const QString& name) { return ValueMap{{QStringLiteral("name"), Value(name)}}; }
// The shallow flag asks Firebase for keys only, so the latency probe downloads as little as it
// can.
cloud::FbQuery shallowQuery() { return {{QStringLiteral("shallow"), QStringLiteral("true")}}; }
QString timeoutText(int seconds) {
    // Used only when the order was neither answered nor picked up; the seconds shown are the limit
    // given, not the time measured.
    return i18n::trf(QStringLiteral("الجهاز مارَدّش خلال {0} ثانية — غالباً مقفول أو مفيش نت عنده"), {seconds});
}
// Firebase REST query parameters such as orderBy and startAt take JSON values, so a string is sent
// wrapped in double quotes; the text is put in as it is, with no escaping.
QString jsonText(const QString& s) { return u'"' + s + u'"'; }

// Deletes; a failure only costs a stale node.
QCoro::Task<> removeQuietly(cloud::FirebaseRest* c, QString path) {
    // Only std::exception is caught and logged to stderr; the caller carries on as if the delete
    // had worked.
    try {
        co_await c->remove(path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "manager: a delete failed: %s\n", e.what());
    }
}

}  // namespace

// ---- cached reads ----

QCoro::Task<ValueMap> MgrData::_cached(QString key, std::function<QCoro::Task<Value>()> load, int ttlS, bool force) {
    // The time is taken before the load, so an entry's age counts from when its request started:
    // with ttlS 300, an entry stored at 10:00:00 is served until just before 10:05:00, unless
    // force is set.
    const qint64 now = nowMs();
    if (!force && _cache.contains(key) && now - _cacheAt.value(key, 0) < qint64(ttlS) * 1000)
        co_return _cache.value(key);
    // The signed-in check comes after the cache lookup, so cached data stay readable without a
    // client and only a fresh load throws.
    if (!_client) throw std::logic_error("not signed in");
    QPointer<MgrData> self(this);
    // Kept in named locals: GCC mishandles temporaries around a co_await in call arguments.
    QCoro::Task<Value> loading = load();
    Value answer = co_await loading;
    ValueMap fresh = asMap(answer);
    // If the hub was destroyed during the load, the result still goes back to the caller but is
    // not stored.
    if (self) {
        _cache.insert(key, fresh);
        _cacheAt.insert(key, now);
    }
    co_return fresh;
}

// The readers' loads, built outside the coroutines (GCC mishandles temporaries and braced
// lists around a co_await).
std::function<QCoro::Task<Value>()> loader(cloud::FirebaseRest* c, QString path, cloud::FbQuery query = {}) {
    // The client pointer is captured as given and may be null; it is only used after _cached has
    // checked that a client exists.
    return [c, path, query] { return c->get(path, query); };
}

// Expands to one reader per name. The cache key is the prefix plus the device id, the path comes
// from the CloudPaths member of the same name, and entries live TTL seconds, so each use needs a
// matching CloudPaths member.
#define TOVRA_MGR_READER(NAME, PREFIX, TTL)                                                         \
    QCoro::Task<ValueMap> MgrData::NAME(QString dev, bool force) {                                 \
        const QString key = QStringLiteral(PREFIX) + dev;                                          \
        std::function<QCoro::Task<Value>()> load = loader(_client.get(), paths().NAME(dev));       \
        ValueMap result = co_await _cached(key, load, TTL, force);                                 \
        co_return result;                                                                          \
    }
TOVRA_MGR_READER(stock, "stock:", 300)
TOVRA_MGR_READER(shifts, "shifts:", 300)
TOVRA_MGR_READER(debtors, "debtors:", 300)
TOVRA_MGR_READER(expiry, "expiry:", 300)
TOVRA_MGR_READER(expenses, "expenses:", 300)
#undef TOVRA_MGR_READER

namespace {
// Sales are ordered by their ts child and only the last 80 are fetched, so a device's 80 newest
// sales come back; sales() keeps them for 60 seconds.
cloud::FbQuery newestSales() {
    return {{QStringLiteral("orderBy"), jsonText(QStringLiteral("ts"))}, {QStringLiteral("limitToLast"), QStringLiteral("80")}};
}
// Orders day nodes by key and starts at firstDay, so with keys that sort as day strings, every day
// from firstDay onward is returned.
cloud::FbQuery daysFrom(const QString& day) {
    return {{QStringLiteral("orderBy"), jsonText(QStringLiteral("$key"))}, {QStringLiteral("startAt"), jsonText(day)}};
}
}  // namespace

QCoro::Task<ValueMap> MgrData::sales(QString dev, bool force) {
    const QString key = QStringLiteral("sales:") + dev;
    std::function<QCoro::Task<Value>()> load = loader(_client.get(), paths().sales(dev), newestSales());
    ValueMap result = co_await _cached(key, load, 60, force);
    co_return result;
}

QCoro::Task<ValueMap> MgrData::days(QString dev, QString firstDay, bool force) {
    // The first day is part of the key, so reads from different start days keep separate entries,
    // each kept for 30 minutes.
    const QString key = QStringLiteral("days:") + dev + u':' + firstDay;
    std::function<QCoro::Task<Value>()> load = loader(_client.get(), paths().days(dev), daysFrom(firstDay));
    ValueMap result = co_await _cached(key, load, 1800, force);
    co_return result;
}

void MgrData::invalidate(const QString& prefix) {
    // Removes every key starting with prefix from both the data and the timestamps; an empty
    // prefix matches every key and clears the whole cache.
    for (auto it = _cache.begin(); it != _cache.end();) {
        if (it.key().startsWith(prefix)) {
            _cacheAt.remove(it.key());
            it = _cache.erase(it);
        } else {
            ++it;
        }
    }
}

// ---- edits ----

ValueMap MgrData::_lockRecord(const QString& msg) const {
    // The record marks the lock as on, with the owner's message and the signed-in email as its
    // author.
    return ValueMap{{QStringLiteral("on"), Value(true)},
                    {QStringLiteral("msg"), Value(msg)},
                    {QStringLiteral("by"), Value(_email)},
                    {QStringLiteral("ts"), serverTimestamp()}};
}

// Runs one cloud change; none on success, else _err's text.
#define TOVRA_MGR_TRY(...)                                           \
    std::exception_ptr failure;                                      \
    try {                                                            \
        __VA_ARGS__                                                  \
    } catch (...) {                                                  \
        failure = std::current_exception();                          \
    }                                                                \
    if (failure) co_return self ? MaybeText(_err(failure)) : MaybeText(notSignedIn());

QCoro::Task<MaybeText> MgrData::editDevice(QString dev, QString name, QString branch) {
    // The device must be known locally before anything is sent; its registration may carry a uid,
    // which names a member record that gets the same name and branch.
    std::optional<DeviceView> d = device(dev);
    if (!d) co_return noDevice();
    if (!_client) co_return notSignedIn();
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* c = _client.get();
    const QString uid = asStr(d->registration().value(u"uid"));
    ValueMap fields = nameBranch(name, branch);
    const QString shopKey = shop();
    // The device node is patched first, and the member record second only when a uid exists.
    // TOVRA_MGR_TRY returns _err's text on the first exception, or the not-signed-in text if the
    // hub is gone. Its failure variable allows only one use per function.
    TOVRA_MGR_TRY(co_await c->patch(paths().device(dev), fields);
                  if (!uid.isEmpty()) co_await c->patch(cloud::CloudPaths::member(shopKey, uid), fields);)
    if (!self) co_return std::nullopt;
    // Success reloads the device list so the new name and branch appear.
    co_await reloadDevices();
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::setLock(QString dev, bool on, QString msg) {
    if (!_client) co_return notSignedIn();
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* c = _client.get();
    const QString path = paths().lock(dev);
    // The record is built even when unlocking, where it goes unused: on writes it at the lock
    // path, off deletes that path.
    Value record(_lockRecord(msg));
    TOVRA_MGR_TRY(if (on) co_await c->put(path, record); else co_await c->remove(path);)
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::lockAll(bool on, QString msg) {
    // One multi-path patch at the shop node sets or clears every known device's lock, and a null
    // Value deletes that child: with devices a and b, the keys are ctl/a/lock and ctl/b/lock.
    ValueMap update;
    for (const DeviceView& d : devices())
        update.insert(QStringLiteral("ctl/") + d.id() + QStringLiteral("/lock"), on ? Value(_lockRecord(msg)) : Value());
    // With no devices there is nothing to write, so success is returned even without a client.
    if (update.isEmpty()) co_return std::nullopt;
    if (!_client) co_return notSignedIn();
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* c = _client.get();
    const QString path = QStringLiteral("shops/") + shop();
    TOVRA_MGR_TRY(co_await c->patch(path, update);)
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::unlink(QString dev) {
    std::optional<DeviceView> d = device(dev);
    if (!d) co_return noDevice();
    if (!_client) co_return notSignedIn();
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* c = _client.get();
    const QString uid = asStr(d->registration().value(u"uid"));
    const QString shopKey = shop();
    ValueMap gone = unlinkUpdate(dev);
    // The member record goes first, then one patch nulls the seven device nodes. Afterward every
    // cached read is dropped, since any of them may belong to the removed device.
    TOVRA_MGR_TRY(if (!uid.isEmpty()) co_await c->remove(cloud::CloudPaths::member(shopKey, uid));
                  co_await c->patch(QStringLiteral("shops/") + shopKey, gone);)
    if (!self) co_return std::nullopt;
    invalidate(QString());
    co_await reloadDevices();
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::renameShop(QString name) {
    if (!_client) co_return notSignedIn();
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* c = _client.get();
    TOVRA_MGR_TRY(co_await c->patch(paths().meta(), nameOnly(name));)
    if (!self) co_return std::nullopt;
    // The local name changes only after the cloud has accepted it; it is then saved and announced.
    _shopName = name;
    _saveLocal();
    emit changed();
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::changePassword(QString oldPassword, QString newPassword) {
    // The old password is checked against the one held locally, not by the server, and the new one
    // needs at least 6 characters.
    if (oldPassword != _password) co_return i18n::tr(QStringLiteral("الباسورد القديم مش مظبوط"));
    if (newPassword.size() < 6) co_return i18n::tr(QStringLiteral("الباسورد الجديد لازم 6 حروف/أرقام على الأقل"));
    if (!_client) co_return notSignedIn();
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* c = _client.get();
    TOVRA_MGR_TRY(co_await c->changePassword(newPassword);)
    if (!self) co_return std::nullopt;
    _password = newPassword;
    _saveLocal();
    (void)MgrNotify::apply(_notify, creds());
    emit changed();
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::sendReset(QString login) {
    const QString email = loginEmail(login);
    // An empty email, or one ending in the owners' suffix, gets the bare code "username" rather
    // than a translated text.
    if (email.isEmpty() || email.endsWith(ownersSuffix())) co_return QStringLiteral("username");
    QPointer<MgrData> self(this);
    // A throwaway client with no password sends the reset; it is closed before any result is
    // returned, whether or not the request failed.
    std::unique_ptr<cloud::FirebaseRest> temp = _newClient(email, QString());
    std::exception_ptr failure;
    try {
        co_await temp->sendPasswordReset(email);
    } catch (...) {
        failure = std::current_exception();
    }
    temp->close();
    // If the hub is gone by then, an empty text is returned, which is still a text and not
    // std::nullopt.
    if (failure) co_return self ? MaybeText(_err(failure)) : MaybeText(QString());
    co_return std::nullopt;
}

QCoro::Task<MaybeText> MgrData::setNotifyMode(QString mode) {
    // The mode is stored and announced before it is applied, so the choice stays even when
    // applying it returns an error text.
    _notify = mode;
    _saveLocal();
    emit changed();
    co_return MgrNotify::apply(_notify, creds());
}

QCoro::Task<std::optional<qint64>> MgrData::measureLatency() {
    if (!_client) co_return std::nullopt;
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* c = _client.get();
    QElapsedTimer watch;
    watch.start();
    std::exception_ptr failure;
    try {
        // One shallow read of the shop's meta node is timed as a round trip.
        co_await c->get(paths().meta(), shallowQuery());
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) co_return std::nullopt;
    // Success records the time and marks the hub online. Any failure clears the time, but only a
    // network error marks it offline; other errors leave the online flag as it was.
    if (!failure) {
        _latencyMs = watch.elapsed();
        _online = true;
    } else {
        _latencyMs.reset();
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

// ---- remote commands ----

QCoro::Task<> MgrData::_sleep(int ms) {
    if (_env.sleep) co_await _env.sleep(ms);
    else co_await QCoro::sleepFor(std::chrono::milliseconds(ms));
}

// Writes the order at the device's command path, then polls the shared answer path until an
// answer, the timeout, a sign-out or an error. The id is the current milliseconds plus four random
// characters unless one is given.
QCoro::Task<CmdResult> MgrData::command(QString dev, QString type, ValueMap args, int timeoutS, QString givenId) {
    if (!_client) co_return CmdResult{false, notSignedIn(), 0, {}};
    QPointer<MgrData> self(this);
    cloud::FirebaseRest* c = _client.get();
    const cloud::CloudPaths p = paths();
    const QString id = givenId.isEmpty() ? QString::number(nowMs()) + cloud::randomCode(4) : givenId;
    const QString cmdPath = p.cmd(dev, id);
    const QString outPath = p.out(id);
    const qint64 start = nowMs();
    // The clock outlives the hub, which a sign-out may end while this waits.
    auto elapsed = [clock = &_clock, start] { return clock->nowMs() - start; };
    const ValueMap record = cloud::CommandDoc{args, type, _email, 0}.toMap();

    // Reads the answer once; none while there is none. Deletes it when found.
    auto readAnswer = [c, outPath, elapsed]() -> QCoro::Task<std::optional<CmdResult>> {
        Value answer = co_await c->get(outPath);
        if (!answer.isMap()) co_return std::nullopt;
        qint64 ms = elapsed();
        // Awaited: a delete left running could outlive the client that sends it.
        co_await removeQuietly(c, outPath);
        const cloud::AnswerDoc said = cloud::AnswerDoc::fromMap(answer.asMap());
        CmdResult r{said.ok, said.msg, ms, asMap(said.data)};
        r.answered = true;
        co_return r;
    };

    std::exception_ptr failure;
    bool timedOut = false;
    try {
        // Exceptions from the write or from any poll all land in failure; the loop leaves only by
        // returning or by reaching the timeout.
        co_await c->put(cmdPath, Value(record));
        while (true) {
            // Checked before and after each sleep: a destroyed hub, or a client other than the one
            // that wrote the order, ends the wait as not signed in.
            if (!self || c != _client.get()) co_return CmdResult{false, notSignedIn(), elapsed(), {}};
            // Whole seconds are compared: with timeoutS 10, 9999 ms gives 9 and polling goes on,
            // while 10000 ms ends it.
            if (elapsed() / 1000 >= timeoutS) {
                timedOut = true;
                break;
            }
            // Sleeps 700 ms while under 4 seconds, then 1500 ms. Ignoring network time, a
            // 10-second limit gives six quick sleeps, at 0 to 3.5 s, then four slow ones before
            // the limit is hit.
            co_await _sleep(elapsed() / 1000 < 4 ? 700 : 1500);
            if (!self || c != _client.get()) co_return CmdResult{false, notSignedIn(), elapsed(), {}};
            if (std::optional<CmdResult> r = co_await readAnswer()) co_return *r;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    if (timedOut) {
        // The computer may have taken the order just now: the withdrawal is awaited and the
        // answer read once more, so the owner is never told "not executed" for an order
        // carried out. A message stays for the computer to pick up later.
        bool withdrawn = type == QLatin1String(cloud::Cmd::message);
        if (!withdrawn) {
            try {
                co_await c->remove(cmdPath);
                withdrawn = true;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "manager: a timed-out command could not be withdrawn: %s\n", e.what());
            }
        }
        std::optional<CmdResult> late;
        try {
            // The last read runs only while still signed in with the same client, and any
            // std::exception from it is ignored.
            if (self && c == _client.get()) late = co_await readAnswer();
        } catch (const std::exception&) {
        }
        if (late) co_return *late;
        QString msg = timeoutText(timeoutS);
        if (!withdrawn) msg += u'\n' + mayStillRun();
        // The last field is true when the withdrawal failed, marking an order that may still run.
        co_return CmdResult{false, msg, elapsed(), {}, !withdrawn};
    }

    // A network loss while polling may leave the order on its way: it is not reported as
    // refused, and the owner is told it may still be carried out.
    QString msg = self ? _err(failure) : notSignedIn();
    bool wrote = false;
    try {
        std::rethrow_exception(failure);
    } catch (const cloud::FbNetworkError&) {
        wrote = true;  // the write or a poll failed on the way: the record may be in the cloud
    } catch (...) {
    }
    if (wrote) msg += u'\n' + mayStillRun();
    // The last field is true only after a network error.
    co_return CmdResult{false, msg, elapsed(), {}, wrote};
}

}  // namespace manager
