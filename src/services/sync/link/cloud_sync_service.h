#pragma once
// The shop computer's side of the cloud link. While the computer is linked (settings
// cloudShop and cloudEmail set) it keeps one cloud client and one event stream on its control
// node, runs the orders that come on it, and uploads on its timers (cloud_uploads.h).
//
// An upload's failure shows in status() (offline, a cloud error) and the next timer tries
// again. A refusal (401, 403) asks whether this computer is still a member of the shop; when
// its member record is gone the link stops and the link settings are cleared.
//
// Everything runs on the event loop. Timer durations come from the transport's timings (tests
// shrink them); ages and days read platform::Clock.
#include "mireld/value.h"
#include "services/errors/engine_error.h"
#include "services/sync/link/cloud_pairing.h"
#include "services/sync/link/sync_service.h"
#include "services/sync/orders/remote_command_handlers.h"
#include "services/sync/rest/fb_config.h"
#include "services/sync/uploads/cloud_uploads.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>

namespace data {
class Db;
struct Sale;
struct AppUser;
}  // namespace data
namespace cloud {
class FirebaseRest;
class FbStream;
}  // namespace cloud

namespace services {

class AppSettings;
class Auth;
class Catalog;
class Engine;
class Reports;

class CloudSyncService final : public SyncService {
    Q_OBJECT

  public:
    // Nothing runs until start().
    CloudSyncService(data::Db& db, AppSettings& settings, Engine& engine, Catalog& catalog, Reports& reports,
                     Auth& auth, cloud::FbTransport transport = cloud::FbTransport::builtIn());
    ~CloudSyncService() override;

    // Both cloudShop and cloudEmail are set.
    bool linked() const;
    // The device key (setting cloudDev).
    QString dev() const;

    // stop(), then, when linked, a client, a stream on the control node, the timers and an
    // upload 2 s later; otherwise the not-linked status. Notifies.
    void start() override;
    // Ends the client, the stream and the timers; leaves status() as it is, no notification.
    // An upload under way ends with its calls failing and changes nothing it has not sent.
    void stop();
    void syncNow() override;
    // When linked: starts the link when stopped, forgets every hash and uploads everything,
    // the whole stock map included. Completes when that upload (and its reruns) ended.
    QCoro::Task<> syncNowAsync();
    // One upload (cloud_uploads.h); never throws. Public for the commands and the tests.
    QCoro::Task<> push(bool live = false, bool heavy = false) { return _uploads.push(live, heavy); }

    // --- Pairing (cloud_pairing.h) and the link's end (cloud_link.cpp) ---
    // Owner-only, as everything that hands this computer's link on or ends it (LinkResult).
    QCoro::Task<LinkResult> beginPairing(const data::AppUser& approver) { return _pairing.begin(approver); }
    void cancelPairing() { _pairing.cancel(); }
    std::optional<QString> acceptPairing(const data::AppUser& approver) { return _pairing.accept(approver); }
    const std::optional<PairSession>& pairing() const { return _pairing.session(); }
    // On an owner's approval, marks the live document off and deletes this computer's member
    // record when it can, then ends the link locally (status() says how it went). Completes
    // when the computer is unlinked here, or at once when refused.
    QCoro::Task<LinkResult> unlink(data::AppUser approver);
    // The link panel's result line for a fresh sign-in and member read.
    QCoro::Task<QString> test();
    // The manager phones registered on this computer and not revoked: id -> name, in order.
    QCoro::Task<QList<QPair<QString, QString>>> managerPhones();
    // On an owner's approval, adds id to the revoked phones and pushes the live document that
    // tells the phones. A failed write of the revocation is NotStored: nothing changed and
    // nothing was sent.
    QCoro::Task<LinkResult> revokePhone(QString id, data::AppUser approver);
    // Why dbUrl cannot be a cloud project's database (the computer's token and sales travel
    // to it, so over https only); none when it can, or when empty (the built-in project).
    static std::optional<QString> cloudProjectProblem(const QString& dbUrl);
    // On an owner's approval, stores another cloud project (both empty: the built-in one),
    // trimmed, and restarts a linked computer's sync on it.
    LinkResult saveCloudProject(const QString& apiKey, const QString& dbUrl, const data::AppUser& approver);

    // The actor of the work a remote command does.
    static Actor remoteActor();

    // Whether a client, a stream and the timers exist (a running link).
    bool running() const { return _rest != nullptr; }
    // The running link's client (its usage counters), null while stopped.
    const cloud::FirebaseRest* client() const { return _rest.get(); }
    const cloud::FbTimings& timings() const { return _transport.timings; }

  signals:
    // After each upload ended (sent or not).
    void uploadEnded();

  private:
    // The composition's clock, which the engine was handed: what the shop stamps, the cloud sees.
    qint64 nowMs() const;
    // start(), its client taking signedIn when that is still valid (the pairing's sign-in to
    // the same account), so a new link signs in once.
    void _start(const cloud::FbAuth& signedIn);

    // --- Remote commands and the remote lock (cloud_sync_commands.cpp) ---
    // Every delivery of the control node: the lock, then each command the delivery wrote that
    // is not run yet, queued.
    void _onCtl(const mireld::Value& tree, const QStringList& paths);
    // Starts the queued commands a few milliseconds' worth per turn of the event loop.
    QCoro::Task<> _startQueuedCmds();
    // Forgets the commands not started yet (a stop), so that a later delivery runs them.
    void _dropQueuedCmds();
    void _applyLock(const mireld::Value& lock);
    // One command, once: its effect, its answer, the deletion of the command and its audit.
    QCoro::Task<> _run(QString id, mireld::ValueMap command);
    // The ids of commands started, kept in the main database with their answers so that a
    // redelivery after a restart or a crash never carries one out twice.
    std::optional<mireld::ValueMap> _storedCommand(const QString& id);
    void _storeCommand(const QString& id, const mireld::ValueMap& record);
    // Removes the records no phone will send an order again for, by the server's time read
    // afresh through rest; none when it cannot be read. Never throws.
    QCoro::Task<> _pruneCommands(std::shared_ptr<cloud::FirebaseRest> rest, QString shop);
    // Deletes the oldest answers in out/ that no phone will read any more, a bounded number
    // at a time; never throws.
    QCoro::Task<> _pruneAnswers(std::shared_ptr<cloud::FirebaseRest> rest, QString shop);

    void _onStreamStatus(bool connected);
    // Counts what waits in the outbox; notifies when the count changed.
    void _refreshPending();
    // The membership check: when the computer's member record is gone, the link ends and its
    // settings are cleared. Answers whether the computer is still linked; a failed read
    // changes nothing (still linked).
    QCoro::Task<bool> _checkMembership(std::shared_ptr<cloud::FirebaseRest> rest);
    void _onDenied();
    QStringList _revokedPhones() const;
    // The link settings cleared, the lock lifted, the status given; notifies.
    void _endLink(const QString& status);
    // An upload through rest went up: the line is known good, and the status of the running
    // link says so.
    void _onSent(const std::shared_ptr<cloud::FirebaseRest>& rest, qint64 atMs);
    void _setStatus(bool connected, const QString& status);

    data::Db& _db;
    AppSettings& _settings;
    Engine& _engine;
    cloud::FbTransport _transport;

    // Shared with the upload under way, which keeps its client while stop() lets go of it.
    std::shared_ptr<cloud::FirebaseRest> _rest;
    std::unique_ptr<cloud::FbStream> _stream;

    QSet<QString> _seenCmds;  // queued or being carried out; a finished id leaves, so a resend is answered again
    QList<QPair<QString, mireld::ValueMap>> _queuedCmds;
    QSet<QString> _unansweredCmds;  // taken again at the next delivery: not answered, or not known to be still there
    bool _startingCmds = false;
    RemoteCommandHandlers _handlers;
    CloudPairing _pairing;
    CloudUploads _uploads;
};

// A cloud password that an earlier build stored in the clear is sealed by one settings write,
// then the main database is compacted so its file keeps no clear copy. Answers whether it did.
// Failures reach the caller.
bool sealClearCloudPassword(data::Db& db, AppSettings& settings);

}  // namespace services
