#include "data/data_folder.h"

#include "platform/file_system.h"
#include "platform/folders.h"

#include <QDebug>
#include <QDir>
#include <QStringDecoder>

namespace data {

QString resolveDataDir(const platform::Folders& folders, platform::FileSystem& fs) {
    const QString pathFile = folders.executableDir() + QStringLiteral("/tovra_data_path.txt");
    try {
        if (fs.isFile(pathFile)) {
            QStringDecoder utf8(QStringDecoder::Utf8);
            QString text = utf8.decode(fs.readAll(pathFile));
            // Text that is not UTF-8 names no folder we could find again: read it as a failed read.
            if (utf8.hasError()) throw std::runtime_error("the path file is not UTF-8 text");
            // Editors on Windows may start the file with a byte-order mark; it is no part of the path.
            if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
            text = text.trimmed();
            // A relative path is taken from the executable's folder, where the file lives, never
            // from whatever folder the program happened to be started in.
            if (!text.isEmpty()) return QDir::cleanPath(QDir(folders.executableDir()).absoluteFilePath(text));
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "data folder: cannot read" << pathFile << "-" << e.what();
    }
    return folders.documentsDir() + QStringLiteral("/Tovra");
}

void makeDataFolderPrivate(platform::FileSystem& fs, const QString& dir) {
    int failures = 0;
    QString firstFailure;
    // A stack rather than recursion: however deep the folders, the walk needs no more stack.
    QStringList pending{dir};
    while (!pending.isEmpty()) {
        const QString path = pending.takeLast();
        const platform::EntryKind kind = fs.entryKind(path);
        if (kind != platform::EntryKind::File && kind != platform::EntryKind::Folder) continue;
        try {
            fs.restrictToOwner(path);
            if (kind == platform::EntryKind::Folder)
                for (const QString& name : fs.list(path)) pending.append(path + u'/' + name);
        } catch (const platform::IoError& e) {
            if (failures++ == 0) firstFailure = e.message();
        }
    }
    if (failures > 0)
        qWarning().noquote() << "data folder: cannot make" << failures
                             << "entries the owner's alone, first:" << firstFailure;
}

bool isMonthFileName(QStringView name) {
    if (name.size() != 10 || name.mid(7) != u".db" || name.at(4) != u'-') return false;
    for (qsizetype i : {0, 1, 2, 3, 5, 6})
        if (name.at(i) < u'0' || name.at(i) > u'9') return false;
    return true;
}

QStringList listMonthFiles(platform::FileSystem& fs, const QString& ledgerDir) {
    QStringList months;
    if (!fs.isDir(ledgerDir)) return months;
    for (const QString& name : fs.list(ledgerDir))
        if (isMonthFileName(name) && fs.isFile(ledgerDir + u'/' + name)) months.append(name.left(7));
    months.sort();
    return months;
}

}  // namespace data
