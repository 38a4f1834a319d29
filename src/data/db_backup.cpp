// Backups: plain copies of the database files in a dated folder, restored by hand by copying
// main.db and the ledger folder back over the data folder.
#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/journal.h"
#include "mireld/errors.h"
#include "mireld/mireld_database.h"
#include "platform/file_system.h"

#include <QDebug>
#include <algorithm>
#include <atomic>
#include <vector>

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace data {

using mireld::Value;
using mireld::ValueMap;

namespace {

// A copy is handed to the device's writeback in steps of this many bytes, so its closing flush
// has little left and never holds the device for long at once.
constexpr qint64 kWritebackBytes = 8 << 20;

// The calling thread yields the processor and the disk to everything else: a backup is never
// what the shop waits for.
void lowerThisThread() noexcept {
#if defined(__linux__)
    const auto tid = pid_t(::syscall(SYS_gettid));
    (void)::setpriority(PRIO_PROCESS, id_t(tid), 19);
    constexpr int kIoprioClassIdle = 3, kIoprioClassShift = 13, kIoprioWhoProcess = 1;
    (void)::syscall(SYS_ioprio_set, kIoprioWhoProcess, tid, kIoprioClassIdle << kIoprioClassShift);
#endif
}

}  // namespace

// One file of a backup, open since the moment the backup was taken: its bytes up to size are
// what the copy holds, whatever is appended (or renamed over it) while the copy runs.
struct Db::BackupSource {
    std::unique_ptr<platform::ReadFile> file;
    qint64 size = 0;
    QString to;
};

struct Db::BackupPlan {
    QString parent;
    QString folder;
    std::vector<BackupSource> files;
    QStringList foldersToSync;  // innermost first
    bool prune = false;
};

QString Db::claimBackupFolder(const QString& parent, const QString& name) {
    // A second backup in the same minute gets a folder of its own: sharing one would leave a
    // mix of two backups. The suffix keeps the names in time order for pruning.
    QString folder = parent + u'/' + name;
    for (int n = 2; _fs.exists(folder); ++n) folder = parent + u'/' + name + u'_' + QString::number(n);
    _fs.makeDirs(folder);
    return folder;
}

Db::BackupPlan Db::planBackup(bool full, const QString& targetDir) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(nowMs());
    const QString name = QStringLiteral("tovra_") + core::dayKey(now) + u'_' + core::two(now.time().hour()) +
                         core::two(now.time().minute());
    BackupPlan plan;
    plan.parent = targetDir.isEmpty() ? path(QStringLiteral("backups")) : targetDir;
    plan.prune = targetDir.isEmpty();
    plan.folder = claimBackupFolder(plan.parent, name);
    // Taken between two commits of this thread: every file ends with a whole commit, and the
    // main database and its ledgers agree with each other as they do on the disk now.
    auto take = [&](const QString& from, const QString& to) {
        BackupSource source;
        source.file = _fs.openRead(from);
        // Asked of the file opened, not of its path: a compaction may have renamed its new file
        // over the path since, and the old file's bytes cut at the new one's length are no copy.
        source.size = std::max<qint64>(source.file->size(), 0);
        source.to = to;
        plan.files.push_back(std::move(source));
    };
    take(path(QStringLiteral("main.db")), plan.folder + QStringLiteral("/main.db"));

    QStringList months = this->months();
    if (!full && months.size() > 2) months = months.mid(months.size() - 2);
    const QString ledgerCopy = plan.folder + QStringLiteral("/ledger");
    _fs.makeDirs(ledgerCopy);
    for (const QString& month : months) {
        const QString file = month + QStringLiteral(".db");
        const QString from = path(QStringLiteral("ledger/") + file);
        if (_fs.isFile(from)) take(from, ledgerCopy + u'/' + file);
    }
    plan.foldersToSync.append(ledgerCopy);

    const QString journal = _journal->fileFor(core::monthKey(now));
    if (_fs.isFile(journal)) {
        const QString journalCopy = plan.folder + QStringLiteral("/journal");
        _fs.makeDirs(journalCopy);
        take(journal, journalCopy + u'/' + core::monthKey(now) + QStringLiteral(".jsonl"));
        plan.foldersToSync.append(journalCopy);
    }
    plan.foldersToSync.append(plan.folder);
    plan.foldersToSync.append(plan.parent);
    return plan;
}

namespace {

// Why a backup step failed, kept for the person who asked for the backup.
Db::BackupResult backupFailure(const std::exception& e) {
    qWarning().noquote() << "backup failed:" << e.what();
    Db::BackupResult failed;
    if (const auto* io = dynamic_cast<const platform::IoError*>(&e)) {
        failed.failureKind = io->kind();
        failed.failurePath = io->path();
    } else if (const auto* db = dynamic_cast<const mireld::DatabaseException*>(&e)) failed.failureKind = db->ioKind();
    failed.failure = QString::fromUtf8(e.what());
    if (failed.failureKind == platform::IoErrorKind::None) failed.failureKind = platform::IoErrorKind::Other;
    return failed;
}

}  // namespace

Db::BackupResult Db::copyBackup(platform::FileSystem& fs, const BackupPlan& plan) noexcept {
    try {
        QByteArray buffer(1 << 20, Qt::Uninitialized);
        for (const BackupSource& source : plan.files) {
            const auto target = fs.openTruncate(source.to);
            qint64 done = 0, handedOver = 0;
            while (done < source.size) {
                const qint64 n = source.file->read(buffer.data(), std::min<qint64>(buffer.size(), source.size - done));
                if (n <= 0) break;  // the file was cut meanwhile: what is there is what it holds
                target->append(QByteArrayView(buffer.constData(), n));
                done += n;
                if (done - handedOver >= kWritebackBytes) {
                    target->startWriteback(handedOver, done - handedOver);
                    handedOver = done;
                }
            }
            target->sync();
            target->close();
        }
        for (const QString& folder : plan.foldersToSync) fs.syncDir(folder);
        return {};
    } catch (const std::exception& e) {
        return backupFailure(e);
    }
}

Db::BackupResult Db::backup(bool full, const QString& targetDir) {
    // One backup at a time: two would prune each other's folders.
    finishDailyBackup();
    try {
        const BackupPlan plan = planBackup(full, targetDir);
        BackupResult copied = copyBackup(_fs, plan);
        if (copied.failureKind != platform::IoErrorKind::None) return copied;
        if (plan.prune) pruneBackups(_fs, plan.parent);
        BackupResult done;
        done.folder = plan.folder;
        return done;
    } catch (const std::exception& e) {
        return backupFailure(e);
    }
}

void Db::pruneBackups(platform::FileSystem& fs, const QString& folder) noexcept {
    try {
        QStringList backups;
        for (const QString& name : fs.list(folder)) {
            const QString entry = folder + u'/' + name;
            if (name.startsWith(QStringLiteral("tovra_")) && fs.isDir(entry)) backups.append(entry);
        }
        std::sort(backups.begin(), backups.end());
        while (backups.size() > kKeptBackups) {
            fs.removeAll(backups.takeFirst());
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "pruning backups in" << folder << "stopped:" << e.what();
    }
}

void Db::dailyBackupIfNeeded() {
    startDailyBackupIfNeeded();
    finishDailyBackup();
}

void Db::startDailyBackupIfNeeded() noexcept {
    finishDailyBackup();
    try {
        const QString today = core::dayKey(nowMs());
        const auto last = dbGet(*_main, st(QStringLiteral("meta")), QStringLiteral("lastBackup"));
        if (last && last->value(u"day") == Value(today)) return;
        auto plan = std::make_shared<BackupPlan>(planBackup(false, {}));
        auto daily = std::make_unique<DailyBackup>();
        daily->day = today;
        daily->folder = plan->folder;
        platform::FileSystem& fs = _fs;
        DailyBackup* state = daily.get();
        daily->worker = std::thread([&fs, plan, state] {
            lowerThisThread();
            if (copyBackup(fs, *plan).failureKind != platform::IoErrorKind::None) return;
            state->ok = true;
            pruneBackups(fs, plan->parent);
        });
        _daily = std::move(daily);
    } catch (const std::exception& e) {
        qWarning().noquote() << "daily backup not started:" << e.what();
    }
}

void Db::finishDailyBackup() noexcept {
    if (!_daily) return;
    const std::unique_ptr<DailyBackup> daily = std::move(_daily);
    if (daily->worker.joinable()) daily->worker.join();
    if (!daily->ok) return;
    try {
        dbPut(*_main, st(QStringLiteral("meta")), QStringLiteral("lastBackup"),
              ValueMap{{QStringLiteral("day"), daily->day}, {QStringLiteral("path"), daily->folder}});
    } catch (const std::exception& e) {
        qWarning().noquote() << "daily backup made in" << daily->folder << "but not remembered:" << e.what();
    }
}

}  // namespace data
