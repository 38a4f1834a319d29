#include "services/sync/uploads/cloud_uploads.h"

#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/expense.h"
#include "data/sale.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/errors/fb_exception.h"
#include "services/history/reports.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"
#include "services/sync/rest/firebase_rest.h"
#include "services/sync/uploads/sync_docs.h"
#include "services/sync/uploads/upload_body.h"
#include "services/sync/uploads/yield_to_loop.h"
#include "services/sync/vocabulary/cloud_codes.h"
#include "services/sync/vocabulary/cloud_paths.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QCoro/QCoroSignal>
#include <algorithm>
#include <chrono>

namespace services {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

namespace {

constexpr int kSalesPerUpload = 60;
constexpr qint64 kLiveAgeMs = 15000;
constexpr qint64 kHeavyAgeMs = 300000;
constexpr int kRecentKept = 10;
constexpr int kLowShown = 8;
constexpr int kShiftsSent = 30;
constexpr int kBackfillDays = 30;
// Products hashed between two returns to the event loop: a few milliseconds of work.
constexpr int kStockSlice = 500;
// The stock map goes up in merges of about this size, each its own call: on a mobile uplink
// of 20 KB/s one still ends well inside a call's 25 s, where a whole map of a busy shop (10 MB
// and more) would be cut every time.
constexpr qsizetype kStockSliceBytes = 256 * 1024;
const QString kVersion = QString::fromLatin1(cloud::kAppVersion);

// Local midnight of the day of ms (Cairo keeps daylight saving, so a day is not always 24 h).
qint64 dayStartOf(const QDate& day) {
    return day.startOfDay().toMSecsSinceEpoch();
}

// The day's key, as its summary and its kept record are named: "2026-03-07".
QString dayKeyOf(const QDate& day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

}  // namespace

CloudUploads::CloudUploads(data::Db& db, AppSettings& settings, Engine& engine, Catalog& catalog, Reports& reports,
                           Auth& auth, cloud::FbTimings timings, UploadHooks hooks)
    : _db(db),
      _settings(settings),
      _engine(engine),
      _catalog(catalog),
      _reports(reports),
      _auth(auth),
      _timings(timings),
      _hooks(std::move(hooks)) {
    _debounce.setSingleShot(true);
    connect(&_liveTimer, &QTimer::timeout, this, [this] { push(true, false); });
    connect(&_pushTimer, &QTimer::timeout, this, [this] { push(); });
    connect(&_debounce, &QTimer::timeout, this, [this] { push(); });
}

CloudUploads::~CloudUploads() {
    end();
}

void CloudUploads::begin() {
    // What an earlier link sent says nothing of what this one's cloud holds (the owner may
    // have unlinked and linked again, to another shop even): its first upload is whole.
    forgetSent();
    _readDaysToSend();
    _engineListener = connect(&_engine, &Engine::changed, this, &CloudUploads::_onBusinessChange);
    _liveTimer.start(_timings.syncLiveMs);
    _pushTimer.start(_timings.syncPushMs);
    // Not cancelled by end(): fired on a stopped link, the upload finds no client.
    QTimer::singleShot(_timings.syncStartMs, this, [this] { push(true, true); });
}

void CloudUploads::end() {
    disconnect(_engineListener);
    _engineListener = {};
    _liveTimer.stop();
    _pushTimer.stop();
    _debounce.stop();
}

void CloudUploads::forgetSent() {
    _hashes.clear();
    _stockHashes.clear();
}

void CloudUploads::markChanged() {
    _dirty = true;
    ++_changes;
}

void CloudUploads::_onBusinessChange() {
    markChanged();
    // What changed is stamped now: a sale, a return, an expense. A void counts on its sale's
    // day, which the outbox row that carries it names.
    const QDate day = QDateTime::fromMSecsSinceEpoch(_nowMs()).date();
    _changedDays.insert(day);
    // Only a sale or a void leaves a row in the outbox; any change of a day's figures may be
    // its last before the program closes, so its day is kept where the next start finds it.
    _keepDay(day);
    _debounce.start(_timings.syncDebounceMs);
    _hooks.queued();
}

qint64 CloudUploads::_nowMs() const {
    return _engine.clock().nowMs();
}

QCoro::Task<> CloudUploads::pushForAnswer() {
    if (!_hooks.client()) co_return;
    const QPointer<CloudUploads> self(this);
    const quint64 carrier = _uploadsStarted + 1;
    push(true, true);
    QElapsedTimer waited;
    waited.start();
    const qint64 limit = _timings.syncAnswerWaitMs;
    while (self && _uploadsEnded < carrier && waited.elapsed() < limit) {
        co_await qCoro(this, &CloudUploads::uploadEnded,
                       std::chrono::milliseconds(std::max<qint64>(1, limit - waited.elapsed())));
    }
}

QCoro::Task<cloud::LiveDoc> CloudUploads::_liveDoc(qint64 now, qsizetype carried) {
    const QPointer<CloudUploads> self(this);
    cloud::LiveDoc doc;
    doc.version = kVersion;
    doc.name = _settings.deviceName();
    doc.store = _settings.storeName();
    doc.user = _auth.current() ? _auth.current()->name : QString();
    doc.locked = _hooks.locked();
    const QStringList revoked = _settings.get(setting::kMgrRevoked).split(u',', Qt::SkipEmptyParts);
    if (!revoked.isEmpty()) doc.revoked = revoked;
    // The rows this upload carries are in the cloud when the phone reads this document.
    doc.pending = std::max<qint64>(0, qint64(data::dbCount(_db.main(), data::st(stores::kOutbox))) - carried);
    if (const auto shift = _engine.openShiftOf(_settings.deviceId()))
        doc.shift = SyncDocs::openShift(_engine.shiftSummary(*shift));
    doc.today = _todaySummary(now);
    doc.recent = _recent;
    // Each of the two passes over a busy shop's products takes a few milliseconds: the counter
    // gets a turn between them.
    co_await yieldToLoop();
    if (!self) co_return doc;
    QList<data::Product> low = _catalog.lowStock();
    doc.lowCount = low.size();
    std::stable_sort(low.begin(), low.end(), [this](const data::Product& a, const data::Product& b) {
        return _catalog.levelOf(a.id) < _catalog.levelOf(b.id);
    });
    doc.low.emplace();
    for (qsizetype i = 0; i < std::min<qsizetype>(low.size(), kLowShown); ++i) {
        const data::Product& p = low[i];
        doc.low->append(cloud::LowStockDoc{p.id, p.name, _catalog.levelOf(p.id), p.minStock, p.weighted});
    }
    doc.expiring = _settings.expiryEnabled() ? qint64(_engine.expiringBatches(_settings.expiryWarnDays()).size()) : 0;
    co_await yieldToLoop();
    if (!self) co_return doc;
    doc.stockValue = _catalog.stockValueAtCost();
    if (!doc.stockValue)
        qWarning() << "sync: a stored level or cost puts the stock value out of range; it is left out";
    doc.receivables = _catalog.totalReceivables();
    co_return doc;
}

void CloudUploads::remember(const data::Sale& sale) {
    if (sale.status == u"void") return;
    _recent.removeIf([&sale](const cloud::RecentSaleDoc& e) { return e.id == sale.id; });
    _recent.prepend(SyncDocs::recentEntry(sale));
    std::stable_sort(_recent.begin(), _recent.end(),
                     [](const cloud::RecentSaleDoc& a, const cloud::RecentSaleDoc& b) { return a.ts > b.ts; });
    while (_recent.size() > kRecentKept) _recent.removeLast();
}

void CloudUploads::_markSent(const QStringList& rows, const QList<QDate>& days) {
    if (rows.isEmpty() && days.isEmpty()) return;
    // One commit for the whole batch: a crash leaves either every row (the same sales go up
    // again, which the cloud takes as the same keys) and day or none.
    _db.main().transaction([&](mireld::MireldTransaction& txn) {
        for (const QString& id : rows) data::dbDel(txn, data::st(stores::kOutbox), id);
        for (const QDate& day : days) data::dbDel(txn, data::st(stores::kDaysToSend), dayKeyOf(day));
    });
    for (const QDate& day : days) _daysToSend.remove(day);
}

void CloudUploads::_keepDay(const QDate& day) {
    if (_daysToSend.contains(day)) return;
    const QString key = dayKeyOf(day);
    try {
        data::dbPut(_db.main(), data::st(stores::kDaysToSend), key, ValueMap{{"id", key}});
        _daysToSend.insert(day);
    } catch (const std::exception& e) {
        qWarning() << "sync: the day of a change could not be kept for the next start:" << e.what();
    }
}

void CloudUploads::_readDaysToSend() {
    _daysToSend.clear();
    try {
        for (const ValueMap& row : data::dbAll(_db.main(), data::st(stores::kDaysToSend))) {
            const QDate day = QDate::fromString(row.value(u"id").asText(), Qt::ISODate);
            if (day.isValid()) _daysToSend.insert(day);
        }
    } catch (const std::exception& e) {
        qWarning() << "sync: the days still to send could not be read:" << e.what();
    }
}

void CloudUploads::_addKeyed(UploadBody& up, const QString& key, const QString& dev, const ValueMap& doc) {
    const qint64 hash = SyncDocs::hashOf(doc);
    const auto known = _hashes.constFind(key);
    if (known != _hashes.cend() && *known == hash) return;
    _pendingHashes.insert(key, hash);
    up.add(key + u'/' + dev, doc);
}

cloud::DayDoc CloudUploads::_todaySummary(qint64 now) const {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(now);
    return SyncDocs::day(_reports.period(dayStartOf(local.date()), now), core::dayKey(local), true);
}

void CloudUploads::_addDay(UploadBody& up, const QString& dev, const QString& key, const ValueMap& doc) {
    const QString hashKey = QStringLiteral("day:") + key;
    const qint64 hash = SyncDocs::hashOf(doc);
    const auto known = _hashes.constFind(hashKey);
    if (known != _hashes.cend() && *known == hash) return;
    _pendingHashes.insert(hashKey, hash);
    up.add(QStringLiteral("days/") + dev + u'/' + key, doc.isEmpty() ? Value() : Value(doc));
}

QCoro::Task<> CloudUploads::_addPastDays(UploadBody& up, QString dev, QSet<QDate> days, QList<QDate> kept,
                                         QDate today) {
    const QPointer<CloudUploads> self(this);
    // A day's summary would otherwise be written only while the day is today: what goes up
    // after it ended (its last seconds, an evening offline, a later void) would be missing from
    // it for good.
    QList<QDate> past = kept;
    for (const QDate& day : days) {
        if (day < today && !kept.contains(day)) past.append(day);
    }
    std::sort(past.begin(), past.end());
    for (const QDate& day : std::as_const(past)) {
        // Days kept through a long offline stretch are a report each: the counter gets a turn
        // between them.
        co_await yieldToLoop();
        if (!self) co_return;
        const QString key = dayKeyOf(day);
        const PeriodReport r = _reports.period(dayStartOf(day), dayStartOf(day.addDays(1)) - 1);
        // The whole day's summary, as its live documents sent it while it was today: the same
        // hash when nothing changed since, so nothing goes up again. A day left without
        // activity (its only sale voided) has no summary, as the backfill leaves it: one sent
        // before is deleted; a day kept only for a change that counts in no summary (a shift
        // opened, goods received) keeps the one its live documents left.
        if (SyncDocs::dayHadActivity(r)) _addDay(up, dev, key, SyncDocs::day(r, key, true).toMap());
        else if (days.contains(day)) _addDay(up, dev, key, ValueMap());
    }
}

QCoro::Task<> CloudUploads::_gatherStock() {
    const QPointer<CloudUploads> self(this);
    _stockWrites.clear();
    _stockWhole = _stockHashes.isEmpty();
    // The ids as they stand now; a product removed during a pause is skipped here and sent as
    // removed by the next gathering.
    QStringList ids;
    ids.reserve(_catalog.products().size());
    for (const auto& slot : _catalog.products()) ids.append(slot.key);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (i > 0 && i % kStockSlice == 0) {
            co_await yieldToLoop();
            if (!self) co_return;
        }
        const data::Product* product = _catalog.products().find(ids[i]);
        if (!product) continue;
        QByteArray entry = mireld::JsonWriter::write(SyncDocs::stockEntry(*product, _catalog.levelOf(ids[i])).toMap());
        const qint64 hash = SyncDocs::hashOfJson(entry);
        if (!_stockWhole) {
            const auto known = _stockHashes.constFind(ids[i]);
            if (known != _stockHashes.cend() && *known == hash) continue;
        }
        _stockWrites.append(StockWrite{ids[i], std::move(entry), hash});
    }
    if (_stockWhole) co_return;
    for (auto it = _stockHashes.cbegin(); it != _stockHashes.cend(); ++it) {
        if (!_catalog.products().contains(it.key())) _stockWrites.append(StockWrite{it.key(), {}, 0});
    }
}

qsizetype CloudUploads::_addStockSlice(UploadBody& up, const QString& dev, qsizetype first) const {
    const QString node = QStringLiteral("stock/") + dev;
    // A whole map replaces the node with its first slice, which also drops products removed
    // before this run; the later slices add to it.
    const bool replace = _stockWhole && first == 0;
    JsonObjectText whole;
    qsizetype bytes = 0;
    qsizetype next = first;
    while (next < _stockWrites.size() && (next == first || bytes < kStockSliceBytes)) {
        const StockWrite& w = _stockWrites[next++];
        bytes += w.id.size() + w.entry.size() + 16;
        // A product id may hold characters no cloud key takes: its key is the id escaped.
        const QString key = cloud::productKey(w.id);
        if (replace) whole.add(key, w.entry);
        else if (w.entry.isEmpty()) up.add(node + u'/' + key, Value());
        else up.addJson(node + u'/' + key, w.entry);
    }
    if (replace) up.addJson(node, whole.finish());
    return next;
}

void CloudUploads::_keepStock(qsizetype first, qsizetype next) {
    for (qsizetype i = first; i < next; ++i) {
        const StockWrite& w = _stockWrites[i];
        if (w.entry.isEmpty()) _stockHashes.remove(w.id);
        else _stockHashes.insert(w.id, w.hash);
    }
}

QCoro::Task<> CloudUploads::_sendStock(std::shared_ptr<cloud::FirebaseRest> rest, QString shop, QString dev) {
    const QPointer<CloudUploads> self(this);
    qsizetype next = _stockCarried;
    while (next < _stockWrites.size()) {
        co_await yieldToLoop();
        if (!self) co_return;
        const qsizetype first = next;
        UploadBody up;
        next = _addStockSlice(up, dev, first);
        co_await rest->patchJson(cloud::CloudPaths(shop).root(), up.json());
        if (!self) co_return;
        // Kept slice by slice: after a slice that fails, the next gathering sends only the rest.
        _keepStock(first, next);
    }
}

QCoro::Task<> CloudUploads::_addHeavy(UploadBody& up, QString dev, qint64 now) {
    const QPointer<CloudUploads> self(this);
    co_await _gatherStock();
    if (!self) co_return;
    // The first slice rides in the upload's own merge: a small shop's stock needs no other.
    if (_stockWhole || !_stockWrites.isEmpty()) _stockCarried = _addStockSlice(up, dev, 0);

    ValueMap expiry;
    if (_settings.expiryEnabled()) {
        for (const ValueMap& batch : _engine.expiringBatches(_settings.expiryWarnDays())) {
            const data::Product* product = _catalog.products().find(batch.value(u"productId").asText());
            expiry.insert(SyncDocs::batchKey(batch.value(u"id").asText()), SyncDocs::expiryEntry(batch, product).toMap());
        }
    }
    const qint64 expiryHash = SyncDocs::hashOf(expiry);
    const auto known = _hashes.constFind(QStringLiteral("expiry"));
    if (known == _hashes.cend() || *known != expiryHash)
        _expiryPending = ExpiryWrite{expiryHash, expiry.isEmpty() ? std::nullopt : std::optional<ValueMap>(expiry)};

    ValueMap shifts;
    const QList<data::Shift> all = _engine.allShifts();
    for (qsizetype i = 0; i < std::min<qsizetype>(all.size(), kShiftsSent); ++i)
        shifts.insert(all[i].id, SyncDocs::shiftEntry(all[i]).toMap());
    _addKeyed(up, QStringLiteral("shifts"), dev, shifts);

    ValueMap debtors;
    for (const auto& slot : _catalog.customers()) {
        const qint64 balance = _catalog.balanceOf(slot.key);
        if (balance >= 1) debtors.insert(slot.key, SyncDocs::debtor(slot.value, balance).toMap());
    }
    _addKeyed(up, QStringLiteral("debtors"), dev, debtors);

    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    ValueMap expenses;
    for (const ValueMap& m : _db.queryRange(stores::kExpenses, dayStartOf(QDate(today.year(), today.month(), 1)), now)) {
        const data::Expense e = data::Expense::fromMap(m);
        expenses.insert(e.id, SyncDocs::expense(e).toMap());
    }
    _addKeyed(up, QStringLiteral("expenses"), dev, expenses);

    if (!_settings.get(setting::kCloudBackfilled)) {
        for (int back = 1; back <= kBackfillDays; ++back) {
            co_await yieldToLoop();
            if (!self) co_return;
            const QDate day = today.addDays(-back);
            const PeriodReport r = _reports.period(dayStartOf(day), dayStartOf(day.addDays(1)) - 1);
            if (!SyncDocs::dayHadActivity(r)) continue;
            const QString key = dayKeyOf(day);
            up.add(QStringLiteral("days/") + dev + u'/' + key, SyncDocs::day(r, key, false).toMap());
        }
        _backfillPending = true;
    }
}

QCoro::Task<> CloudUploads::push(bool live, bool heavy) {
    if (!_hooks.client()) co_return;
    if (_pushing) {
        _rerun = true;
        _rerunLive = _rerunLive || live;
        _rerunHeavy = _rerunHeavy || heavy;
        co_return;
    }
    const QPointer<CloudUploads> self(this);
    // This upload's link: stop() lets go of it, the upload's calls then fail and it ends.
    const std::shared_ptr<cloud::FirebaseRest> rest = _hooks.client();
    const QString dev = _settings.cloudDev();
    const QString shop = _settings.cloudShop();
    _pushing = true;
    const quint64 run = ++_uploadsStarted;
    _pendingHashes.clear();
    _expiryPending.reset();
    _stockWrites.clear();
    _stockWhole = false;
    _stockCarried = 0;
    // The one time of this upload: its live document, its days and its heavy state are all as
    // of now, or a day's last change could go up as the next day's.
    const qint64 now = _nowMs();
    const QDate today = QDateTime::fromMSecsSinceEpoch(now).date();
    UploadBody up;
    QStringList rows;
    bool more = false;
    bool empty = false;
    bool liveSent = false;
    bool heavySent = false;
    // A change after now is not in what this upload gathers, however late it gathers it.
    const quint64 changesSeen = _changes;
    // The days changed since the last upload; given back when this one fails.
    const QSet<QDate> changedDays = std::exchange(_changedDays, {});
    // The days kept for a summary that ended before now: this upload sends them, and they are
    // forgotten once it went up.
    QList<QDate> pastKept;
    for (const QDate& day : std::as_const(_daysToSend)) {
        if (day < today) pastKept.append(day);
    }

    enum class Failure { None, Offline, Refused, Cloud };
    Failure failure = Failure::None;
    QString cloudError;
    try {
        // The queued sales, oldest first, 60 at most. A sale that cannot be read because its
        // ledger fails throws: the upload ends offline and the row stays for the next one.
        QList<ValueMap> outbox = data::dbAll(_db.main(), data::st(stores::kOutbox));
        std::stable_sort(outbox.begin(), outbox.end(), [](const ValueMap& a, const ValueMap& b) {
            return Engine::_n(a.value(u"ts")) < Engine::_n(b.value(u"ts"));
        });
        more = outbox.size() > kSalesPerUpload;
        QSet<QDate> days = changedDays;
        for (qsizetype i = 0; i < std::min<qsizetype>(outbox.size(), kSalesPerUpload); ++i) {
            const ValueMap& row = outbox[i];
            const Value kindValue = row.value(u"kind");
            const QString kind = kindValue.isNull() ? QStringLiteral("sale") : kindValue.asText();
            if (kind == u"sale" || kind == u"sale_void") {
                if (const auto sale = _engine.getSaleById(row.value(u"ref").asText(), Engine::_n(row.value(u"ts")))) {
                    up.add(QStringLiteral("sales/") + dev + u'/' + sale->id, SyncDocs::compactSale(*sale).toMap());
                    remember(*sale);
                    days.insert(QDateTime::fromMSecsSinceEpoch(sale->ts).date());
                }
            }
            rows.append(row.value(u"id").asText());
        }
        const bool changed = _dirty || !rows.isEmpty();
        co_await _addPastDays(up, dev, days, pastKept, today);
        if (!self) co_return;

        if (live || (changed && now - _lastLiveMs > kLiveAgeMs)) {
            const cloud::LiveDoc doc = co_await _liveDoc(now, rows.size());
            if (!self) co_return;
            up.add(QStringLiteral("live/") + dev, doc.toMap());
            liveSent = true;
            _addDay(up, dev, doc.today.day, doc.today.toMap());
        } else if (days.contains(today)) {
            // Today's changes go up with the upload that carries them: the next live document
            // may come after midnight, when today's summary is another day's.
            const cloud::DayDoc summary = _todaySummary(now);
            _addDay(up, dev, summary.day, summary.toMap());
        }

        if (heavy || (changed && now - _lastHeavyMs > kHeavyAgeMs)) {
            co_await _addHeavy(up, dev, now);
            if (!self) co_return;
            _lastHeavyMs = now;
            heavySent = true;
        }

        if (up.isEmpty()) {
            empty = true;
            // The kept days' summaries are in the cloud as they stand (this run sent them).
            _markSent({}, pastKept);
        } else {
            if (up.size() > 1) {
                co_await yieldToLoop();
                if (!self) co_return;
            }
            co_await rest->patchJson(cloud::CloudPaths(shop).root(), up.json());
            if (!self) co_return;
            for (auto it = _pendingHashes.cbegin(); it != _pendingHashes.cend(); ++it) _hashes.insert(it.key(), it.value());
            _keepStock(0, _stockCarried);
            if (liveSent) {
                _lastLiveMs = now;
                // A change that came while this upload gathered is still to be shown.
                _dirty = _changes != changesSeen;
            }
            // A busy shop's 50,000 stock hashes, and each of the two commits below (forced to the
            // device), are a turn of their own: the counter gets one between them.
            if (_backfillPending) {
                co_await yieldToLoop();
                if (!self) co_return;
                _backfillPending = false;
                _settings.set(setting::kCloudBackfilled, true);
            }
            co_await yieldToLoop();
            if (!self) co_return;
            _markSent(rows, pastKept);
            if (auto expiry = std::move(_expiryPending)) {
                _expiryPending.reset();
                const QString path = cloud::CloudPaths(shop).expiry(dev);
                try {
                    if (expiry->doc) co_await rest->put(path, *expiry->doc);
                    else co_await rest->remove(path);
                    if (!self) co_return;
                    _hashes.insert(QStringLiteral("expiry"), expiry->hash);
                } catch (const std::exception& e) {
                    // Sent again by the next heavy gathering, whose hash still differs.
                    qWarning() << "sync: the expiry node could not be written:" << e.what();
                }
                if (!self) co_return;
            }
            // The rest of the stock map last, in slices of its own: the sales and the live
            // document above never wait behind a large catalogue on a slow line.
            co_await _sendStock(rest, shop, dev);
            if (!self) co_return;
            // Not waited for: the answers nobody reads are the cloud's clutter, not this upload's.
            if (heavySent) _hooks.pruneAnswers(rest, shop);
            _hooks.sent(rest, now);
        }
    } catch (const cloud::FbException& e) {
        failure = (e.code() == 401 || e.code() == 403) ? Failure::Refused : Failure::Cloud;
        // A cloud that fails (its page is in the log) is tried again by the next timer: the
        // status says so in a few words, translated when read.
        cloudError =
            e.unavailable() ? QStringLiteral("السحابة مش بترد دلوقتي — هيحاول تاني لوحده") : e.asCloudError();
    } catch (const std::exception& e) {
        qWarning() << "sync: upload failed:" << e.what();
        failure = Failure::Offline;
    }
    if (!self) co_return;
    if (failure != Failure::None) _changedDays.unite(changedDays);

    // A failure of a link that was stopped or replaced meanwhile says nothing about the link now.
    if (failure != Failure::None && rest == _hooks.client()) {
        bool stillLinked = true;
        if (failure == Failure::Refused) {
            stillLinked = co_await _hooks.checkMembership(rest);
            if (!self) co_return;
        }
        if (failure == Failure::Offline) _hooks.failed(true, QString());
        // Refused while still a member (rules changed, a value refused): say so instead of
        // showing "connected" while the queue grows.
        else if (stillLinked && rest == _hooks.client())
            _hooks.failed(false, cloudError);
    }

    _pushing = false;
    _uploadsEnded = run;
    _stockWrites.clear();
    _stockWhole = false;
    _stockCarried = 0;
    _backfillPending = false;
    _expiryPending.reset();
    _hooks.ended();
    emit uploadEnded();

    // A rerun asked for while this one gathered runs even when this one had nothing to send.
    if (_rerun || (!empty && failure == Failure::None && more && _hooks.connected())) {
        const bool rerunLive = _rerunLive;
        const bool rerunHeavy = _rerunHeavy;
        _rerun = _rerunLive = _rerunHeavy = false;
        co_await yieldToLoop();
        if (!self) co_return;
        co_await push(rerunLive, rerunHeavy);
    }
}

}  // namespace services
