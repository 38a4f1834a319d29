#pragma once
// A read-only look at a database file that is not open: whether a store may hold a live record,
// and the live records of a store that pass a filter, answered from the file's bytes without
// opening it (no lock is taken, nothing is written, nothing is repaired). Meant for files that do
// not change while they are read, such as a month that is over: a report reads its ledger's
// sales without loading every store of it.
//
// It answers only what an open would answer: the last line of a key wins, a deleted key is
// gone, a commit that a crash cut short is left out. Where only an open can tell (a finished
// compaction's file beside it, a codec, a line that does not read as a record of the store) it
// says so, and the caller opens the database, which repairs what it must.
#include "mireld/filter.h"
#include "mireld/value.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace platform {
class FileSystem;
}

namespace mireld {

class ClosedDatabaseFile {
  public:
    enum class State {
        Absent,     // no file: it holds nothing
        NeedsOpen,  // a compaction's file lies beside it: only an open can tell what it holds
        Read,       // its bytes are at hand
    };

    // Reads the file at path whole through fs. Read errors (DatabaseException) reach the caller.
    static ClosedDatabaseFile read(platform::FileSystem& fs, const QString& path);

    // Throws DatabaseException (kErrIo) when something other than a regular file is at path: a
    // folder, a device, a pipe or a socket (links followed), which read() would take as absent.
    static void checkIsFileOrNothing(platform::FileSystem& fs, const QString& path);

    State state() const { return _state; }

    // Whether a live record of store may be in the file: false when it is absent or holds none;
    // true when it holds one or cannot tell, so a caller that opens it on true misses nothing.
    bool mayHold(const QString& store) const;

    // The live records of store that pass filter, in key order as an open store answers them;
    // none when it is absent. Nothing when only an open can tell. lineHolds, when given, is a
    // text that the line of every record filter keeps holds as the engine writes it (it
    // escapes nothing but quotes, backslashes and control characters): no line without it (or
    // an escape) is parsed. Large files are parsed on several threads; filter must allow that.
    //
    // skip, when given, tells from a line's bytes alone a record the caller knows filter refuses
    // (a time outside a range, in the form its writer gives every record): such lines are left
    // out unparsed. It answers false for any line it cannot judge.
    using LineSkip = std::function<bool(QByteArrayView line)>;
    std::optional<QList<ValueMap>> records(const QString& store, const Filter& filter, QByteArrayView lineHolds = {},
                                           const LineSkip& skip = {}) const;

    // records' answer with each record's key.
    using KeyedRecords = std::vector<std::pair<Value, ValueMap>>;
    std::optional<KeyedRecords> keyedRecords(const QString& store, const Filter& filter, QByteArrayView lineHolds = {},
                                             const LineSkip& skip = {}) const;

  private:
    State _state = State::Absent;
    QByteArray _bytes;   // with the parser's padding after its end
    qsizetype _end = 0;  // where a commit that a crash cut short begins, else the size
};

}  // namespace mireld
