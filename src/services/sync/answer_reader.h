#pragma once
// Reads the JSON text of a database answer into a Value. A large answer (a shop's whole stock
// map) is read on a thread of its own, over its own copy of the bytes, so the counter keeps
// turning while it is parsed; the caller resumes on its own event loop with the value and
// never sees that thread.
#include "mireld/value.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

namespace cloud {

// The value of bytes (null for an empty answer). Throws FbAnswerError when they are not
// UTF-8 or not JSON.
QCoro::Task<mireld::Value> readAnswer(QByteArray bytes);

// Answers from this size on are read apart from the caller's thread.
inline constexpr qsizetype kAnswerReadApartBytes = 256 * 1024;

}  // namespace cloud
