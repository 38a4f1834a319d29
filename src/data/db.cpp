#include "data/db.h"

#include "core/dates.h"
#include "data/data_folder.h"
#include "data/db_helpers.h"
#include "data/journal.h"
#include "data/recovery_window.h"
#include "mireld/closed_database_file.h"
#include "mireld/database_factory_io.h"
#include "mireld/filter.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_record_snapshot.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/folders.h"
#include "platform/forwarding_file_system.h"

#include <QDebug>
#include <QDir>
#include <algorithm>
#include <chrono>
#include <limits>
#include <queue>
#include <thread>

namespace data {

using mireld::MireldDatabase;
using mireld::Value;
using mireld::ValueMap;

std::unique_ptr<Db> Db::open(const platform::Clock* clock) {
    return openAt(defaultDir(), mireld::databaseFactoryIo(), clock);
}

namespace {

// A month's ledger that is a folder, a pipe, a device or a broken link would be left out of the
// months as no file at all, and its month would read as empty until a sale there failed: the
// start refuses it as it refuses such a main database, with the ledger's own path.
void refuseLedgersThatAreNotFiles(platform::FileSystem& fs, const QString& ledgerDir) {
    for (const QString& name : fs.list(ledgerDir))
        if (isMonthFileName(name))
            mireld::ClosedDatabaseFile::checkIsFileOrNothing(fs, ledgerDir + u'/' + name);
}

}  // namespace

std::unique_ptr<Db> Db::openAt(const QString& dir, mireld::DatabaseFactoryIo& factory,
                               const platform::Clock* clock) {
    platform::FileSystem& fs = factory.fileSystem();
    const QDir root(dir);
    // A folder an earlier build made is readable by every account; new files are private anyway.
    makeDataFolderPrivate(fs, dir);
    for (const char* sub : {"ledger", "backups", "journal"})
        fs.makeDirs(root.filePath(QString::fromLatin1(sub)));
    auto main = factory.openDatabase(root.filePath(QStringLiteral("main.db")));
    refuseLedgersThatAreNotFiles(fs, root.filePath(QStringLiteral("ledger")));
    return std::unique_ptr<Db>(new Db(dir, factory, std::move(main), clock));
}

QString Db::defaultDir() {
    return resolveDataDir(platform::Folders::system(), platform::FileSystem::standard());
}

std::optional<ValueMap> Db::settingsUnopened(const QString& dir, platform::FileSystem& fs) {
    try {
        const auto file = mireld::ClosedDatabaseFile::read(fs, QDir(dir).filePath(QStringLiteral("main.db")));
        const auto found =
            file.records(QStringLiteral("settings"),
                         *mireld::Filter::equals(QStringLiteral("_key"), QStringLiteral("app")));
        if (found && !found->isEmpty()) return found->first();
    } catch (const std::exception& e) {
        qWarning().noquote() << "The shop's settings could not be read from its folder without opening it:"
                             << e.what();
    }
    return std::nullopt;
}

Db::Db(QString dir, mireld::DatabaseFactoryIo& factory, std::shared_ptr<MireldDatabase> main,
       const platform::Clock* clock)
    : _dir(std::move(dir)),
      _factory(factory),
      _fs(factory.fileSystem()),
      _clock(clock),
      _main(std::move(main)),
      _journal(std::make_unique<Journal>(path(QStringLiteral("journal")), _fs)) {}

Db::~Db() {
    finishMonthReads();
    dropLedgerScan();
    finishLeftDeletes();
    dropLedgerAhead();
    finishDailyBackup();
}

QString Db::path(const QString& relative) const {
    return QDir(_dir).filePath(relative);
}

qint64 Db::nowMs() const {
    return (_clock ? *_clock : platform::Clock::instance()).nowMs();
}

ValueMap Db::readSettings() const {
    return dbGet(*_main, st(QStringLiteral("settings")), QStringLiteral("app")).value_or(ValueMap());
}

void Db::writeSettings(const ValueMap& map) {
    dbPut(*_main, st(QStringLiteral("settings")), QStringLiteral("app"), map);
}

QStringList Db::months() const {
    return listMonthFiles(_fs, path(QStringLiteral("ledger")));
}

QStringList Db::monthsBetween(qint64 fromMs, qint64 toMs) const {
    const QString from = core::monthKey(fromMs);
    const QString to = core::monthKey(toMs);
    QStringList out;
    for (const QString& m : months())
        if (m >= from && m <= to) out.append(m);
    return out;
}

std::shared_ptr<MireldDatabase> Db::ledgerFor(const QString& month) {
    if (auto it = _ledgers.constFind(month); it != _ledgers.constEnd() && !(*it)->isClosed()) return *it;
    // An open ledger may be written: what the scan read of the files no longer holds.
    dropLedgerScan();
    // Cached only once open: a failure (a file briefly held by another program) is retried on
    // the next request instead of blocking the month's postings until restart.
    if (_lastRead.month == month) _lastRead = {};
    std::shared_ptr<MireldDatabase> ledger;
    if (_ahead && _ahead->month == month) {
        const std::unique_ptr<LedgerAhead> ahead = std::move(_ahead);
        ahead->worker.join();
        if (ahead->error) std::rethrow_exception(ahead->error);
        ledger = _factory.adopt(ahead->ledger);
    } else {
        ledger = _factory.openDatabase(path(QStringLiteral("ledger/") + month + QStringLiteral(".db")));
    }
    _ledgers.insert(month, ledger);
    deleteLeftFor(month, *ledger);
    return ledger;
}

void Db::openLedgerAhead(const QString& month) noexcept {
    dropLedgerAhead();
    try {
        const QString ledgerPath = path(QStringLiteral("ledger/") + month + QStringLiteral(".db"));
        // A month without its file yet is made by its first request, at no cost; made now, it
        // would count among the months recovery reads before anything was posted in it.
        if (_ledgers.contains(month) || !_fs.isFile(ledgerPath)) return;
        auto ahead = std::make_unique<LedgerAhead>();
        ahead->month = month;
        ahead->worker = std::thread([&factory = _factory, ledgerPath, &out = *ahead] {
            try {
                out.ledger = factory.openApart(ledgerPath);
            } catch (...) {
                out.error = std::current_exception();
            }
        });
        _ahead = std::move(ahead);
    } catch (const std::exception& e) {
        qWarning().noquote() << "ledger" << month << "not opened ahead -" << e.what();
    }
}

void Db::dropLedgerAhead() noexcept {
    if (!_ahead) return;
    if (_ahead->worker.joinable()) _ahead->worker.join();
    if (_ahead->ledger) {
        try {
            _ahead->ledger->close();
        } catch (const std::exception& e) {
            qWarning().noquote() << "closing ledger" << _ahead->ledger->path() << "-" << e.what();
        }
    }
    _ahead.reset();
}

void Db::deleteWhenOpen(const QString& month, const QString& store, const QStringList& keys) noexcept {
    try {
        if (keys.isEmpty()) return;
        QStringList& left = _deleteOnOpen[month][store];
        for (const QString& key : keys)
            if (!left.contains(key)) left.append(key);
        if (auto it = _ledgers.constFind(month); it != _ledgers.constEnd() && !(*it)->isClosed())
            deleteLeftFor(month, **it);
    } catch (const std::exception& e) {
        qWarning().noquote() << "ledger" << month << "- records not deleted:" << e.what();
    }
}

void Db::finishLeftDeletes() noexcept {
    for (const QString& month : _deleteOnOpen.keys()) {
        try {
            ledgerFor(month);
        } catch (const std::exception& e) {
            qWarning().noquote() << "ledger" << month << "- records not deleted:" << e.what();
        }
    }
}

void Db::deleteLeftFor(const QString& month, MireldDatabase& ledger) noexcept {
    const auto it = _deleteOnOpen.constFind(month);
    if (it == _deleteOnOpen.constEnd()) return;
    try {
        ledger.transaction([&](mireld::MireldTransaction& txn) {
            for (auto store = it->cbegin(); store != it->cend(); ++store)
                for (const QString& key : store.value()) dbDel(txn, st(store.key()), key);
        });
        _deleteOnOpen.erase(it);
    } catch (const std::exception& e) {
        // Kept for the next open; the records stay harmless meanwhile.
        qWarning().noquote() << "ledger" << month << "- records not deleted:" << e.what();
    }
}

std::shared_ptr<MireldDatabase> Db::ledgerAt(const QDateTime& dateTime) {
    return ledgerFor(core::monthKey(dateTime.toLocalTime()));
}

std::shared_ptr<MireldDatabase> Db::ledgerAtMs(qint64 ms) {
    return ledgerFor(core::monthKey(ms));
}

std::shared_ptr<MireldDatabase> Db::currentLedger() {
    return ledgerAtMs(nowMs());
}

namespace {

// ledgerRecords' answer for a ledger that is not open, from its file alone.
std::optional<QList<Db::KeyedRecord>> ledgerFileRecords(platform::FileSystem& fs, const QString& ledgerPath,
                                                        const QString& store);

// ledgerMayHold's answer for a ledger that is not open, from its file alone.
bool ledgerFileMayHold(platform::FileSystem& fs, const QString& ledgerPath, const QString& store) {
    return mireld::ClosedDatabaseFile::read(fs, ledgerPath).mayHold(store);
}

}  // namespace

bool Db::ledgerMayHold(const QString& month, const QString& store) {
    if (auto it = _ledgers.constFind(month); it != _ledgers.constEnd() && !(*it)->isClosed())
        return dbCount(**it, st(store)) > 0;
    if (std::optional<QList<KeyedRecord>> scanned; takeScanned(month, store, scanned))
        return !scanned || !scanned->isEmpty();
    return ledgerFileMayHold(_fs, path(QStringLiteral("ledger/") + month + QStringLiteral(".db")), store);
}

bool Db::takeScanned(const QString& month, const QString& store, std::optional<QList<KeyedRecord>>& records) {
    if (!_scan || _scan->store != store) return false;
    if (_scan->worker.joinable()) _scan->worker.join();
    const auto answer = _scan->records.find(month);
    if (answer == _scan->records.end()) return false;
    records = std::move(*answer);
    _scan->records.erase(answer);
    return true;
}

std::optional<QList<Db::KeyedRecord>> Db::ledgerRecords(const QString& month, const QString& store) {
    if (auto it = _ledgers.constFind(month); it != _ledgers.constEnd() && !(*it)->isClosed()) {
        QList<KeyedRecord> out;
        for (const mireld::MireldRecordSnapshot& record : st(store).find(*it, std::nullopt))
            out.append(KeyedRecord{record.key().asText(), record.value().isMap() ? record.value().asMap() : ValueMap()});
        return out;
    }
    if (std::optional<QList<KeyedRecord>> scanned; takeScanned(month, store, scanned)) return scanned;
    return ledgerFileRecords(_fs, path(QStringLiteral("ledger/") + month + QStringLiteral(".db")), store);
}

void Db::startLedgerScan(const QStringList& months, const QString& store) noexcept {
    dropLedgerScan();
    try {
        auto scan = std::make_unique<LedgerScan>();
        scan->store = store;
        QList<std::pair<QString, QString>> files;  // month, path
        for (const QString& month : months)
            files.append({month, path(QStringLiteral("ledger/") + month + QStringLiteral(".db"))});
        scan->worker = std::thread([&fs = _fs, files, store, &records = scan->records] {
            for (const auto& [month, ledgerPath] : files) {
                try {
                    records.insert(month, ledgerFileRecords(fs, ledgerPath, store));
                } catch (const std::exception&) {
                    // Asked again on the owning thread, where the error reaches the caller.
                }
            }
        });
        _scan = std::move(scan);
    } catch (const std::exception& e) {
        qWarning().noquote() << "ledger scan not started -" << e.what();
    }
}

void Db::dropLedgerScan() noexcept {
    if (!_scan) return;
    if (_scan->worker.joinable()) _scan->worker.join();
    _scan.reset();
}

void Db::releaseLedger(const QString& month) noexcept {
    if (_lastRead.month == month) _lastRead = {};
    const auto it = _ledgers.find(month);
    if (it == _ledgers.end()) return;
    try {
        if (month == core::monthKey(nowMs())) return;
        const QStringList all = months();  // ascending
        if (all.size() <= kRecoveredMonths || all.indexOf(month) >= all.size() - kRecoveredMonths) return;
    } catch (const std::exception& e) {
        qWarning().noquote() << "releasing ledger" << month << "-" << e.what();
        return;  // cannot tell whether it is a recent month: keep it
    }
    const std::shared_ptr<MireldDatabase> ledger = *it;
    _ledgers.erase(it);
    try {
        ledger->close();
    } catch (const std::exception& e) {
        qWarning().noquote() << "closing ledger" << ledger->path() << "-" << e.what();
    }
}

bool Db::ledgerIsOpen(const QString& month) const {
    const auto it = _ledgers.constFind(month);
    return it != _ledgers.constEnd() && !(*it)->isClosed();
}

namespace {

// A range read's test, run inside the store on each stored record, so only the records kept
// are copied out: a day's report reads a few hundred sales of a month, not all of them.
class RangeFilter final : public mireld::Filter {
  public:
    RangeFilter(qint64 fromMs, qint64 toMs, const Db::RecordFilter& where)
        : _from(fromMs), _to(toMs), _where(where) {}

    bool matchesRecord(const Value&, const Value& value) const override {
        const ValueMap& record = value.asMap();
        const Value* ts = record.find(u"ts");
        const qint64 t = ts != nullptr && ts->isInt() ? ts->asInt() : 0;
        if (t < _from || t > _to) return false;
        return !_where || _where(record);
    }
    QString toString() const override { return QStringLiteral("ts in [%1, %2]").arg(_from).arg(_to); }
    qint64 from() const { return _from; }
    qint64 to() const { return _to; }

  private:
    qint64 _from;
    qint64 _to;
    const Db::RecordFilter& _where;
};

// The record's time in a line in the very form the engine writes it, read without parsing it:
// {"key":"<plain>","store":"<plain>","value":{"id":"<plain>","ts":<integer>, with no other member
// of the line named "ts" (none could hide in a text: its quotes are escaped). None for any other
// line (the parser decides).
std::optional<qint64> engineLineTime(QByteArrayView line) {
    if (!line.endsWith("}}")) return std::nullopt;
    qsizetype at = 0;
    const auto expect = [&](QByteArrayView text) {
        if (!line.sliced(at).startsWith(text)) return false;
        at += text.size();
        return true;
    };
    const auto plainText = [&] {  // up to its closing quote, which is passed
        while (at < line.size() && line[at] != '"')
            if (line[at++] == '\\') return false;
        return at++ < line.size();
    };
    if (!expect("{\"key\":\"") || !plainText() || !expect(",\"store\":\"") || !plainText() ||
        !expect(",\"value\":{\"id\":\"") || !plainText() || !expect(",\"ts\":"))
        return std::nullopt;
    const qsizetype digits = at;
    if (at < line.size() && line[at] == '-') ++at;
    const qsizetype first = at;
    while (at < line.size() && at - first < 18 && line[at] >= '0' && line[at] <= '9') ++at;
    if (at == first || at >= line.size() || (line[at] != ',' && line[at] != '}')) return std::nullopt;
    if (line.sliced(at).contains("\"ts\":")) return std::nullopt;
    bool ok = false;
    const qint64 t = line.sliced(digits, at - digits).toLongLong(&ok);
    return ok ? std::optional<qint64>(t) : std::nullopt;
}

// A range read leaves out, unparsed, the engine's lines whose time lies outside it: a day of a
// month is a thirtieth of its lines.
mireld::ClosedDatabaseFile::LineSkip outsideRange(const mireld::Filter& filter) {
    const auto* range = dynamic_cast<const RangeFilter*>(&filter);
    if (range == nullptr) return {};
    return [from = range->from(), to = range->to()](QByteArrayView line) {
        const std::optional<qint64> t = engineLineTime(line);
        return t && (*t < from || *t > to);
    };
}

std::optional<QList<Db::KeyedRecord>> ledgerFileRecords(platform::FileSystem& fs, const QString& ledgerPath,
                                                        const QString& store) {
    constexpr qint64 kAnyTime = std::numeric_limits<qint64>::max();
    const Db::RecordFilter everyRecord;
    std::optional<mireld::ClosedDatabaseFile::KeyedRecords> kept =
        mireld::ClosedDatabaseFile::read(fs, ledgerPath)
            .keyedRecords(store, RangeFilter(-kAnyTime - 1, kAnyTime, everyRecord));
    if (!kept) return std::nullopt;
    QList<Db::KeyedRecord> out;
    for (auto& [key, value] : *kept) {
        if (!key.isText()) return std::nullopt;  // not a key the shop writes: an open tells
        out.append(Db::KeyedRecord{key.asText(), std::move(value)});
    }
    return out;
}

// Thrown on a month's worker once its reader stopped the read.
struct MonthReadStopped {};

// A file read a chunk at a time, left between chunks once stop is set: a month's file runs to
// tens of megabytes.
class StoppableReadFile final : public platform::ReadFile {
  public:
    StoppableReadFile(std::unique_ptr<platform::ReadFile> file, const std::atomic<bool>& stop)
        : _file(std::move(file)), _stop(stop) {}
    qint64 read(char* buffer, qint64 maxBytes) override {
        constexpr qint64 kChunk = qint64(1) << 20;
        if (_stop.load(std::memory_order_relaxed)) throw MonthReadStopped();
        return _file->read(buffer, std::min(maxBytes, kChunk));
    }
    qint64 size() override { return _file->size(); }
    const QString& path() const override { return _file->path(); }

  private:
    std::unique_ptr<platform::ReadFile> _file;
    const std::atomic<bool>& _stop;
};

// The file system a month's worker reads through: every read of a file is a stoppable one.
class StoppableReads final : public platform::ForwardingFileSystem {
  public:
    StoppableReads(platform::FileSystem& fs, const std::atomic<bool>& stop) : ForwardingFileSystem(fs), _stop(stop) {}
    std::unique_ptr<platform::ReadFile> openRead(const QString& path) override {
        return std::make_unique<StoppableReadFile>(real().openRead(path), _stop);
    }
    QByteArray readAll(const QString& path) override { return FileSystem::readAll(path); }

  private:
    const std::atomic<bool>& _stop;
};

// What queryRange reads of a month's file that is not open, on a worker: none when only an open
// can tell, or once stop is set (what was read is then left).
std::optional<QList<ValueMap>> readMonthFile(platform::FileSystem& fs, const QString& file, const QString& store,
                                             qint64 fromMs, qint64 toMs, const std::atomic<bool>& stop) {
    StoppableReads stoppable(fs, stop);
    const Db::RecordFilter any;  // the filter keeps a reference to it
    const RangeFilter inRange(fromMs, toMs, any);
    try {
        const mireld::ClosedDatabaseFile read = mireld::ClosedDatabaseFile::read(stoppable, file);
        if (read.state() == mireld::ClosedDatabaseFile::State::NeedsOpen || stop.load()) return std::nullopt;
        return read.records(store, inRange, {}, outsideRange(inRange));
    } catch (const MonthReadStopped&) {
        return std::nullopt;
    }
}

}  // namespace

QList<ValueMap> Db::queryRange(const QString& store, qint64 fromMs, qint64 toMs, const RecordFilter& where,
                               QByteArrayView lineHolds) {
    return queryMonths(monthsBetween(fromMs, toMs), store, std::make_shared<RangeFilter>(fromMs, toMs, where),
                       lineHolds);
}

QList<ValueMap> Db::queryAllMonths(const QString& store, const RecordFilter& where, QByteArrayView lineHolds) {
    constexpr qint64 kAnyTime = std::numeric_limits<qint64>::max();
    return queryMonths(months(), store, std::make_shared<RangeFilter>(-kAnyTime - 1, kAnyTime, where), lineHolds);
}

QList<ValueMap> Db::queryRangeNewest(const QString& store, qint64 fromMs, qint64 toMs, qsizetype count) {
    // Newest month first: once count records are found, an older month is read only from the
    // time of the count-th newest on, and its other lines are left unparsed.
    const QStringList months = monthsBetween(fromMs, toMs);
    std::priority_queue<qint64, std::vector<qint64>, std::greater<>> newest;  // the count newest times
    const auto since = [&] { return count > 0 && qsizetype(newest.size()) >= count ? newest.top() : fromMs; };
    const auto timeOf = [](const ValueMap& record) {
        const Value* ts = record.find(u"ts");
        return ts != nullptr && ts->isInt() ? ts->asInt() : 0;
    };
    const RecordFilter any;  // the filter keeps a reference to it
    QList<QList<ValueMap>> byMonth(months.size());
    for (qsizetype i = months.size() - 1; i >= 0; --i) {
        byMonth[i] =
            queryMonths({months[i]}, store, std::make_shared<RangeFilter>(std::max(fromMs, since()), toMs, any), {});
        for (const ValueMap& record : std::as_const(byMonth[i])) {
            newest.push(timeOf(record));
            if (qsizetype(newest.size()) > count) newest.pop();
        }
    }
    const qint64 from = since();
    QList<ValueMap> out;
    for (const QList<ValueMap>& month : std::as_const(byMonth))
        for (const ValueMap& record : month)
            if (timeOf(record) >= from) out.append(record);
    return out;
}

QList<ValueMap> Db::queryMonth(const QString& month, const QString& store, const RecordFilter& where,
                               QByteArrayView lineHolds) {
    constexpr qint64 kAnyTime = std::numeric_limits<qint64>::max();
    return queryMonths({month}, store, std::make_shared<RangeFilter>(-kAnyTime - 1, kAnyTime, where), lineHolds);
}

std::shared_future<void> Db::useMonthRange(const QString& month, const QString& store, qint64 fromMs, qint64 toMs,
                                           std::shared_ptr<const std::atomic<bool>> stop, MonthRecordsUse use) {
    // Those that ended need no waiting for.
    std::erase_if(_monthReads, [](const std::shared_future<void>& read) {
        return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    });
    std::optional<QList<ValueMap>> asked;
    if (ledgerIsOpen(month)) {
        const RecordFilter any;  // the filter keeps a reference to it
        asked = queryMonths({month}, store, std::make_shared<RangeFilter>(fromMs, toMs, any), {});
    }
    // The file system is read from the other thread as the ledger scan reads it.
    std::shared_future<void> read =
        std::async(std::launch::async,
                   [&fs = _fs, file = path(QStringLiteral("ledger/") + month + QStringLiteral(".db")), store, fromMs,
                    toMs, stop = std::move(stop), use = std::move(use), asked = std::move(asked)]() mutable {
                       // The records end here too: freeing a month of them is work of its own.
                       std::optional<QList<ValueMap>> records =
                           asked ? std::move(asked) : readMonthFile(fs, file, store, fromMs, toMs, *stop);
                       if (!stop->load()) use(std::move(records));
                   })
            .share();
    _monthReads.push_back(read);
    return read;
}

void Db::finishMonthReads() noexcept {
    for (const std::shared_future<void>& read : _monthReads) read.wait();
    _monthReads.clear();
}

QList<ValueMap> Db::queryMonths(const QStringList& months, const QString& store,
                                const std::shared_ptr<const mireld::Filter>& filter, QByteArrayView lineHolds) {
    QList<ValueMap> out;
    const mireld::MireldStoreRef storeRef = st(store);
    const mireld::MireldFinder inRange(filter);
    for (const QString& month : months) {
        std::optional<QList<ValueMap>> scanned;
        if (auto it = _ledgers.constFind(month); it == _ledgers.constEnd() || (*it)->isClosed()) {
            if (_lastRead.month != month) {
                _lastRead = {};
                mireld::ClosedDatabaseFile file = mireld::ClosedDatabaseFile::read(
                    _fs, path(QStringLiteral("ledger/") + month + QStringLiteral(".db")));
                if (file.state() == mireld::ClosedDatabaseFile::State::Read)
                    _lastRead = {month, std::move(file)};
                else
                    scanned = file.records(store, *filter, lineHolds, outsideRange(*filter));
            }
            if (!scanned && _lastRead.month == month)
                scanned = _lastRead.file.records(store, *filter, lineHolds, outsideRange(*filter));
        }
        QList<ValueMap> kept = scanned ? std::move(*scanned) : dbAll(*ledgerFor(month), storeRef, inRange);
        if (out.isEmpty())
            out = std::move(kept);
        else
            out.append(std::move(kept));
    }
    // A month's file is kept for the next read of its other stores only after a read of that one
    // month, as a report makes them, and until it is released.
    if (months.size() > 1) _lastRead = {};
    return out;
}

void Db::journal(const QString& kind, const ValueMap& map) noexcept {
    _journal->append(kind, map, nowMs());
}

void Db::wipe(const WipeSets& sets) {
    // A month's file being read is not removed under its reader.
    finishMonthReads();
    dropLedgerScan();
    finishDailyBackup();
    QStringList stores;
    auto add = [&stores](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (const QString name = QString::fromLatin1(n); !stores.contains(name)) stores.append(name);
    };
    if (sets.moves)
        add({"invoice_index", "invoice_ranges", "sale_returns", "shifts", "seq", "outbox", "levels", "batches",
             "cust_bal", "sup_bal"});
    if (sets.catalog) add({"products", "categories", "promos", "levels", "batches"});
    if (sets.people) add({"customers", "suppliers", "cust_bal", "sup_bal"});

    _main->transaction([&](mireld::MireldTransaction& txn) {
        for (const QString& name : stores) st(name).remove(txn);
        // A user without a role is not an owner: deleted too.
        if (sets.users)
            st(QStringLiteral("users"))
                .remove(txn, mireld::MireldFinder(
                                 mireld::Filter::notEquals(QStringLiteral("role"), QStringLiteral("owner"))));
    });

    if (!sets.moves) return;
    closeLedgers();
    for (const char* sub : {"ledger", "journal"}) {
        const QString folder = path(QString::fromLatin1(sub));
        if (!_fs.isDir(folder)) continue;
        for (const QString& name : _fs.list(folder)) {
            const QString entry = folder + u'/' + name;
            try {
                _fs.removeAll(entry);
            } catch (const std::exception& e) {
                qWarning().noquote() << "wipe: cannot delete" << entry << "-" << e.what();
            }
        }
    }
}

void Db::closeLedgers() noexcept {
    _lastRead = {};
    dropLedgerAhead();
    _deleteOnOpen.clear();
    for (const auto& ledger : std::as_const(_ledgers)) {
        try {
            ledger->close();
        } catch (const std::exception& e) {
            qWarning().noquote() << "closing ledger" << ledger->path() << "-" << e.what();
        }
    }
    _ledgers.clear();
}

void Db::close() {
    dropLedgerScan();
    finishLeftDeletes();
    finishDailyBackup();
    closeLedgers();
    _main->close();
}

}  // namespace data
