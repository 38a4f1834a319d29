#include "manager/logic/hub/json_file.h"

#include "core/digits.h"

#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/file_system.h"
#include "platform/process.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace manager {

namespace {

// Where a process writes the file before it renames it over: beside it, under a name of its own.
constexpr auto kWriting = ".new-";
QString writingName(const QString& path, qint64 pid) {
    return path + QLatin1String(kWriting) + QString::number(pid);
}

// Half-made writes of the file whose process is gone (killed between its write and its rename):
// no one will finish them, and each would stay for ever. A live process's is its own to finish,
// and this one's it writes over at its next write.
void removeLeftWrites(platform::FileSystem& files, const QString& path) {
    const QFileInfo file(path);
    const QString folder = file.absolutePath();
    const QString prefix = file.fileName() + QLatin1String(kWriting);
    try {
        for (const QString& name : files.list(folder)) {
            if (!name.startsWith(prefix)) continue;
            const std::optional<qint64> pid = core::parseWhole(QStringView(name).mid(prefix.size()));
            if (!pid || *pid == QCoreApplication::applicationPid() || platform::processRuns(*pid)) continue;
            files.remove(folder + u'/' + name);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "manager: a write left beside %s stays: %s\n", qPrintable(file.fileName()), e.what());
    }
}

}  // namespace

JsonFileRead readJsonFile(platform::FileSystem& files, const QString& path) {
    if (files.isDir(QFileInfo(path).absolutePath())) removeLeftWrites(files, path);
    if (files.entryKind(path) == platform::EntryKind::Missing) return {};
    QByteArray bytes;
    try {
        bytes = files.readAll(path);
    } catch (const std::exception&) {
        return JsonFileRead{JsonFileRead::State::Unreadable, {}, std::current_exception()};
    }
    try {
        mireld::JsonReader reader;
        return JsonFileRead{JsonFileRead::State::Read, reader.read(bytes), nullptr};
    } catch (const std::exception&) {
        return JsonFileRead{JsonFileRead::State::Unreadable, {}, nullptr};
    }
}

void writeJsonFile(platform::FileSystem& files, const QString& path, const mireld::Value& value) {
    const QString folder = QFileInfo(path).absolutePath();
    // Each process writes beside the file under a name of its own: two faces over one folder
    // never write into one another's half-made file.
    const QString next = writingName(path, QCoreApplication::applicationPid());
    const QByteArray bytes = mireld::JsonWriter::write(value);
    files.makeDirs(folder);
    try {
        const auto file = files.openTruncate(next);
        file->append(bytes);
        file->sync();
        file->close();
        files.replace(next, path);
    } catch (...) {
        try {
            files.remove(next);
        } catch (const std::exception&) {
        }
        throw;
    }
    files.syncDir(folder);
}

std::optional<mireld::Value> readJsonFile(const QString& path) {
    const JsonFileRead read = readJsonFile(platform::FileSystem::standard(), path);
    if (read.state == JsonFileRead::State::Unreadable)
        std::fprintf(stderr, "manager: %s is unreadable and was ignored\n", qPrintable(QFileInfo(path).fileName()));
    if (read.state != JsonFileRead::State::Read) return std::nullopt;
    return read.value;
}

bool writeJsonFile(const QString& path, const mireld::Value& value) {
    try {
        writeJsonFile(platform::FileSystem::standard(), path, value);
        return true;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "manager: %s could not be written: %s\n", qPrintable(QFileInfo(path).fileName()), e.what());
        return false;
    }
}

}  // namespace manager
