#pragma once
// A small file of the phone face's own, in its folder: one JSON value, read whole and replaced
// whole through the platform's file layer, so a reader finds the old file or the new one and
// never half of one.
#include "mireld/value.h"

#include <QString>
#include <exception>
#include <optional>

namespace platform {
class FileSystem;
}

namespace manager {

// What a read found: no file, the value it holds, or a file there that could not be read (a
// read that failed, or bytes that are not JSON), which is not the same as none.
struct JsonFileRead {
    enum class State { Missing, Read, Unreadable };
    State state = State::Missing;
    mireld::Value value;  // when Read
    // When Unreadable: the read's own failure, none when the bytes were read but are not JSON.
    std::exception_ptr failure;
};

// Never throws. Removes first what writes of the file left beside it when their process was
// killed before the rename (writeJsonFile).
JsonFileRead readJsonFile(platform::FileSystem& files, const QString& path);
// Replaces the file with value, making its folder when missing: written beside it, flushed,
// then renamed over it. Throws platform::IoError, the old file then left as it was.
void writeJsonFile(platform::FileSystem& files, const QString& path, const mireld::Value& value);

// The same on this machine's file system, for a file whose loss costs only its settings: none
// when it is missing or unreadable, false when it could not be written (each said on the
// console).
std::optional<mireld::Value> readJsonFile(const QString& path);
bool writeJsonFile(const QString& path, const mireld::Value& value);

}  // namespace manager
