#pragma once
// Reads the JSON text of a database answer into a Value. A large answer (a shop's whole stock
// map) is joined from its pieces and read on a thread of its own, so the counter keeps turning
// while it is parsed; the caller resumes on its own event loop with the value and never sees
// that thread. The value is the caller's alone: nothing of the reading keeps a share of it,
// which would free the whole tree on the counter's thread at some later turn.
#include "mireld/value.h"

#include <QByteArrayList>
#include <QCoro/QCoroTask>

namespace cloud {

// Answers from this size on are read apart from the caller's thread.
inline constexpr qsizetype kAnswerReadApartBytes = 256 * 1024;

// The value of the answer's pieces, read in order (null for an empty answer), apart from the
// caller's thread from apartFrom bytes on. Throws FbAnswerError when they are not UTF-8 or
// not JSON.
QCoro::Task<mireld::Value> readAnswer(QByteArrayList pieces, qsizetype apartFrom = kAnswerReadApartBytes);

}  // namespace cloud
