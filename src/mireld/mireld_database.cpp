#include "mireld/mireld_database.h"

#include "mireld/background_compaction.h"
#include "mireld/database_factory_io.h"
#include "mireld/database_internals.h"
#include "mireld/errors.h"
#include "mireld/fs_database_storage.h"
#include "mireld/immutable_record.h"
#include "mireld/json_encodable_codec.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "mireld/parallel_line_reader.h"
#include "mireld/record_line.h"
#include "mireld/txn_record.h"
#include "mireld/value_slab.h"
#include "platform/huge_pages.h"

#include <simdjson.h>
#include <QCoreApplication>
#include <QDebug>
#include <QObject>

namespace mireld {
namespace {

const QString kVersion = QStringLiteral("version");

// Files past this size are parsed on several threads.
constexpr qsizetype kParallelBytes = 2 << 20;

}  // namespace

struct MireldDatabase::ReadResult {
    bool damaged = false;
    // Reading stopped at a line it could not place (no meta line, or neither key nor version).
    bool stoppedEarly = false;
    bool metaRead = false;
};

MireldDatabase::MireldDatabase(PrivateTag, DatabaseFactoryIo* factory, platform::FileSystem& fs, QString path,
                               DatabaseOpenOptions options)
    : _factory(factory),
      _fs(fs),
      _path(std::move(path)),
      _options(options),
      _storage(std::make_unique<FsDatabaseStorage>(fs, _path)) {}

// A compaction under way: the worker and what the statistics were when its snapshot was taken.
struct MireldDatabase::CompactionRun {
    DatabaseExportStat statAtStart;
    std::unique_ptr<BackgroundCompaction> job;
};

MireldDatabase::~MireldDatabase() {
    abandonCompaction();  // the worker can queue no call after this
    if (_eventContext) {
        // This may run inside a call queued through it: it goes when that call has returned.
        if (QCoreApplication::instance())
            _eventContext->deleteLater();
        else
            delete _eventContext;
    }
}

int MireldDatabase::version() const {
    return int(_meta.version.value_or(0));
}

void MireldDatabase::checkOpen() const {
    if (_closed)
        throw DatabaseException(DatabaseException::kErrDatabaseClosed, QStringLiteral("database is closed"));
}

MireldStore& MireldDatabase::store(const QString& name) {
    checkOpen();
    if (MireldStore* existing = _storeByName.value(name)) return *existing;
    _stores.push_back(std::make_unique<MireldStore>(*this, name));
    MireldStore* created = _stores.back().get();
    _storeByName.insert(name, created);
    return *created;
}

MireldStore* MireldDatabase::existingStore(const QString& name) const {
    return _storeByName.value(name);
}

// ---------------------------------------------------------------------------------------------
// Opening

void MireldDatabase::open() {
    if (_opened) return;
    _closed = false;
    const DatabaseMode mode = _options.effectiveMode();
    const bool readOnly = mode == DatabaseMode::readOnly;
    if (mode == DatabaseMode::existing || readOnly) {
        if (!_storage->find())
            throw DatabaseException(DatabaseException::kErrNotFound,
                                    QStringLiteral("Database (open existing or read-only) ") + _path +
                                        QStringLiteral(" not found"));
    } else if (mode == DatabaseMode::empty) {
        _storage->remove();
        FsDatabaseStorage(_fs, _storage->tmpPath(), true).remove();
        _storage->findOrCreate();
    } else {
        _storage->findOrCreate();
    }

    QByteArray bytes = _storage->readAll();
    if (const auto torn = _storage->tornAppend(bytes)) {
        // The last commit was cut short by a crash before its call returned: it goes whole,
        // so no part of a transaction survives it. Its bytes are kept in the copy aside.
        if (readOnly) {
            bytes.truncate(qsizetype(*torn));
        } else {
            // A commit that never returned must not survive in part, so it goes even when the
            // copy cannot be made: nothing the shop was told is saved is lost by that.
            try {
                _damagedCopyPath = _storage->writeDamagedCopy(bytes);
            } catch (const DatabaseException& e) {
                qWarning().noquote() << "Database" << _path
                                     << "held an unfinished commit; its copy could not be set aside:"
                                     << e.message();
            }
            qWarning().noquote() << "Database" << _path << "held an unfinished commit; it was removed"
                                 << (_damagedCopyPath.isEmpty()
                                         ? QString()
                                         : QStringLiteral("and the file as it was is kept in ") +
                                               _damagedCopyPath);
            _storage->cutTo(*torn);
            bytes = _storage->readAll();
        }
    }
    ReadResult result;
    try {
        result = importLines(bytes, false);
    } catch (const std::exception&) {
        // Read again, tolerating what the first reading could not: the database is damaged
        // whatever this second reading finds. What even it cannot read fails the open.
        result = importLines(bytes, true);
        result.damaged = true;
    }

    if (result.damaged && !readOnly) {
        // Nothing damaged is ever thrown away: the original goes aside before the rewrite
        // (unless it already went aside above, of which these bytes are the start). Without
        // that copy there is no rewrite: the file stays as it is for a later open to repair.
        if (_damagedCopyPath.isEmpty()) {
            try {
                _damagedCopyPath = _storage->writeDamagedCopy(bytes);
            } catch (const DatabaseException& e) {
                _repairPendingReason = e.message();
                _repairPendingKind = e.ioKind();
                _writesRefused = result.stoppedEarly;
            }
        }
        if (!result.metaRead) _meta = Meta::forVersion(1);
        if (repairPending()) {
            qWarning().noquote() << "Database" << _path << "is damaged and its copy could not be set aside ("
                                 << _repairPendingReason
                                 << "); it is left as it is until a later open repairs it";
        } else {
            qWarning().noquote() << "Database" << _path
                                 << "was damaged and has been repaired; the original is kept in"
                                 << _damagedCopyPath;
            txnCompact();
        }
    } else if (!readOnly && _stat.needsCompaction()) {
        txnCompact();
    }
    openDone();
}

void MireldDatabase::clearBeforeImport() {
    _stat = DatabaseExportStat{};
    _meta = Meta{};
    _storeByName.clear();
    _stores.clear();
    store(kMainStoreName);
}

void MireldDatabase::setMetaFromLine(const Value& line) {
    const ValueMap& map = line.asMap();
    for (const char* member : {"version", "mireld"}) {
        const Value value = map.value(QString::fromLatin1(member));
        if (!value.isNull() && !value.isInt())
            throw TypeError(QStringLiteral("Invalid meta member \"%1\": %2")
                                .arg(QLatin1String(member), value.toString()));
    }
    const Value codec = map.value(QStringLiteral("codec"));
    if (!codec.isNull() && !codec.isText())
        throw TypeError(QStringLiteral("Invalid meta member \"codec\": ") + codec.toString());
    Meta meta = Meta::fromMap(map);
    if (!meta.codec.isNull())
        throw DatabaseException(DatabaseException::kErrInvalidCodec,
                                QStringLiteral("Invalid codec signature"));
    _meta = std::move(meta);
}

MireldDatabase::ReadResult MireldDatabase::importLines(const QByteArray& file, bool tolerant) {
    clearBeforeImport();
    // The parser reads a little past each line; the storage leaves that room after the file.
    QByteArray bytes = file;
    if (bytes.capacity() - bytes.size() < qsizetype(JsonReader::kPadding))
        bytes.reserve(bytes.size() + qsizetype(JsonReader::kPadding));
    ReadResult result;
    const JsonEncodableCodec& codec = mireldDefaultJsonEncodableCodec();
    JsonReader metaReader;
    JsonReader recordReader(&codec, bytes.size() > kParallelBytes);
    bool first = true;
    MireldStore* lastStore = nullptr;
    const char* const bufferEnd = bytes.constData() + bytes.capacity();
    // A line as JSON (a record line decoded by the codec as it is read), or none when it is
    // not JSON. Lines lie inside the file's buffer, whose spare room is the parser's padding.
    auto parse = [&](JsonReader& reader, QByteArrayView line) -> std::optional<Value> {
        try {
            return reader.readPadded(line.data(), size_t(line.size()), size_t(bufferEnd - line.data()));
        } catch (const FormatError&) {
            return std::nullopt;
        }
    };

    // Loads one line after the first into the stores, as parsed here or by a worker.
    auto load = [&](ParsedLine& parsed) -> bool {
        if (parsed.record) {
            ImmutableMireldRecord& record = *parsed.record;
            try {
                // Lines of one store share its name's text: the same buffer is the same store.
                if (!lastStore || (lastStore->name().constData() != record.storeName().constData() &&
                                   lastStore->name() != record.storeName()))
                    lastStore = &store(record.storeName());
                lastStore->loadRecord(std::move(record));
            } catch (const MireldError&) {
                result.damaged = true;
            }
            return true;
        }
        if (!parsed.isJson() || parsed.recordFailed) {
            result.damaged = true;
            return true;
        }
        const Value& json = *parsed.json;
        if (!json.isMap()) {
            if (tolerant) {
                result.damaged = true;
                return true;
            }
            if (json.isNull()) throw TypeError(QStringLiteral("Invalid line: null"));
            throw StateError(QStringLiteral("Invalid line length ") +
                             QString::number(QString::fromUtf8(parsed.line).size()));
        }
        // An object without a key: a later meta line, or a line no reading can place.
        const Value* version = json.asMap().find(kVersion);
        if (version && !version->isNull()) {
            setMetaFromLine(json);
            result.metaRead = true;
            return true;
        }
        result.damaged = true;
        result.stoppedEarly = true;
        return false;
    };

    auto consume = [&](QByteArrayView line) -> bool {
        ++_stat.lineCount;
        if (first) {
            first = false;
            const std::optional<Value> json = parse(metaReader, line);
            if (!json || json->isNull() || (json->isMap() && (*json)[kVersion].isNull())) {
                result.damaged = true;
                result.stoppedEarly = true;
                return false;
            }
            if (!json->isMap()) throw StateError(QStringLiteral("Invalid meta line"));
            setMetaFromLine(*json);
            result.metaRead = true;
            return true;
        }
        ParsedLine parsed = parseRecordLine(recordReader, line, bufferEnd);
        return load(parsed);
    };

    // The values of a large file are cut from slabs (see value_slab.h); a small file's are not.
    std::optional<ValueSlabScope> slab;
    if (bytes.size() > kParallelBytes) slab.emplace();
    if (tolerant) {
        qint64 dropped = 0;
        FsDatabaseStorage::readSafeLines(bytes, consume, &dropped);
        if (dropped > 0) result.damaged = true;
    } else if (const int threads = openThreadCount(); threads > 1 && bytes.size() > kParallelBytes) {
        // The first line (the meta) here, then the rest parsed on workers and loaded here in
        // file order. Same rules as the reading below, which a small file takes: a file that is
        // not UTF-8 throws whatever its lines hold. The workers check their own chunks; the
        // whole file is checked here only when the reading ends before its end.
        const auto checkWhole = [&] {
            if (!simdjson::validate_utf8(bytes.constData(), size_t(bytes.size())))
                throw FormatError(QStringLiteral("Invalid UTF-8 in database file"));
        };
        const qsizetype lf = bytes.indexOf('\n');
        const qsizetype firstEnd = lf < 0 ? bytes.size() : lf + 1;
        bool go = true;
        try {
            FsDatabaseStorage::readLines(QByteArrayView(bytes).first(firstEnd),
                                         [&](QByteArrayView line) { return go = consume(line); });
            if (go)
                parseLinesInParallel(QByteArrayView(bytes).sliced(firstEnd), bufferEnd, threads,
                                     [&](ParsedLine& line) {
                                         ++_stat.lineCount;
                                         return go = load(line);
                                     });
        } catch (...) {
            checkWhole();
            throw;
        }
        if (!go) checkWhole();
    } else {
        FsDatabaseStorage::readLines(bytes, consume);
    }
    // Each store's lines become its records, superseded lines counted as they would have been
    // one by one.
    for (const auto& s : _stores) _stat.obsoleteLineCount += s->finishLoading();
    // The parsed chunks and the loading's arrays are gone; what the heap kept of them goes back.
    if (slab) platform::memory::returnFreeMemory();
    return result;
}

void MireldDatabase::openDone() {
    store(kMainStoreName);
    const bool readOnly = _options.effectiveMode() == DatabaseMode::readOnly;
    const qint64 current = _meta.version.value_or(0);
    std::optional<qint64> newVersion;
    if (current == 0)
        newVersion = _options.version.value_or(1);
    else if (_options.version && *_options.version != current)
        newVersion = *_options.version;
    _opened = true;
    if (!newVersion) return;
    Meta meta = Meta::forVersion(*newVersion);
    // The version change is the database's first write transaction.
    ++_transactionCounter;
    if (!readOnly) {
        QByteArray line;
        JsonWriter::append(line, Value(meta.toMap()));
        line += '\n';
        _storage->appendLines(line);
        ++_stat.lineCount;
    }
    _meta = std::move(meta);
}

// ---------------------------------------------------------------------------------------------
// Transactions

void MireldDatabase::runTransaction(const std::function<void(MireldTransaction&)>& action) {
    checkOpen();
    if (_running)
        throw StateError(
            QStringLiteral("A transaction cannot be started inside another transaction of the same "
                           "database (") +
            _running->toString() + QStringLiteral("); use the transaction it was given"));
    auto txn = std::make_shared<MireldTransaction>(shared_from_this(), ++_transactionCounter);
    _running = txn;
    auto end = [&] {
        for (const auto& store : _stores) store->clearTransactionRecords();
        txn->end();
        _running.reset();
    };

    bool wrote = false;
    try {
        action(*txn);

        // The change set: stores in creation order, each store's keys in first-write order.
        std::vector<std::pair<MireldStore*, const TxnRecord*>> changes;
        QByteArray lines;
        for (const auto& store : _stores) {
            const std::vector<TxnRecord>* written = store->transactionRecords();
            if (!written) continue;
            const QByteArray member = storeMember(store->name());
            for (const TxnRecord& record : *written) {
                changes.emplace_back(store.get(), &record);
                appendRecordLine(lines, member, record.record());
            }
        }
        if (!changes.empty()) {
            if (_options.effectiveMode() == DatabaseMode::readOnly)
                throw StateError(QStringLiteral("database is read-only"));
            if (_writesRefused)
                throw DatabaseException(
                    DatabaseException::kErrIo,
                    QStringLiteral("Database is damaged and waits for its repair: ") + _repairPendingReason,
                    _repairPendingKind);
            // The lines reach the device before any reader can see the records: a commit that
            // cannot be written fails whole and leaves memory as it was.
            _storage->appendLines(lines);
            for (const auto& [store, record] : changes) {
                if (store->setRecordInMemory(record->record())) ++_stat.obsoleteLineCount;
                ++_stat.lineCount;
            }
            wrote = true;
        }
    } catch (...) {
        end();
        throw;
    }
    end();
    if (wrote) compactAfterCommit();
}

// ---------------------------------------------------------------------------------------------
// Compaction

namespace {

// Freezes every store: its tree goes into the snapshot as it is, and changes wait aside until
// thawStores().
CompactionSnapshot takeSnapshot(const Meta& meta, const std::vector<std::unique_ptr<MireldStore>>& stores) {
    CompactionSnapshot snapshot;
    JsonWriter::append(snapshot.metaLine, Value(meta.toMap()));
    snapshot.metaLine += '\n';
    snapshot.stores.reserve(stores.size());
    for (const auto& store : stores) snapshot.stores.push_back({store->name(), store->freeze()});
    return snapshot;
}

// Folds what each store kept aside while a snapshot was out back into its tree.
void thawStores(const std::vector<std::unique_ptr<MireldStore>>& stores) {
    for (const auto& store : stores) store->thaw();
}

}  // namespace

void MireldDatabase::compactAfterCommit() {
    // A finished run goes in first: its tail copy is the only compaction work a commit waits for.
    if (_compaction && _compaction->job->done() && !finishCompaction()) return;  // retried next time
    // A file left damaged for want of its copy is not rewritten: what could not be read is
    // only in it.
    if (_compaction || !_stat.needsCompaction() || repairPending()) return;
    try {
        startCompaction();
    } catch (const std::exception& e) {
        // The commit itself is on the device; a compaction can wait for the next chance.
        qWarning().noquote() << "Compaction of" << _path << "could not start:" << e.what();
    }
}

void MireldDatabase::startCompaction() {
    auto run = std::make_unique<CompactionRun>();
    run->statAtStart = _stat;
    std::function<void()> whenDone;
    if (QCoreApplication::instance()) {
        // Lives on this thread: the call queued through it runs here, when the event loop next
        // turns, so an idle till puts the new file in place without waiting for a commit.
        if (!_eventContext) _eventContext = new QObject;
        QObject* context = _eventContext;
        std::weak_ptr<MireldDatabase> weak = weak_from_this();
        whenDone = [context, weak] {
            QMetaObject::invokeMethod(
                context,
                [weak] {
                    if (const std::shared_ptr<MireldDatabase> db = weak.lock()) db->finishCompactionIfDone();
                },
                Qt::QueuedConnection);
        };
    }
    try {
        run->job = std::make_unique<BackgroundCompaction>(_fs, _storage->tmpPath(),
                                                          takeSnapshot(_meta, _stores), std::move(whenDone));
        // No append can come between the snapshot and this mark: both happen on this thread.
        _storage->replaceStart();
    } catch (...) {
        run.reset();  // stops the worker, if it started, and drops its snapshot
        thawStores(_stores);
        throw;
    }
    _compaction = std::move(run);
}

void MireldDatabase::finishCompactionIfDone() {
    if (_compaction && !_running && !_closed && _compaction->job->done()) finishCompaction();
}

bool MireldDatabase::finishCompaction() {
    std::unique_ptr<CompactionRun> run = std::move(_compaction);
    try {
        _storage->swapIn(run->job->file());
    } catch (const std::exception& e) {
        // The old file holds every commit; the next compaction starts afresh.
        run.reset();
        thawStores(_stores);
        _storage->abandonReplace();
        qWarning().noquote() << "Compaction of" << _path << "failed:" << e.what();
        return false;
    }
    // The new file: the snapshot's lines, then every line committed since, whose superseded
    // ones were counted as they came.
    const qint64 written = run->job->lineCount();
    const DatabaseExportStat atStart = run->statAtStart;
    run.reset();  // the worker has ended and let go of its snapshot
    thawStores(_stores);
    DatabaseExportStat stat;
    stat.compactCount = _stat.compactCount + 1;
    stat.lineCount = written + (_stat.lineCount - atStart.lineCount);
    stat.obsoleteLineCount = _stat.obsoleteLineCount - atStart.obsoleteLineCount;
    _stat = stat;
    try {
        _storage->syncFolder();
    } catch (const MireldError& e) {
        // The next append retries it before it writes.
        qWarning().noquote() << "Compaction of" << _path << "could not flush its folder:" << e.message();
    }
    return true;
}

void MireldDatabase::abandonCompaction() {
    if (!_compaction) return;
    _compaction->job->cancel();
    _compaction.reset();
    thawStores(_stores);
    _storage->abandonReplace();
}

void MireldDatabase::compact() {
    checkOpen();
    if (_running)
        throw StateError(QStringLiteral("A database cannot be compacted inside its own transaction"));
    if (repairPending())
        throw DatabaseException(
            DatabaseException::kErrIo,
            QStringLiteral("Database is damaged and waits for its repair: ") + _repairPendingReason,
            _repairPendingKind);
    txnCompact();
}

void MireldDatabase::txnCompact() {
    if (_compaction) finishCompaction();
    qint64 lines = 0;
    {
        // Nothing commits while this runs, so the stores are thawed with nothing aside.
        const CompactionSnapshot snapshot = takeSnapshot(_meta, _stores);
        thawStores(_stores);
        _storage->replaceStart();
        try {
            ReplaceWriter file(_fs, _storage->tmpPath());
            lines = writeCompaction(snapshot, file);
            _storage->swapIn(file);
        } catch (...) {
            _storage->abandonReplace();
            throw;
        }
    }
    DatabaseExportStat stat;
    stat.compactCount = _stat.compactCount + 1;
    stat.lineCount = lines;
    _stat = stat;
    _storage->syncFolder();
}

// ---------------------------------------------------------------------------------------------
// Closing and diagnostics

void MireldDatabase::close() {
    if (_closed) return;
    if (_running) throw StateError(QStringLiteral("A database cannot be closed inside its own transaction"));
    if (_compaction) {
        if (_compaction->job->done())
            finishCompaction();
        else
            abandonCompaction();
    }
    _opened = false;
    _closed = true;
    _storage->close();
    if (_factory) _factory->removeDatabase(_path, this);
    _factory = nullptr;
}

Value MireldDatabase::toJson() const {
    ValueList stores;
    for (const auto& store : _stores)
        stores.append(ValueMap{{QStringLiteral("name"), store->name()},
                               {QStringLiteral("count"), store->recordCount()}});
    return ValueMap{{QStringLiteral("path"), _path},
                    {QStringLiteral("version"), version()},
                    {QStringLiteral("stores"), stores},
                    {QStringLiteral("exportStat"), _stat.toJson()}};
}

QString MireldDatabase::toString() const {
    return toJson().toString();
}

bool DatabaseInternals::compactionWritten(const MireldDatabase& db) {
    return db._compaction && db._compaction->job->done();
}

}  // namespace mireld
