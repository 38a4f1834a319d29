/*
 * Parses an answer's bytes into a Value: inline when they are small, on a separate thread when
 * they are large. Any failure comes back inside a Read, so the exception is raised on the caller's
 * side.
 */
#include "services/sync/answer_reader.h"

#include "mireld/errors.h"
#include "mireld/json_reader.h"
#include "services/sync/fb_exception.h"

#include <QByteArrayView>
#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>
#include <optional>
#include <thread>

namespace cloud {

namespace {

struct Read {
    mireld::Value value;
    std::optional<FbAnswerError::Kind> error;
};

Read readNow(const QByteArray& bytes) {
    if (!QByteArrayView(bytes).isValidUtf8()) return {{}, FbAnswerError::Kind::NotUtf8};
    try {
        return {mireld::JsonReader().read(bytes), std::nullopt};
    } catch (const mireld::MireldError&) {
        return {{}, FbAnswerError::Kind::NotJson};
    }
}

}  // namespace

QCoro::Task<mireld::Value> readAnswer(QByteArray bytes) {
    if (bytes.isEmpty()) co_return mireld::Value();
    Read read;
    // A 100 KB answer is parsed inline, while one of 256 KB or more goes to the thread.
    if (bytes.size() < kAnswerReadApartBytes) {
        read = readNow(bytes);
    } else {
        QPromise<Read> promise;
        QFuture<Read> future = promise.future();
        // Joined when this call ends: by then the thread has handed its result over and only
        // returns.
        std::jthread reader([promise = std::move(promise), bytes]() mutable {
            promise.start();
            promise.addResult(readNow(bytes));
            promise.finish();
        });
        read = co_await future;
    }
    // The throw happens here rather than in readNow, because an exception escaping the reader
    // thread's function would end the program.
    if (read.error) throw FbAnswerError(*read.error);
    co_return read.value;
}

}  // namespace cloud
