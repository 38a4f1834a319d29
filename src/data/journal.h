#pragma once
// The journal: an append-only trace of the shop's movements, one JSON line per movement in a
// file per month. Nothing in the program reads it; it is for the shop.
#include "mireld/value.h"

#include <QString>

namespace platform {
class FileSystem;
}

namespace data {

class Journal {
  public:
    // Files "<month key>.jsonl" in folder, which is not made here: without it nothing is written.
    Journal(QString folder, platform::FileSystem& fs);

    // Appends {t: nowMs, k: kind, d: map} and a line break to the file of nowMs's month (local
    // time) in one write, then forces it to the device. Never fails: errors go to the console.
    void append(const QString& kind, const mireld::ValueMap& map, qint64 nowMs) noexcept;

    // The journal file of a month key.
    QString fileFor(const QString& month) const;

  private:
    QString _folder;
    platform::FileSystem& _fs;
};

}  // namespace data
