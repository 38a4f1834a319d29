#include "mireld/mireld_database.h"

#include "mireld/database_compaction_run.h"
#include "mireld/database_factory_io.h"
#include "mireld/errors.h"
#include "mireld/fs_database_storage.h"
#include "mireld/json_writer.h"
#include "mireld/mireld_store.h"
#include "mireld/mireld_transaction.h"
#include "mireld/record_line.h"
#include "mireld/txn_record.h"

#include <QCoreApplication>
#include <QObject>

namespace mireld {

MireldDatabase::MireldDatabase(PrivateTag, DatabaseFactoryIo* factory, platform::FileSystem& fs, QString path,
                               DatabaseOpenOptions options)
    : _factory(factory),
      _fs(fs),
      _path(std::move(path)),
      _options(options),
      _storage(std::make_unique<FsDatabaseStorage>(fs, _path)) {}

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
// Transactions

void MireldDatabase::runTransaction(const std::function<void(MireldTransaction&)>& action) {
    checkOpen();
    if (_running)
        throw StateError(
            QStringLiteral("A transaction cannot be started inside another transaction of the same "
                           "database (") +
            _running->toString() + QStringLiteral("); use the transaction it was given"));
    // A finished compaction goes in before this transaction, whose lines then go to the new file
    // alone: the swap forces only what came after the worker's last copy, often nothing.
    if (_compaction && _compaction->job->done()) finishCompaction();
    auto txn = std::make_shared<MireldTransaction>(shared_from_this(), ++_transactionCounter);
    _running = txn;
    // A compaction under way gives this commit the processor while it runs.
    BackgroundCompaction* const beside = _compaction ? _compaction->job.get() : nullptr;
    if (beside) beside->commitStarts();
    auto end = [&] {
        if (beside) beside->commitEnds();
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
            // A commit's header line is superseded from the start: a compaction drops it.
            const int headers = _storage->appendLines(lines);
            _stat.lineCount += headers;
            _stat.obsoleteLineCount += headers;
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
    _storage->letGo();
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
}  // namespace mireld
