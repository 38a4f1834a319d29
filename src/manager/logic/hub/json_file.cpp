#include "manager/logic/hub/json_file.h"

#include "mireld/json_reader.h"
#include "mireld/json_writer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdio>

namespace manager {

std::optional<mireld::Value> readJsonFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    try {
        mireld::JsonReader reader;
        return reader.read(file.readAll());
    } catch (const std::exception&) {
        std::fprintf(stderr, "manager: %s is unreadable and was ignored\n", qPrintable(QFileInfo(path).fileName()));
        return std::nullopt;
    }
}

bool writeJsonFile(const QString& path, const mireld::Value& value) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(mireld::JsonWriter::write(value)) < 0 || !file.commit()) {
        std::fprintf(stderr, "manager: %s could not be written\n", qPrintable(QFileInfo(path).fileName()));
        return false;
    }
    return true;
}

}  // namespace manager
