#pragma once
// How an open treats a missing or damaged file, and what else it may be asked for.
#include <QString>
#include <optional>

namespace mireld {

class DatabaseMode {
  public:
    enum Index : int { kCreate = 0, kExisting = 1, kEmpty = 2, kNeverFails = 3, kReadOnly = 4 };

    static const DatabaseMode create;
    static const DatabaseMode existing;
    static const DatabaseMode empty;
    static const DatabaseMode neverFails;
    static const DatabaseMode readOnly;

    constexpr explicit DatabaseMode(Index index) : _index(index) {}
    constexpr int index() const { return _index; }
    constexpr int hashCode() const { return _index; }
    // "DatabaseMode.create" ...; the read-only mode has no text of its own.
    QString toString() const;
    constexpr bool operator==(const DatabaseMode& other) const { return _index == other._index; }

  private:
    Index _index;
};

inline constexpr DatabaseMode DatabaseMode::create{DatabaseMode::kCreate};
inline constexpr DatabaseMode DatabaseMode::existing{DatabaseMode::kExisting};
inline constexpr DatabaseMode DatabaseMode::empty{DatabaseMode::kEmpty};
inline constexpr DatabaseMode DatabaseMode::neverFails{DatabaseMode::kNeverFails};
inline constexpr DatabaseMode DatabaseMode::readOnly{DatabaseMode::kReadOnly};

struct DatabaseOpenOptions {
    // Requested database version; none means keep what the file has (a new file gets 1).
    std::optional<int> version;
    // neverFails unless given.
    std::optional<DatabaseMode> mode;

    DatabaseMode effectiveMode() const { return mode.value_or(DatabaseMode::neverFails); }
};

}  // namespace mireld
