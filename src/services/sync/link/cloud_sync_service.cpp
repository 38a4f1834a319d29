/*
 * Runs this computer's link to the owner's phone once paired: start builds a cloud client from the
 * stored settings, opens a stream on the device's control path and begins the uploads, and stop
 * tears these down. The command handlers, the pairing and the uploads reach back into the service
 * through the hook lambdas given in the constructor, so the status, the pending count and the lock
 * state all pass through setConnection and the quiet setters. A stream denial or the uploads'
 * membership hook leads to a membership check, which ends the link when the member record is gone.
 */
#include "services/sync/link/cloud_sync_service.h"

#include "core/i18n.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/rest/retired_clients.h"
#include "services/sync/stream/fb_stream.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace services {

using mireld::Value;
using mireld::ValueMap;

namespace {

// Kept untranslated: status() gives it in the language the screen is showing when read.
QString statusText(const char* arabic) {
    return QString::fromUtf8(arabic);
}

QString notLinkedText() { return statusText("مش مربوط بموبايل المدير"); }
QString connectedText() { return statusText("متصل بموبايل المدير"); }
QString offlineText() { return statusText("أوفلاين — البيانات هتترفع لما النت يرجع"); }

}  // namespace

CloudSyncService::CloudSyncService(data::Db& db, AppSettings& settings, Engine& engine, Catalog& catalog,
                                   Reports& reports, Auth& auth, cloud::FbTransport transport)
    : _db(db),
      _settings(settings),
      _engine(engine),
      _transport(std::move(transport)),
      _handlers(db, settings, engine, catalog, auth,
                RemoteCommandHooks{.pending = [this] {
                                       // The outbox is recounted before answering, so a remote
                                       // command sees the current count.
                                       _refreshPending();
                                       return pending();
                                   },
                                   .showMessage = [this](const QString& text) { setManagerMessage(text, nowMs()); },
                                   .requestClose = [this] { setCloseRequested(); },
                                   .syncAll = [this] { return syncNowAsync(); },
                                   .saleMade = [this](const data::Sale& sale) { _uploads.remember(sale); },
                                   .quitSoon =
                                       [this] {
                                           // Quits after the transport's quit delay, and only if
                                           // an onQuit handler is set by then.
                                           QTimer::singleShot(_transport.timings.syncQuitMs, this, [this] {
                                               if (onQuit) onQuit();
                                           });
                                       }}),
      _pairing(settings, auth, engine.clock(), _transport, [this] { notify(); },
               [this](const cloud::FbAuth& signedIn) { _start(signedIn); }),
      _uploads(db, settings, engine, catalog, reports, auth, _transport.timings,
               UploadHooks{.client = [this] { return _rest; },
                           .connected = [this] { return connected(); },
                           .locked = [this] { return locked(); },
                           .checkMembership = [this](std::shared_ptr<cloud::FirebaseRest> rest) {
                               return _checkMembership(std::move(rest));
                           },
                           .pruneAnswers = [this](std::shared_ptr<cloud::FirebaseRest> rest,
                                                  QString shop) { _pruneAnswers(std::move(rest), std::move(shop)); },
                           .sent = [this](std::shared_ptr<cloud::FirebaseRest> rest, qint64 atMs) { _onSent(rest, atMs); },
                           .failed =
                               [this](bool offline, const QString& cloudError) {
                                   // An offline failure shows the offline text; any other keeps
                                   // the connection flag and shows the cloud's error.
                                   if (offline) _setStatus(false, offlineText());
                                   else _setStatus(connected(), cloudError);
                               },
                           .ended =
                               [this] {
                                   _refreshPending();
                                   notify();
                               },
                           .queued = [this] { _refreshPending(); }}) {
    setConnection(false, notLinkedText(), 0);
    // The phone's lock as last delivered: it holds until a delivery, an unlink or a lost
    // membership lifts it, also across a restart without a line.
    if (_settings.get(setting::kRemoteLocked))
        setLockStateQuietly(true, _settings.get(setting::kRemoteLockMsg));
    connect(&_uploads, &CloudUploads::uploadEnded, this, &CloudSyncService::uploadEnded);
}

CloudSyncService::~CloudSyncService() {
    // Pairing is cancelled before stop(), so any waiting offer is withdrawn.
    cancelPairing();
    stop();
}

bool CloudSyncService::linked() const {
    return _settings.cloudLinked();
}

QString CloudSyncService::dev() const {
    return _settings.cloudDev();
}

void CloudSyncService::start() {
    _start(cloud::FbAuth{});
}

void CloudSyncService::_start(const cloud::FbAuth& signedIn) {
    // Always stops first, so that a second start never leaves two clients or two streams.
    stop();
    if (linked()) {
        _rest = std::make_shared<cloud::FirebaseRest>(cloud::FbConfig(_settings.fbApiKey(), _settings.fbDbUrl()),
                                                      _settings.cloudEmail(), _settings.cloudPass(), _transport);
        // A sign-in handed over by pairing is reused; otherwise the client starts without one.
        if (signedIn.valid()) _rest->auth() = signedIn;
        _stream =
            std::make_unique<cloud::FbStream>(*_rest, cloud::CloudPaths(_settings.cloudShop()).ctl(dev()));
        _stream->onDenied = [this] { _onDenied(); };
        connect(_stream.get(), &cloud::FbStream::changes, this, &CloudSyncService::_onCtl);
        connect(_stream.get(), &cloud::FbStream::statusChanges, this, &CloudSyncService::_onStreamStatus);
        _stream->start();
        // Shown as connecting until the stream reports its status.
        setConnection(false, statusText("بيتصل…"), pending());
        _uploads.begin();
        _refreshPending();
        _pruneCommands(_rest, _settings.cloudShop());
    } else {
        // Unlinked: no client is made, and only the status is set.
        setConnection(false, notLinkedText(), pending());
    }
    notify();
}

void CloudSyncService::stop() {
    // Uploads end and queued commands are dropped before the client and stream go.
    _uploads.end();
    _dropQueuedCmds();
    // The client first: its calls in flight (the stream's sign-in among them) end now, while the
    // stream they resume into still exists.
    if (_rest) _rest->close();
    if (_stream) {
        _stream->dispose();
        _stream.reset();
    }
    // retire takes the client after close() and leaves _rest empty, which the checks and hooks
    // read as not started.
    cloud::retire(std::move(_rest));
    setConnectedQuietly(false);
}

void CloudSyncService::syncNow() {
    syncNowAsync();
}

QCoro::Task<> CloudSyncService::syncNowAsync() {
    // Forces a full upload: a missing client is started, and the uploads are told that everything
    // changed and forget what was sent, before the push is awaited.
    if (!linked()) co_return;
    if (!_rest) start();
    _uploads.markChanged();
    _uploads.forgetSent();
    co_await push(true, true);
}

qint64 CloudSyncService::nowMs() const {
    return _engine.clock().nowMs();
}

void CloudSyncService::_onStreamStatus(bool isConnected) {
    if (isConnected) setLastOkQuietly(nowMs());
    setConnection(isConnected, isConnected ? connectedText() : statusText("بيحاول يتصل…"), pending());
}

void CloudSyncService::_refreshPending() {
    // Starts from the current count, so a failed count leaves it unchanged; setConnection is
    // called only when the count differs, keeping the status text as written.
    int count = pending();
    try {
        count = int(data::dbCount(_db.main(), data::st(stores::kOutbox)));
    } catch (const std::exception& e) {
        qWarning() << "sync: the outbox could not be counted:" << e.what();
    }
    if (count != pending()) setConnection(connected(), statusAsWritten(), count);
}

void CloudSyncService::_onSent(const std::shared_ptr<cloud::FirebaseRest>& rest, qint64 atMs) {
    setLastOkQuietly(atMs);
    // Only an upload through the current client changes the status; one from a replaced client
    // only stamps the time, as the line above already did.
    if (rest == _rest) {
        // With no stream, the upload alone counts as connected; a stream that is down keeps the
        // current status text.
        const bool streamUp = !_stream || _stream->connected();
        setConnection(streamUp, streamUp ? connectedText() : statusAsWritten(), pending());
    }
}

void CloudSyncService::_setStatus(bool isConnected, const QString& text) {
    setConnection(isConnected, text, pending());
}

void CloudSyncService::_onDenied() {
    if (_rest) _checkMembership(_rest);
}

QCoro::Task<bool> CloudSyncService::_checkMembership(std::shared_ptr<cloud::FirebaseRest> rest) {
    // A check for a missing or replaced client answers from the settings alone, without a cloud
    // call.
    if (!rest || rest != _rest) co_return linked();
    const QPointer<CloudSyncService> self(this);
    const QString shop = _settings.cloudShop();
    Value member;
    bool read = false;
    try {
        co_await rest->ensureAuth();
        member = co_await rest->get(cloud::CloudPaths::member(shop, rest->auth().uid));
        read = true;
    } catch (const std::exception& e) {
        qWarning() << "sync: the membership check could not read the member record:" << e.what();
    }
    if (!self) co_return false;
    // Another start or an unlink came meanwhile: this check speaks for a link that is gone.
    if (!read || rest != _rest || !member.isNull()) co_return linked();
    _endLink(statusText("المدير فك ربط الجهاز ده"));
    co_return false;
}

void CloudSyncService::_endLink(const QString& text) {
    // The client, stream and pairing stop before the shop settings are cleared, so no call or poll
    // runs on for a shop being forgotten.
    stop();
    _pairing.forget();
    // Only the shop, branch, shop name and remote lock are cleared; the device key, e-mail and
    // password stay, so a later pairing can reuse that account.
    _settings.setMany(SettingsChange()
                          .put(setting::kCloudShop, QString())
                          .put(setting::kCloudBranch, QString())
                          .put(setting::kCloudShopName, QString())
                          .put(setting::kRemoteLocked, false)
                          .put(setting::kRemoteLockMsg, QString()));
    // The phone's lock is lifted here too, both stored and shown.
    setLockStateQuietly(false, QString());
    setConnection(false, text, pending());
}

bool sealClearCloudPassword(data::Db& db, AppSettings& settings) {
    const Value stored = db.readSettings().value(u"cloudPass");
    // Returns false without writing when the stored cloudPass is not a non-empty text or already
    // starts with sealed:.
    if (!stored.isText() || stored.asText().isEmpty() || stored.asText().startsWith(QStringLiteral("sealed:")))
        return false;
    // Otherwise the password is read through the settings and written back through them, then the
    // main database is compacted, and true is returned.
    settings.set(setting::kCloudPass, settings.cloudPass());
    db.main().compact();
    return true;
}

}  // namespace services
