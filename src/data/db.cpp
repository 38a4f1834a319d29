#include "data/db.h"

#include "core/dates.h"
#include "data/data_folder.h"
#include "data/db_helpers.h"
#include "data/journal.h"
#include "mireld/closed_database_file.h"
#include "mireld/database_factory_io.h"
#include "mireld/filter.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/clock.h"
#include "platform/file_system.h"
#include "platform/folders.h"

#include <QDebug>
#include <QDir>
#include <limits>
#include <thread>

namespace data {

using mireld::MireldDatabase;
using mireld::Value;
using mireld::ValueMap;

std::unique_ptr<Db> Db::open() {
    return openAt(defaultDir(), mireld::databaseFactoryIo());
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

std::unique_ptr<Db> Db::openAt(const QString& dir, mireld::DatabaseFactoryIo& factory) {
    platform::FileSystem& fs = factory.fileSystem();
    const QDir root(dir);
    // A folder an earlier build made is readable by every account; new files are private anyway.
    makeDataFolderPrivate(fs, dir);
    for (const char* sub : {"ledger", "backups", "journal"})
        fs.makeDirs(root.filePath(QString::fromLatin1(sub)));
    auto main = factory.openDatabase(root.filePath(QStringLiteral("main.db")));
    refuseLedgersThatAreNotFiles(fs, root.filePath(QStringLiteral("ledger")));
    return std::unique_ptr<Db>(new Db(dir, factory, std::move(main)));
}

QString Db::defaultDir() {
    return resolveDataDir(platform::Folders::system(), platform::FileSystem::standard());
}

Db::Db(QString dir, mireld::DatabaseFactoryIo& factory, std::shared_ptr<MireldDatabase> main)
    : _dir(std::move(dir)),
      _factory(factory),
      _fs(factory.fileSystem()),
      _main(std::move(main)),
      _journal(std::make_unique<Journal>(path(QStringLiteral("journal")), _fs)) {}

Db::~Db() {
    dropLedgerScan();
    finishDailyBackup();
}

QString Db::path(const QString& relative) const {
    return QDir(_dir).filePath(relative);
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
    auto ledger = _factory.openDatabase(path(QStringLiteral("ledger/") + month + QStringLiteral(".db")));
    _ledgers.insert(month, ledger);
    return ledger;
}

std::shared_ptr<MireldDatabase> Db::ledgerAt(const QDateTime& dateTime) {
    return ledgerFor(core::monthKey(dateTime.toLocalTime()));
}

std::shared_ptr<MireldDatabase> Db::ledgerAtMs(qint64 ms) {
    return ledgerFor(core::monthKey(ms));
}

std::shared_ptr<MireldDatabase> Db::currentLedger() {
    return ledgerAtMs(platform::Clock::instance().nowMs());
}

namespace {

// ledgerMayHold's answer for a ledger that is not open, from its file alone.
bool ledgerFileMayHold(platform::FileSystem& fs, const QString& ledgerPath, const QString& store) {
    return mireld::ClosedDatabaseFile::read(fs, ledgerPath).mayHold(store);
}

}  // namespace

bool Db::ledgerMayHold(const QString& month, const QString& store) {
    if (auto it = _ledgers.constFind(month); it != _ledgers.constEnd() && !(*it)->isClosed())
        return dbCount(**it, st(store)) > 0;
    if (_scan && _scan->store == store) {
        if (_scan->worker.joinable()) _scan->worker.join();
        if (const auto answer = _scan->holds.constFind(month); answer != _scan->holds.constEnd()) {
            const bool holds = *answer;
            _scan->holds.erase(answer);
            return holds;
        }
    }
    return ledgerFileMayHold(_fs, path(QStringLiteral("ledger/") + month + QStringLiteral(".db")), store);
}

void Db::startLedgerScan(const QStringList& months, const QString& store) noexcept {
    dropLedgerScan();
    try {
        auto scan = std::make_unique<LedgerScan>();
        scan->store = store;
        QList<std::pair<QString, QString>> files;  // month, path
        for (const QString& month : months)
            files.append({month, path(QStringLiteral("ledger/") + month + QStringLiteral(".db"))});
        scan->worker = std::thread([&fs = _fs, files, store, &holds = scan->holds] {
            for (const auto& [month, ledgerPath] : files) {
                try {
                    holds.insert(month, ledgerFileMayHold(fs, ledgerPath, store));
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
        if (month == core::monthKey(platform::Clock::instance().nowMs())) return;
        const QStringList all = months();  // ascending
        if (all.size() <= 3 || all.indexOf(month) >= all.size() - 3) return;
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

  private:
    qint64 _from;
    qint64 _to;
    const Db::RecordFilter& _where;
};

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
                    scanned = file.records(store, *filter, lineHolds);
            }
            if (!scanned && _lastRead.month == month)
                scanned = _lastRead.file.records(store, *filter, lineHolds);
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
    _journal->append(kind, map, platform::Clock::instance().nowMs());
}

void Db::wipe(const WipeSets& sets) {
    dropLedgerScan();
    finishDailyBackup();
    QStringList stores;
    auto add = [&stores](std::initializer_list<const char*> names) {
        for (const char* n : names)
            if (const QString name = QString::fromLatin1(n); !stores.contains(name)) stores.append(name);
    };
    if (sets.moves)
        add({"invoice_index", "invoice_ranges", "shifts", "seq", "outbox", "levels", "batches", "cust_bal", "sup_bal"});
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
    finishDailyBackup();
    closeLedgers();
    _main->close();
}

}  // namespace data
