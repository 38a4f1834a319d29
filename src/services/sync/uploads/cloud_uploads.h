#pragma once
// What the shop computer sends up to its cloud, on its timers: everything 2 s after a start, a
// plain upload every 30 s and 4 s after the last business change, the live document forced
// every 120 s. One upload is one multi-path merge of shops/<shop> carrying the queued sales (60
// at most), the live document, the summary of each day that its sales or the business changes
// since the last upload belong to, when it changed (today's, or one that ended meanwhile: a
// day's summary is the shop's own report of it whenever its last change went up), and, at most
// every 300 s unless forced, the heavier state (expiry, shifts, debtors, expenses, the 30-day
// backfill); the stock entries that changed follow in merges of their own, each small enough
// for a slow line.
//
// Nothing uploaded is lost: outbox rows are deleted, and hashes and the backfill flag are
// recorded, only after the merge that carried them succeeded; the day of every business
// change is kept in the main database until a merge made after that day ended carried its
// summary, so a day whose last change never went up (the program closed within the debounce,
// the line down) gets its summary at the next start, whatever day that is. Uploads run one at
// a time; a request that comes while one runs becomes one rerun after it. Failures never
// escape: the link is told (UploadHooks) and the next timer tries again. One upload reads the
// clock once: everything it sends is as of that moment, so it never tells two days apart.
//
// Everything runs on the event loop; gathering the heavy state yields to it between slices so
// the counter never waits on a busy shop's 50,000 products.
#include "services/sync/rest/fb_config.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <QCoro/QCoroTask>
#include <functional>
#include <memory>
#include <optional>

namespace data {
class Db;
struct Sale;
}  // namespace data
namespace cloud {
class FirebaseRest;
}  // namespace cloud

namespace services {

class AppSettings;
class Auth;
class UploadBody;
class Catalog;
class Engine;
class Reports;

// What the uploads ask of the link they run on.
struct UploadHooks {
    // The running link's client, null while stopped: an upload of another client speaks for a
    // link that is gone.
    std::function<std::shared_ptr<cloud::FirebaseRest>()> client;
    std::function<bool()> connected;
    std::function<bool()> locked;
    // A refusal (401, 403): whether this computer is still a member of the shop.
    std::function<QCoro::Task<bool>(std::shared_ptr<cloud::FirebaseRest>)> checkMembership;
    // After a heavy upload; not waited for.
    std::function<void(std::shared_ptr<cloud::FirebaseRest>, QString shop)> pruneAnswers;
    // An upload through client went up at atMs.
    std::function<void(std::shared_ptr<cloud::FirebaseRest> client, qint64 atMs)> sent;
    // An upload of the running link failed: offline, or the cloud's error text.
    std::function<void(bool offline, const QString& cloudError)> failed;
    // After each upload ended (sent or not), before uploadEnded.
    std::function<void()> ended;
    // After each business change, before the upload that takes it: what it queued waits now.
    std::function<void()> queued;
};

class CloudUploads final : public QObject {
    Q_OBJECT

  public:
    // Nothing runs until begin().
    CloudUploads(data::Db& db, AppSettings& settings, Engine& engine, Catalog& catalog, Reports& reports, Auth& auth,
                 cloud::FbTimings timings, UploadHooks hooks);
    ~CloudUploads() override;

    // A new link: forgets what was sent, listens to the business changes, starts the timers and
    // uploads everything a moment later.
    void begin();
    // Stops the timers and the listening; an upload under way ends with its calls failing.
    void end();
    // Forgets what the cloud holds: the next upload sends everything, the whole stock map included.
    void forgetSent();
    // A change the next upload must show.
    void markChanged();
    // One upload (see the file's comment); never throws.
    QCoro::Task<> push(bool live = false, bool heavy = false);
    // Uploads the state a command changed and waits, at most the answer's patience, for the
    // upload that carries it: the next one to start, since one running now gathered before.
    QCoro::Task<> pushForAnswer();
    // A sale made here, for the live document's recent sales.
    void remember(const data::Sale& sale);

  signals:
    // After each upload ended (sent or not).
    void uploadEnded();

  private:
    qint64 _nowMs() const;
    void _onBusinessChange();
    // The live document of the upload of now, with the carried outbox rows no longer waiting;
    // yields to the event loop between its parts.
    QCoro::Task<cloud::LiveDoc> _liveDoc(qint64 now, qsizetype carried);
    // Today's summary as the shop reports it at now, with its hours and best sellers.
    cloud::DayDoc _todaySummary(qint64 now) const;
    // The summary of the day key when it differs from what the cloud holds; an empty doc
    // deletes the day's.
    void _addDay(UploadBody& up, const QString& dev, const QString& key, const mireld::ValueMap& doc);
    // The summaries of the days before today among days (changed, or named by a sale sent) and
    // kept (changed in an earlier run or before this upload), yielding between them.
    QCoro::Task<> _addPastDays(UploadBody& up, QString dev, QSet<QDate> days, QList<QDate> kept, QDate today);
    // Adds the heavy state of the upload of now to the upload map, yielding between slices.
    QCoro::Task<> _addHeavy(UploadBody& up, QString dev, qint64 now);
    // The stock entries that differ from what the cloud holds (every one when nothing is
    // known), into _stockWrites; yields between slices.
    QCoro::Task<> _gatherStock();
    // Adds the writes from first on to up, about kStockSliceBytes of them; answers the next.
    qsizetype _addStockSlice(UploadBody& up, const QString& dev, qsizetype first) const;
    // Records the writes [first, next) as what the cloud holds.
    void _keepStock(qsizetype first, qsizetype next);
    // Sends the writes the upload's own merge did not carry, in merges of a bounded size, each
    // recorded as it succeeds.
    QCoro::Task<> _sendStock(std::shared_ptr<cloud::FirebaseRest> rest, QString shop, QString dev);
    void _addKeyed(UploadBody& up, const QString& key, const QString& dev, const mireld::ValueMap& doc);
    // Deletes the uploaded outbox rows and the days whose summary went up after they ended, in
    // one transaction of the main database.
    void _markSent(const QStringList& rows, const QList<QDate>& days);
    // Keeps the day of a business change where the next start finds it (once a day); a failed
    // write is told to the console and tried again at the next change.
    void _keepDay(const QDate& day);
    void _readDaysToSend();

    data::Db& _db;
    AppSettings& _settings;
    Engine& _engine;
    Catalog& _catalog;
    Reports& _reports;
    Auth& _auth;
    cloud::FbTimings _timings;
    UploadHooks _hooks;

    QMetaObject::Connection _engineListener;
    QTimer _liveTimer;
    QTimer _pushTimer;
    QTimer _debounce;

    bool _pushing = false;
    // Uploads started and ended, counted: they run one at a time, so the upload numbered n has
    // ended once _uploadsEnded reaches n.
    quint64 _uploadsStarted = 0;
    quint64 _uploadsEnded = 0;
    bool _dirty = true;
    quint64 _changes = 0;  // business changes seen; tells a change during an upload apart
    // The days of the business changes not yet carried by an upload that succeeded: each
    // upload sends their summaries (with those of its sales' days), whatever day it is then.
    QSet<QDate> _changedDays;
    // The days of business changes whose summary has not gone up since the day ended, as kept
    // in the main database: the first upload of a later day sends them, in this run or the next.
    QSet<QDate> _daysToSend;
    qint64 _lastLiveMs = 0;
    qint64 _lastHeavyMs = 0;
    QHash<QString, qint64> _hashes;
    QHash<QString, qint64> _pendingHashes;
    QHash<QString, qint64> _stockHashes;
    struct StockWrite {
        QString id;
        QByteArray entry;  // empty: the product was removed
        qint64 hash = 0;
    };
    QList<StockWrite> _stockWrites;
    bool _stockWhole = false;  // _stockWrites is the whole map, which replaces the node
    qsizetype _stockCarried = 0;  // the writes the upload's own merge carries
    struct ExpiryWrite {
        qint64 hash = 0;
        std::optional<mireld::ValueMap> doc;  // none deletes the node
    };
    std::optional<ExpiryWrite> _expiryPending;
    bool _backfillPending = false;
    bool _rerun = false;
    bool _rerunLive = false;
    bool _rerunHeavy = false;
    QList<cloud::RecentSaleDoc> _recent;
};

}  // namespace services
