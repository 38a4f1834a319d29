#pragma once
// Reading a database file's record lines on several threads: the parsing (JSON to values, and
// the record built from them) runs on workers, chunk by chunk; the caller gets the parsed lines
// on its own thread, in file order, so loading them into the stores keeps the order of the
// file (the last line of a key wins, deletions, superseded counts) exactly as a reading on one
// thread.
#include "mireld/immutable_record.h"
#include "mireld/internal_only.h"
#include "mireld/value.h"

#include <QByteArrayView>
#include <functional>
#include <optional>

namespace mireld {

class JsonReader;

// One line as the workers leave it.
struct ParsedLine {
    QByteArrayView line;
    // The line's JSON when it is not a record line that built (a meta line, a line of another
    // kind); none when the line is not JSON or a record was built.
    std::optional<Value> json;
    std::optional<ImmutableMireldRecord> record;
    // A record line (an object with a key) whose record could not be built.
    bool recordFailed = false;

    bool isJson() const { return json || record || recordFailed; }
};

// Parses one line that is not the file's first, with reader (which decodes with the codec).
// The line lies in a buffer that is readable up to bufferEnd (the parser's padding). Never
// throws for what the line holds.
ParsedLine parseRecordLine(JsonReader& reader, QByteArrayView line, const char* bufferEnd);

// Threads the engine parses a file's lines on, counting the opening thread: the machine's
// threads, at most 8, unless set; 0 goes back to that.
int openThreadCount();
void setOpenThreadCount(int threads);

// Splits bytes (valid UTF-8, whole lines as the strict reader splits them: at LF, CR or CRLF;
// an empty line inside is given as empty) into chunks at line feeds, parses them on
// threads - 1 workers and calls apply for each line in order on this thread. apply answers
// false to stop; an exception from apply stops the workers and passes on.
void parseLinesInParallel(QByteArrayView bytes, const char* bufferEnd, int threads,
                          const std::function<bool(ParsedLine&)>& apply);

}  // namespace mireld
