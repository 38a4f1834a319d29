// Backups: plain copies of the database files in a dated folder, restored by hand by copying
// main.db and the ledger folder back over the data folder.
#include "core/dates.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/journal.h"
#include "platform/clock.h"
#include "platform/file_system.h"

#include <QDebug>
#include <algorithm>

namespace data {

using mireld::Value;
using mireld::ValueMap;

QString Db::claimBackupFolder(const QString& parent, const QString& name) {
    // A second backup in the same minute gets a folder of its own: sharing one would leave a
    // mix of two backups. The suffix keeps the names in time order for pruning.
    QString folder = parent + u'/' + name;
    for (int n = 2; _fs.exists(folder); ++n) folder = parent + u'/' + name + u'_' + QString::number(n);
    _fs.makeDirs(folder);
    return folder;
}

std::optional<QString> Db::backupNow(bool full, const QString& targetDir) {
    try {
        const QDateTime now = platform::Clock::instance().localNow();
        const QString name = QStringLiteral("tovra_") + core::dayKey(now) + u'_' +
                             core::two(now.time().hour()) + core::two(now.time().minute());
        const QString parent = targetDir.isEmpty() ? path(QStringLiteral("backups")) : targetDir;
        const QString folder = claimBackupFolder(parent, name);

        _fs.copyFile(path(QStringLiteral("main.db")), folder + QStringLiteral("/main.db"));

        QStringList months = this->months();
        if (!full && months.size() > 2) months = months.mid(months.size() - 2);
        const QString ledgerCopy = folder + QStringLiteral("/ledger");
        _fs.makeDirs(ledgerCopy);
        for (const QString& month : months) {
            const QString file = month + QStringLiteral(".db");
            const QString from = path(QStringLiteral("ledger/") + file);
            if (_fs.isFile(from)) _fs.copyFile(from, ledgerCopy + u'/' + file);
        }
        _fs.syncDir(ledgerCopy);

        const QString journal = _journal->fileFor(core::monthKey(now));
        if (_fs.isFile(journal)) {
            const QString journalCopy = folder + QStringLiteral("/journal");
            _fs.makeDirs(journalCopy);
            _fs.copyFile(journal, journalCopy + u'/' + core::monthKey(now) + QStringLiteral(".jsonl"));
            _fs.syncDir(journalCopy);
        }
        _fs.syncDir(folder);
        _fs.syncDir(parent);

        if (targetDir.isEmpty()) pruneBackups(parent);
        return folder;
    } catch (const std::exception& e) {
        qWarning().noquote() << "backup failed:" << e.what();
        return std::nullopt;
    }
}

void Db::pruneBackups(const QString& folder) noexcept {
    try {
        QStringList backups;
        for (const QString& name : _fs.list(folder)) {
            const QString entry = folder + u'/' + name;
            if (name.startsWith(QStringLiteral("tovra_")) && _fs.isDir(entry)) backups.append(entry);
        }
        std::sort(backups.begin(), backups.end());
        while (backups.size() > kKeptBackups) {
            _fs.removeAll(backups.takeFirst());
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "pruning backups in" << folder << "stopped:" << e.what();
    }
}

void Db::dailyBackupIfNeeded() {
    const QString today = core::dayKey(platform::Clock::instance().localNow());
    const auto last = dbGet(*_main, st(QStringLiteral("meta")), QStringLiteral("lastBackup"));
    if (last && last->value(u"day") == Value(today)) return;
    if (const auto folder = backupNow())
        dbPut(*_main, st(QStringLiteral("meta")), QStringLiteral("lastBackup"),
              ValueMap{{QStringLiteral("day"), today}, {QStringLiteral("path"), *folder}});
}

}  // namespace data
