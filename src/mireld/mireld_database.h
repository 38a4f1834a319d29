#pragma once
// One open database: named stores held whole in memory over an append-only file.
//
// transaction(), compact() and close() do their work, with their file writes forced to the
// device, before they return. A commit that makes a compaction due only starts it: the new file
// is written from a snapshot on threads of the database's own, and put in place on the thread
// that uses the database (at a later commit, at close, or through a queued call when that
// thread runs a Qt event loop). Nothing else ever runs on two threads; the database is used
// from one thread. Databases are made and shared by DatabaseFactoryIo (one object per path); a
// holder keeps a closed one alive but cannot use it.
#include "mireld/database_export_stat.h"
#include "mireld/database_open_options.h"
#include "mireld/meta.h"
#include "mireld/value.h"
#include "platform/io_error_kind.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace platform {
class FileSystem;
}

namespace mireld {

class DatabaseFactoryIo;
class FsDatabaseStorage;
class MireldStore;
class MireldTransaction;

class MireldDatabase : public std::enable_shared_from_this<MireldDatabase> {
    struct PrivateTag {};

  public:
    static inline const QString kMainStoreName = QStringLiteral("_main");

    // Made by the factory only.
    MireldDatabase(PrivateTag, DatabaseFactoryIo* factory, platform::FileSystem& fs, QString path,
                   DatabaseOpenOptions options);
    ~MireldDatabase();
    MireldDatabase(const MireldDatabase&) = delete;
    MireldDatabase& operator=(const MireldDatabase&) = delete;

    // The absolute, normalised path of the file.
    const QString& path() const { return _path; }
    const Meta& meta() const { return _meta; }
    // The meta line's version; a stored version that does not fit an int makes the meta line
    // unreadable (the file is repaired with a new one) rather than read cut down.
    int version() const;
    const DatabaseExportStat& exportStat() const { return _stat; }
    bool isOpen() const { return _opened && !_closed; }
    bool isClosed() const { return _closed; }

    // True when the open found damaged content (and rewrote the file) or a commit that a crash
    // cut short (and removed it); the file as found was first copied to damagedCopyPath()
    // beside it, so nothing is lost and the shop can be told.
    bool wasRepaired() const { return !_damagedCopyPath.isEmpty(); }
    const QString& damagedCopyPath() const { return _damagedCopyPath; }

    // True when the open found damaged content but could not copy the file aside (a full or
    // read-only disk): the records that could be read are loaded, the file is left as it is
    // (nothing lost), and a later open repairs it once the copy can be made. Commits append as
    // usual, unless the reading stopped at a line it could not place (lines after it would not
    // be read back): then each commit throws DatabaseException (kErrIo) with the copy's
    // failure. repairPendingReason() is the copy's failure, for the shop face to show;
    // repairPendingKind() its kind.
    bool repairPending() const { return !_repairPendingReason.isEmpty(); }
    const QString& repairPendingReason() const { return _repairPendingReason; }
    platform::IoErrorKind repairPendingKind() const { return _repairPendingKind; }

    // --- Stores ---

    // The store of that name, created empty on first use. Throws DatabaseException code 3 when
    // the database is closed.
    MireldStore& store(const QString& name);
    MireldStore& mainStore() { return store(kMainStoreName); }
    // The store if it was ever reached since the open, else nullptr; creates nothing.
    MireldStore* existingStore(const QString& name) const;
    // Every store in creation order ("_main" first).
    const std::vector<std::unique_ptr<MireldStore>>& stores() const { return _stores; }

    // --- Transactions ---

    // Runs action(txn) as one write transaction and returns the action's result. The
    // transaction's lines are written to the file and forced to the device first, and only
    // then applied to the stores; a failed write throws DatabaseException (kErrIo) and
    // changes nothing. An action that throws leaves no trace; its error passes unchanged.
    // A transaction requested inside another's action on the same database throws StateError.
    template <typename Action>
    auto transaction(Action&& action)
        -> std::remove_cvref_t<std::invoke_result_t<Action&, MireldTransaction&>>;
    // The transaction whose action is running, or nullptr.
    MireldTransaction* runningTransaction() const { return _running.get(); }

    // --- File ---

    // Rewrites the file with only the current records, waiting for a compaction already under
    // way first. Throws DatabaseException (kErrIo) when that fails, or while a repair is pending
    // (repairPending()); the old file then stays in place.
    void compact();
    // Closes the database; every later use of its stores throws code 3. A later open of the
    // path reads the file again into a new object. A compaction under way is put in place when
    // it has finished, else given up (its "~" file removed).
    void close();

    // {"path", "version", "stores": [{"name", "count"}...], "exportStat"}
    Value toJson() const;
    QString toString() const;

  private:
    friend class DatabaseFactoryIo;
    friend struct DatabaseInternals;
    void open();
    void runTransaction(const std::function<void(MireldTransaction&)>& action);
    void checkOpen() const;

    // Reading the file into the stores.
    struct ReadResult;
    void clearBeforeImport();
    ReadResult importLines(const QByteArray& file, bool tolerant);
    void setMetaFromLine(const Value& line);
    void openDone();

    // Writing.
    struct CompactionRun;
    void txnCompact();
    void compactAfterCommit();
    void startCompaction();
    // Puts a finished (or, when wait, a running) background compaction's file in place; a
    // failure is written to the console and leaves the old file. Answers whether it did.
    bool finishCompaction();
    void finishCompactionIfDone();
    void abandonCompaction();

    DatabaseFactoryIo* _factory;
    platform::FileSystem& _fs;
    QString _path;
    DatabaseOpenOptions _options;
    std::unique_ptr<FsDatabaseStorage> _storage;
    Meta _meta;
    DatabaseExportStat _stat;
    std::vector<std::unique_ptr<MireldStore>> _stores;
    QHash<QString, MireldStore*> _storeByName;
    std::shared_ptr<MireldTransaction> _running;
    qint64 _transactionCounter = 0;
    bool _opened = false;
    bool _closed = false;
    QString _damagedCopyPath;
    QString _repairPendingReason;
    platform::IoErrorKind _repairPendingKind = platform::IoErrorKind::None;
    bool _writesRefused = false;
    std::unique_ptr<CompactionRun> _compaction;
    // Made on this thread at the first compaction when a Qt application exists: the worker
    // queues its "done" call through it.
    class QObject* _eventContext = nullptr;
};

template <typename Action>
auto MireldDatabase::transaction(Action&& action)
    -> std::remove_cvref_t<std::invoke_result_t<Action&, MireldTransaction&>> {
    using Result = std::remove_cvref_t<std::invoke_result_t<Action&, MireldTransaction&>>;
    if constexpr (std::is_void_v<Result>) {
        runTransaction([&](MireldTransaction& txn) { action(txn); });
    } else {
        std::optional<Result> result;
        runTransaction([&](MireldTransaction& txn) { result.emplace(action(txn)); });
        return std::move(*result);
    }
}

}  // namespace mireld
