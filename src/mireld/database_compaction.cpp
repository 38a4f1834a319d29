// When a database compacts: after a commit in the background, or at once at an open or when
// asked; and how a finished background run is put in place.
#include "mireld/mireld_database.h"

#include "mireld/background_compaction.h"
#include "mireld/database_compaction_run.h"
#include "mireld/database_internals.h"
#include "mireld/errors.h"
#include "mireld/fs_database_storage.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_store.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>

namespace mireld {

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
    // A finished run goes in first: its worker has mostly put the file in place already; else
    // the copy of the last few commits into it, the rename and the folder's flush are the only
    // compaction work a commit waits for.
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
        // No append can come between this mark and the snapshot: both happen on this thread.
        std::shared_ptr<HeldAppends> held = _storage->replaceStart();
        run->job = std::make_unique<BackgroundCompaction>(
            _fs, _storage->tmpPath(), takeSnapshot(_meta, _stores), std::move(held), std::move(whenDone));
    } catch (...) {
        run.reset();  // stops the worker, if it started, and drops its snapshot
        thawStores(_stores);
        _storage->abandonReplace();
        throw;
    }
    _compaction = std::move(run);
}

void MireldDatabase::finishCompactionIfDone() {
    if (_compaction && !_running && !_closed && _compaction->job->done()) finishCompaction();
}

bool MireldDatabase::finishCompaction() {
    std::unique_ptr<CompactionRun> run = std::move(_compaction);
    int bound = 0;
    try {
        bound = _storage->swapIn(run->job->file());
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
    stat.lineCount = written + bound + (_stat.lineCount - atStart.lineCount);
    stat.obsoleteLineCount = bound + _stat.obsoleteLineCount - atStart.obsoleteLineCount;
    _stat = stat;
    try {
        // Beside the next commit's own write, which waits for it before it returns (nothing
        // when the worker renamed and flushes the folder itself).
        _storage->startFolderFlush();
    } catch (const MireldError& e) {
        // The next append retries it before it writes.
        qWarning().noquote() << "Compaction of" << _path << "could not flush its folder:" << e.message();
    }
    return true;
}

void MireldDatabase::abandonCompaction() {
    if (!_compaction) return;
    _compaction->job->cancel();
    // Too late to give up: the worker had put its file in place.
    if (_storage->putInPlaceBeside()) {
        finishCompaction();
        return;
    }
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
    int bound = 0;
    {
        // Nothing commits while this runs, so the stores are thawed with nothing aside.
        const CompactionSnapshot snapshot = takeSnapshot(_meta, _stores);
        thawStores(_stores);
        _storage->replaceStart();
        try {
            ReplaceWriter file(_fs, _storage->tmpPath());
            lines = writeCompaction(snapshot, file);
            bound = _storage->swapIn(file);
        } catch (...) {
            _storage->abandonReplace();
            throw;
        }
    }
    DatabaseExportStat stat;
    stat.compactCount = _stat.compactCount + 1;
    stat.lineCount = lines + bound;
    stat.obsoleteLineCount = bound;
    _stat = stat;
    _storage->syncFolder();
}

bool DatabaseInternals::compactionWritten(const MireldDatabase& db) {
    return db._compaction && db._compaction->job->done();
}

}  // namespace mireld
