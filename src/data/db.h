#pragma once
// The one way the business core reaches its data on disk: the data folder, the main database
// (current state, open for the life of the process), one ledger database per month
// (movements, opened on first use and kept), range reads across months, the journal, the
// factory reset's wipe and the backups.
#include "mireld/closed_database_file.h"
#include "mireld/value.h"
#include "platform/io_error_kind.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace mireld {
class DatabaseFactoryIo;
class Filter;
class MireldDatabase;
}  // namespace mireld
namespace platform {
class FileSystem;
}

namespace data {

class Journal;

// The data groups the factory reset may wipe.
struct WipeSets {
    bool catalog = false;  // products, categories, promotions, stock levels and batches
    bool moves = false;    // every movement: ledgers, journal, shifts, counters, balances, outbox
    bool people = false;   // customers, suppliers and their balances
    bool users = false;    // every user but the owners
};

class Db {
  public:
    // Opens the data folder of this computer (defaultDir()): makes its "ledger", "backups" and
    // "journal" folders and opens "main.db". Failures reach the caller.
    static std::unique_ptr<Db> open();
    // The same over a given folder and database factory (tests, tools).
    static std::unique_ptr<Db> openAt(const QString& dir, mireld::DatabaseFactoryIo& factory);
    // The data folder: the path file beside the executable, else "Tovra" in Documents.
    static QString defaultDir();

    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    const QString& dir() const { return _dir; }
    // The file system the folder is read through (caches kept beside the ledgers use it too).
    platform::FileSystem& fileSystem() const { return _fs; }
    mireld::MireldDatabase& main() const { return *_main; }

    // Record "app" of store settings, an empty map when absent; writing replaces it whole.
    mireld::ValueMap readSettings() const;
    void writeSettings(const mireld::ValueMap& map);

    // Month keys of the ledger files that exist, ascending. Read from the folder on each call.
    QStringList months() const;
    // The entries of months() from the month of fromMs to the month of toMs (local time).
    QStringList monthsBetween(qint64 fromMs, qint64 toMs) const;

    // The month's ledger, opened (and made when missing) on first request, then cached. An open
    // that fails is not remembered, so the next request tries again.
    std::shared_ptr<mireld::MireldDatabase> ledgerFor(const QString& month);
    std::shared_ptr<mireld::MireldDatabase> ledgerAt(const QDateTime& dateTime);
    std::shared_ptr<mireld::MireldDatabase> ledgerAtMs(qint64 ms);
    std::shared_ptr<mireld::MireldDatabase> currentLedger();
    // Whether the month's ledger may hold a record of store. An open ledger is asked; one not
    // open is not loaded: its file is read and only the lines that name the store are parsed,
    // the last line of a key winning, a commit that a crash cut short left out. Answers true
    // whenever it cannot tell (a compaction's file beside it, a line it cannot read), so a
    // caller that opens the ledger on true misses nothing. Read errors reach the caller.
    bool ledgerMayHold(const QString& month, const QString& store);
    // Starts working out ledgerMayHold(month, store) for these months on a worker, so that the
    // answers are ready when asked: start-up recovery asks them once the catalogue is loaded.
    // Each answer is taken once, and only while no ledger has been opened since the start (an
    // open may write); a month whose scan failed is read again when asked. Never throws.
    void startLedgerScan(const QStringList& months, const QString& store) noexcept;
    // Closes the month's cached ledger and forgets it, unless it is the current month's or one
    // of the three newest months' (those that postings and start-up recovery keep using), so a
    // report over a long range leaves memory as it found it. The next request opens it again.
    // A failure to close is logged, never thrown.
    void releaseLedger(const QString& month) noexcept;

    using RecordFilter = std::function<bool(const mireld::ValueMap&)>;
    // The records of store whose integer "ts" lies within fromMs..toMs (both included; a
    // missing or non-integer ts counts as 0) and that pass where, from the ledgers of the months
    // in range that exist: month ascending, key order within a month. Creates no ledger file.
    // A month whose ledger is not open is read from its file without opening it (where may
    // then run on several threads at once); an open ledger is asked as it stands.
    // lineHolds, when given, is a text that the line of every record where keeps holds as the
    // engine writes it (it escapes nothing but quotes, backslashes and control characters): a
    // ledger read from its file parses no line without it (or an escape).
    QList<mireld::ValueMap> queryRange(const QString& store, qint64 fromMs, qint64 toMs,
                                       const RecordFilter& where = {}, QByteArrayView lineHolds = {});

    // The records of store that pass where, from the ledgers of every month that exists, read
    // as queryRange reads them (month ascending, key order within a month; a month not open is
    // read from its file without opening it, and lineHolds spares the parse of other lines).
    // An account's statement reaches back years: no month is loaded whole for it.
    QList<mireld::ValueMap> queryAllMonths(const QString& store, const RecordFilter& where,
                                           QByteArrayView lineHolds = {});

    // Appends the line {t, k: kind, d: map} to this month's journal file and flushes it.
    // Never fails: a posting that calls it has already committed.
    void journal(const QString& kind, const mireld::ValueMap& map) noexcept;

    // Deletes the chosen data groups in one transaction of the main database (owners,
    // settings, meta and applied marks always stay); with moves also closes the ledgers and
    // empties the ledger and journal folders (best effort per entry).
    void wipe(const WipeSets& sets);

    // Closes every cached ledger (errors ignored), then the main database (errors reach the caller).
    void close();

    // Copies main.db, the two newest ledgers (all when full) and this month's journal into a
    // new folder "tovra_<day>_<hhmm>" of targetDir, or of <dir>/backups (then pruned to the 30
    // newest). A second backup in the same minute gets its own folder with a suffix. Every
    // copy is forced to the device. Answers the folder, or why a step failed: the file
    // system's kind of failure (a full disk, no access) and its own text, so the person is
    // told what to mend.
    struct BackupResult {
        std::optional<QString> folder;
        platform::IoErrorKind failureKind = platform::IoErrorKind::None;
        QString failure;
    };
    BackupResult backup(bool full = false, const QString& targetDir = {});
    // The folder of backup(), or nothing when it failed.
    std::optional<QString> backupNow(bool full = false, const QString& targetDir = {}) {
        return backup(full, targetDir).folder;
    }
    // At start-up: a default backup when the last daily one was not today; remembered in the
    // main database only when it succeeded. Waits for the copies.
    void dailyBackupIfNeeded();
    // The same without waiting: when a backup is due, its folder is made and the files are
    // taken as they stand now (each at the end of its last commit), then copied on a worker
    // thread of low priority, so the counter and the shop face never wait for 200 MB of copies.
    // The day is remembered on this thread once the worker succeeded: at the next call into
    // the backups, at wipe() or at close(). Never throws: a failure is written to the console
    // and the next start tries again.
    void startDailyBackupIfNeeded() noexcept;
    // Waits for a daily backup under way and remembers its day when it succeeded.
    void finishDailyBackup() noexcept;

    static constexpr int kKeptBackups = 30;

  private:
    Db(QString dir, mireld::DatabaseFactoryIo& factory, std::shared_ptr<mireld::MireldDatabase> main);
    QString path(const QString& relative) const;
    void closeLedgers() noexcept;
    // Waits for the ledger scan under way, if any, and forgets its answers.
    void dropLedgerScan() noexcept;
    // The records of store in months that pass filter (a range test), as queryRange reads them.
    QList<mireld::ValueMap> queryMonths(const QStringList& months, const QString& store,
                                        const std::shared_ptr<const mireld::Filter>& filter, QByteArrayView lineHolds);
    QString claimBackupFolder(const QString& parent, const QString& name);
    struct BackupSource;
    struct BackupPlan;
    BackupPlan planBackup(bool full, const QString& targetDir);
    // Copies the plan's files; answers an empty result when done, else why it failed.
    static BackupResult copyBackup(platform::FileSystem& fs, const BackupPlan& plan) noexcept;
    static void pruneBackups(platform::FileSystem& fs, const QString& folder) noexcept;

    QString _dir;
    mireld::DatabaseFactoryIo& _factory;
    platform::FileSystem& _fs;
    std::shared_ptr<mireld::MireldDatabase> _main;
    QHash<QString, std::shared_ptr<mireld::MireldDatabase>> _ledgers;
    // The file of the month last read without opening it (see queryRange), to its end before a
    // commit a crash cut short; empty month when none is kept.
    struct ReadLedger {
        QString month;
        mireld::ClosedDatabaseFile file;
    };
    ReadLedger _lastRead;
    std::unique_ptr<Journal> _journal;
    // The daily backup copying on its worker: the day and folder to remember, and its outcome.
    struct DailyBackup {
        QString day;
        QString folder;
        std::thread worker;
        std::atomic<bool> ok{false};
    };
    std::unique_ptr<DailyBackup> _daily;
    // The ledger scan of startLedgerScan: its worker writes the answers, read once it is joined.
    struct LedgerScan {
        QString store;
        QHash<QString, bool> holds;  // month -> answer; a month whose scan failed is absent
        std::thread worker;
    };
    std::unique_ptr<LedgerScan> _scan;
};

}  // namespace data
