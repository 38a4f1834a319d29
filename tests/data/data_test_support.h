#pragma once
// Small helpers shared by the tests of the data folder: Cairo times and file contents.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace datatest {

// Milliseconds of a local (TZ=Africa/Cairo) date-time written "2026-03-05T09:07:00".
inline qint64 cairo(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toMSecsSinceEpoch();
}

// The names in a folder, sorted.
inline QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
}

// The names in a data folder, without the marker files the engine keeps beside its databases
// ("main.db.commit"): those are the engine's own business.
inline QStringList dataEntries(const QString& dir) {
    QStringList out;
    for (const QString& name : entries(dir))
        // The engine's own files beside a database: its commit note, its lock, and the new file
        // of a compaction running in the background.
        if (!name.endsWith(QStringLiteral(".commit")) && !name.endsWith(QStringLiteral(".lock")) &&
            !name.startsWith(u'~'))
            out.append(name);
    return out;
}

// A file's bytes, or "<missing>".
inline QByteArray bytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

}  // namespace datatest
