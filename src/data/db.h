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
#include <exception>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace mireld {
class DatabaseFactoryIo;
class Filter;
class MireldDatabase;
}  // namespace mireld
namespace platform {
class Clock;
class FileSystem;
}  // namespace platform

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
    // "journal" folders and opens "main.db". Failures reach the caller. The clock names the
    // current month (its ledger, the journal's file), stamps the journal and dates the backups;
    // null: the process's, asked at each use. It must outlive the object.
    static std::unique_ptr<Db> open(const platform::Clock* clock = nullptr);
    // The same over a given folder and database factory (tests, tools).
    static std::unique_ptr<Db> openAt(const QString& dir, mireld::DatabaseFactoryIo& factory,
                                      const platform::Clock* clock = nullptr);
    // The data folder: the path file beside the executable, else "Tovra" in Documents.
    static QString defaultDir();
    // The settings record of the folder's main database, read from the file's bytes without
    // opening it (no lock taken, nothing made, written or repaired): what a start that could
    // not open the folder, held by another window, can still know of the shop. None when there
    // is no such file or record, when only an open can tell, or when the file cannot be read
    // (written to the console). Never throws.
    static std::optional<mireld::ValueMap> settingsUnopened(const QString& dir, platform::FileSystem& fs);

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
    // Starts opening the month's ledger on a worker when its file exists, so that the first
    // request for it (the counter's first sale after a start) finds it open instead of waiting
    // while the whole month is read. That request waits for the worker and answers its ledger,
    // or throws the open's own error, which is not remembered: the next request opens again.
    // Never throws.
    void openLedgerAhead(const QString& month) noexcept;
    // Whether the month's ledger is being opened ahead and not yet asked for.
    bool opensAhead(const QString& month) const { return _ahead && _ahead->month == month; }

    // Whether the month's ledger may hold a record of store. An open ledger is asked; one not
    // open is not loaded: its file is read and only the lines that name the store are parsed,
    // the last line of a key winning, a commit that a crash cut short left out. Answers true
    // whenever it cannot tell (a compaction's file beside it, a line it cannot read), so a
    // caller that opens the ledger on true misses nothing. Read errors reach the caller.
    bool ledgerMayHold(const QString& month, const QString& store);
    // The live records of store in the month's ledger, with their keys, in key order, without
    // loading the month: an open ledger is asked; else only the lines of its file that name the
    // store are parsed, as ledgerMayHold reads them. None when only an open can tell (a
    // compaction's file beside it, a line it cannot read): the caller opens the ledger then.
    // Read errors reach the caller.
    struct KeyedRecord {
        QString key;
        mireld::ValueMap value;
    };
    std::optional<QList<KeyedRecord>> ledgerRecords(const QString& month, const QString& store);
    // Deletes these records of the month's ledger: now when it is open, else right after it is
    // next opened (a worker may be opening it), at the latest at close() or the end of this
    // object, so that a start need not wait for a month to be read only to delete a few lines
    // of it. For records whose deletion only tidies (a failed one is written to the console and
    // the records stay). Never throws.
    void deleteWhenOpen(const QString& month, const QString& store, const QStringList& keys) noexcept;
    // Starts working out ledgerRecords(month, store) for these months on a worker, so that the
    // answers are ready when asked: start-up recovery asks them once the catalogue is loaded
    // (ledgerMayHold takes them too). Each answer is taken once, and only while no ledger has
    // been opened on this thread since the start (an open may write); a month whose scan
    // failed is read again when asked. Never throws.
    void startLedgerScan(const QStringList& months, const QString& store) noexcept;
    // Closes the month's cached ledger and forgets it, unless it is the current month's or one
    // of the kRecoveredMonths newest (those that postings and start-up recovery keep using), so a
    // report over a long range leaves memory as it found it. The next request opens it again.
    // A failure to close is logged, never thrown.
    void releaseLedger(const QString& month) noexcept;
    // Whether the month's ledger is open in this process, where postings keep it current.
    bool ledgerIsOpen(const QString& month) const;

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

    // What queryRange(store, fromMs, toMs) answers less the records older than its count newest:
    // every record whose "ts" is at least that of the count-th newest, in queryRange's order
    // (count 0 or less: every record). A list that shows the newest few of a busy month parses
    // only those lines of a ledger read from its file.
    QList<mireld::ValueMap> queryRangeNewest(const QString& store, qint64 fromMs, qint64 toMs, qsizetype count);

    // The records queryRange(store, fromMs, toMs) answers of one month, handed to use on a worker
    // of this object, so that a caller reading a long period keeps its own turns. A month whose
    // ledger is open is asked here, as it stands (its errors reach this call); one not open is
    // read from its file on the worker, which touches nothing of this object but its file
    // system. use is handed none when only an open can tell (a compaction's file beside it):
    // the caller asks queryRange then.
    //
    // No caller waits for a read it lets go: once stop is set the worker leaves at its next
    // chunk of the file, before the records are parsed, and before use, which is then never
    // called (a parse under way runs to its end over the worker's own bytes). use owns what it
    // captures and touches nothing of this object. This object waits for its workers only at
    // wipe() and at its end. The answer is ready once use returned or the worker left, and
    // throws what the file's read, or use, threw.
    using MonthRecordsUse = std::function<void(std::optional<QList<mireld::ValueMap>> records)>;
    std::shared_future<void> useMonthRange(const QString& month, const QString& store, qint64 fromMs, qint64 toMs,
                                           std::shared_ptr<const std::atomic<bool>> stop, MonthRecordsUse use);

    // The records of store in one month's ledger that pass where, whatever their time, read as
    // queryRange reads them; none when the month has no ledger. A cache's maker reads a month's
    // several stores from one read of its file.
    QList<mireld::ValueMap> queryMonth(const QString& month, const QString& store, const RecordFilter& where = {},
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
    // system's kind of failure (a full disk, no access), the file or folder it met when known
    // and its own text for the console, so the person is told what to mend and where.
    struct BackupResult {
        std::optional<QString> folder;
        platform::IoErrorKind failureKind = platform::IoErrorKind::None;
        QString failurePath;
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
    Db(QString dir, mireld::DatabaseFactoryIo& factory, std::shared_ptr<mireld::MireldDatabase> main,
       const platform::Clock* clock);
    QString path(const QString& relative) const;
    // The clock handed at the open, else the process's.
    qint64 nowMs() const;
    void closeLedgers() noexcept;
    // Waits for the ledger scan under way, if any, and forgets its answers.
    void dropLedgerScan() noexcept;
    // Waits for the workers of useMonthRange still running.
    void finishMonthReads() noexcept;
    // Takes the scan's answer for ledgerRecords(month, store) into records; false when it has none.
    bool takeScanned(const QString& month, const QString& store, std::optional<QList<KeyedRecord>>& records);
    // Waits for the ledger opening ahead, if any, and closes what it opened.
    void dropLedgerAhead() noexcept;
    // Opens the ledgers deleteWhenOpen() left deletions for (the one opened ahead is ready or
    // nearly so) and deletes them. Never throws.
    void finishLeftDeletes() noexcept;
    // Deletes what deleteWhenOpen() left for the month, now that its ledger is open.
    void deleteLeftFor(const QString& month, mireld::MireldDatabase& ledger) noexcept;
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
    const platform::Clock* _clock;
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
        // month -> answer; a month whose scan failed is absent
        QHash<QString, std::optional<QList<KeyedRecord>>> records;
        std::thread worker;
    };
    std::unique_ptr<LedgerScan> _scan;
    // The ledger of openLedgerAhead: its worker writes the ledger or the error, read once joined.
    struct LedgerAhead {
        QString month;
        std::shared_ptr<mireld::MireldDatabase> ledger;
        std::exception_ptr error;
        std::thread worker;
    };
    std::unique_ptr<LedgerAhead> _ahead;
    // The workers of useMonthRange that may still run: their callers let go of them freely.
    std::vector<std::shared_future<void>> _monthReads;
    // month -> store -> keys that deleteWhenOpen() leaves for the month's next open.
    QHash<QString, QHash<QString, QStringList>> _deleteOnOpen;
};

}  // namespace data
