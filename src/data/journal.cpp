/*
 * Writes the shop's journal. append wraps a movement in a {t, k, d} map, serializes it as one JSON
 * line and appends it to the month file named by fileFor, but only when the journal folder exists.
 * Every failure is caught and logged, so callers never see an error from it.
 */
#include "data/journal.h"

#include "core/dates.h"
#include "mireld/json_writer.h"
#include "platform/file_system.h"

#include <QDebug>

namespace data {

Journal::Journal(QString folder, platform::FileSystem& fs) : _folder(std::move(folder)), _fs(fs) {}

QString Journal::fileFor(const QString& month) const {
    return _folder + u'/' + month + QStringLiteral(".jsonl");
}

void Journal::append(const QString& kind, const mireld::ValueMap& map, qint64 nowMs) noexcept {
    QString path;
    try {
        // Computed inside the try so a throw while finding the month key is caught too; the path
        // is still empty in the warning then.
        path = fileFor(core::monthKey(nowMs));
        const mireld::ValueMap line{
            {QStringLiteral("t"), nowMs},
            {QStringLiteral("k"), kind},
            {QStringLiteral("d"), map},
        };
        QByteArray bytes = mireld::JsonWriter::write(line);
        bytes.append('\n');
        // Only into the folder that is there: a removed journal folder means no journal.
        if (!_fs.isDir(_folder)) {
            qWarning().noquote() << "journal: folder" << _folder << "is missing; line not written";
            return;
        }
        auto file = _fs.openAppend(path);
        file->append(bytes);
        file->sync();
        file->close();
    } catch (const std::exception& e) {
        qWarning().noquote() << "journal: cannot append to" << path << "-" << e.what();
    } catch (...) {
        qWarning().noquote() << "journal: cannot append to" << path;
    }
}

}  // namespace data
