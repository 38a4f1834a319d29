#pragma once
// A small file of the phone face's own, in its folder: one JSON value, read whole and replaced
// whole, so a reader finds the old file or the new one and never half of one.
#include "mireld/value.h"

#include <QString>
#include <optional>

namespace manager {

// The value the file holds; none when it is missing, and none (said on the console) when it
// cannot be read as JSON.
std::optional<mireld::Value> readJsonFile(const QString& path);
// Replaces the file with value, making its folder when missing; false (said on the console)
// when it could not be written, the old file then left as it was.
bool writeJsonFile(const QString& path, const mireld::Value& value);

}  // namespace manager
