#pragma once
// The meta line of a database file: its version, format revision and content codec.
#include "mireld/value.h"

#include <optional>

namespace mireld {

class Meta {
  public:
    static constexpr qint64 kFormatRevision = 1;

    Meta() = default;
    Meta(std::optional<qint64> version, std::optional<qint64> mireld, Value codec = {})
        : version(version), mireld(mireld), codec(std::move(codec)) {}
    // The meta line every new file starts with.
    static Meta forVersion(qint64 version) { return Meta(version, kFormatRevision); }

    // Null (absent) or 0 means the database has no version yet.
    std::optional<qint64> version;
    std::optional<qint64> mireld;
    // Signature of a content codec; null when none. A file that names one cannot be opened.
    Value codec;

    bool hasVersion() const { return version.value_or(0) != 0; }

    // "version" and "mireld" always (null when unset), then "codec" only when not null.
    ValueMap toMap() const;
    // Members of another type than integer read as unset.
    static Meta fromMap(const ValueMap& map);

    bool operator==(const Meta& other) const = default;
};

}  // namespace mireld
