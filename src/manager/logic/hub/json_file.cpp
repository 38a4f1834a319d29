#include "manager/logic/hub/json_file.h"

#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/file_system.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <cstdio>

namespace manager {

JsonFileRead readJsonFile(platform::FileSystem& files, const QString& path) {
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
    const QString next = path + QStringLiteral(".new-") + QString::number(QCoreApplication::applicationPid());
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
