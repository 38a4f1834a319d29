#include "data/data_folder.h"

#include "platform/file_system.h"
#include "platform/folders.h"

#include <QDebug>

namespace data {

QString resolveDataDir(const platform::Folders& folders, platform::FileSystem& fs) {
    const QString pathFile = folders.executableDir() + QStringLiteral("/tovra_data_path.txt");
    try {
        if (fs.isFile(pathFile)) {
            QString text = QString::fromUtf8(fs.readAll(pathFile));
            // Editors on Windows may start the file with a byte-order mark; it is no part of the path.
            if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
            text = text.trimmed();
            if (!text.isEmpty()) return text;
        }
    } catch (const std::exception& e) {
        qWarning().noquote() << "data folder: cannot read" << pathFile << "-" << e.what();
    }
    return folders.documentsDir() + QStringLiteral("/Tovra");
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
