/*
 * Runs inside the background task host. onStart keeps the start data, makes the wording core and
 * begins a sign-in with the password read from the credential store; the signed-in uid then picks
 * the shop's paths. Instant mode opens a stream on the live documents, while batch mode polls them
 * at each repeat. Either way each tree goes to the core, whose notices are shown and whose running
 * total is emitted. _busy stops repeats from starting a second sign-in or poll while one is
 * pending, and after each await the coroutines check that the watcher and its client are still
 * there.
 */
#include "manager/logic/notify/sales_watcher.h"

#include "manager/logic/hub/hub.h"
#include "platform/credential_store.h"
#include "platform/notifier.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/retired_clients.h"
#include "services/sync/stream/fb_stream.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QDebug>
#include <QPointer>

namespace manager {

using mireld::Value;

namespace {

// Shared by every watcher in the process; CallInFlight raises and lowers it, and callsInFlight()
// reads it.
int g_callsInFlight = 0;

// Held by each cloud call's coroutine for as long as its frame lives.
struct CallInFlight {
    CallInFlight() { ++g_callsInFlight; }
    ~CallInFlight() { --g_callsInFlight; }
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;
};

}  // namespace

int SalesWatcher::callsInFlight() {
    return g_callsInFlight;
}

SalesWatcher::SalesWatcher(cloud::FbTransport transport, platform::CredentialStore* credentials,
                           platform::Notifier* notifier)
    : _transport(std::move(transport)), _credentials(credentials), _notifier(notifier) {}

SalesWatcher::~SalesWatcher() {
    onDestroy();
}

void SalesWatcher::onStart(const std::optional<QJsonObject>& cfg) {
    if (!cfg) return;  // no start data: idle for good
    _cfg = cfg;
    // A missing mode reads as instant, and a missing lang as empty.
    _core = std::make_unique<SalesWatcherCore>(cfg->value(QStringLiteral("mode")).toString(QStringLiteral("instant")),
                                               cfg->value(QStringLiteral("lang")).toString());
    _begin();
}

QCoro::Task<bool> SalesWatcher::_signIn() {
    const CallInFlight counted;
    const QPointer<SalesWatcher> self(this);
    // Without a credential store, or without a stored password, the sign-in is tried with an empty
    // password.
    const QString password =
        _credentials ? _credentials->read(QString::fromLatin1(MgrData::kPasswordKey)).value_or(QString()) : QString();
    // Each sign-in makes a new client and destroys the previous one. A coroutine still waiting on
    // the old client then finds rest differing from _rest and stops.
    _rest = std::make_unique<cloud::FirebaseRest>(
        cloud::FbConfig(_cfg->value(QStringLiteral("apiKey")).toString(), _cfg->value(QStringLiteral("dbUrl")).toString()),
        _cfg->value(QStringLiteral("email")).toString(), password, _transport);
    cloud::FirebaseRest* rest = _rest.get();
    try {
        co_await rest->ensureAuth();
        if (!self || rest != _rest.get()) co_return false;
        // The account's uid is the shop id under which the devices and live paths sit.
        _shop = rest->auth().uid;
    } catch (const std::exception& e) {
        qWarning() << "notifications: the sign-in failed:" << e.what();
        co_return false;
    }
    // Names are a nicety: without them the live documents' own names are shown.
    try {
        const QString devicesPath = cloud::CloudPaths(_shop).devices();
        const Value devices = co_await rest->get(devicesPath);
        if (!self || rest != _rest.get()) co_return false;
        _core->setNamesFromDevices(devices);
    } catch (const std::exception& e) {
        qWarning() << "notifications: the device names could not be read:" << e.what();
    }
    // True only when the uid is not empty; a failed read of the names still counts as signed in.
    co_return !_shop.isEmpty();
}

QCoro::Task<> SalesWatcher::_begin() {
    const QPointer<SalesWatcher> self(this);
    // _busy covers the whole sign-in, so a repeat arriving meanwhile does not start a second one.
    _busy = true;
    const bool in = co_await _signIn();
    if (!self || !_core) co_return;
    _busy = false;
    // Without a shop there is nothing to watch: the next repeat signs in again.
    if (!in) co_return;
    // Batch mode polls once right after signing in, so the core has its first snapshot before the
    // first repeat.
    if (_core->mode() == u"instant") _openStream();
    else co_await _poll();
}

void SalesWatcher::_openStream() {
    // The stream runs on the watcher's client, so onDestroy drops the stream before handing the
    // client off.
    _stream = std::make_unique<cloud::FbStream>(*_rest, cloud::CloudPaths(_shop).liveAll());
    connect(_stream.get(), &cloud::FbStream::changes, this, &SalesWatcher::_onLive);
    _stream->start();
}

QCoro::Task<> SalesWatcher::_poll() {
    const CallInFlight counted;
    // There is nothing to poll until a sign-in has produced a client and a shop.
    if (!_rest || _shop.isEmpty()) co_return;
    const QPointer<SalesWatcher> self(this);
    cloud::FirebaseRest* rest = _rest.get();
    try {
        const QString path = cloud::CloudPaths(_shop).liveAll();
        const Value tree = co_await rest->get(path);
        if (!self || rest != _rest.get()) co_return;
        _onLive(tree);
    } catch (const std::exception& e) {
        qWarning() << "notifications: a poll failed:" << e.what();
    }
}

void SalesWatcher::_onLive(const Value& tree) {
    if (!_core) return;
    // The core's pass runs even without a notifier, so its state still advances; notices are shown
    // only when there is one.
    for (const Notice& n : _core->pass(tree))
        if (_notifier) _notifier->show(platform::Notification{uint(n.id), n.kind, n.title, n.body});
    // ongoing() is set only from the core's second pass on, so nothing is emitted after the first.
    if (_core->primed() && !_core->ongoing().isEmpty()) emit ongoing(_core->ongoing());
    emit passed();
}

void SalesWatcher::onRepeatEvent() {
    // Ignored before onStart has made a core and while a sign-in or poll is pending. The returned
    // task runs without being awaited.
    if (!_core || _busy) return;
    _repeat();
}

QCoro::Task<> SalesWatcher::_repeat() {
    const QPointer<SalesWatcher> self(this);
    // An empty shop means the last sign-in failed, so this repeat tries it again.
    if (_shop.isEmpty()) {
        co_await _begin();
        co_return;
    }
    if (_core->mode() == u"batch") {
        _busy = true;
        co_await _poll();
        if (!self || !_core) co_return;
        _busy = false;
        // After the poll, the grouped notice collects whatever is pending, even below ten sales;
        // flush returns none when nothing is pending.
        if (std::optional<Notice> n = _core->flush(); n && _notifier)
            _notifier->show(platform::Notification{uint(n->id), n->kind, n->title, n->body});
    } else if (_stream && !_stream->connected()) {
        _stream->start();
    }
}

void SalesWatcher::onDestroy() {
    // The client first: its calls in flight (the stream's sign-in among them) are aborted while
    // the stream they resume into still exists.
    if (_rest) _rest->close();
    if (_stream) _stream->dispose();
    _stream.reset();
    // The client is handed to cloud::retire as a shared pointer rather than destroyed here.
    cloud::retire(std::shared_ptr<cloud::FirebaseRest>(std::move(_rest)));
    // Without a core, _begin and _repeat stop at their core checks, and onRepeatEvent ignores
    // further repeats.
    _core.reset();
    _cfg.reset();
}

}  // namespace manager
