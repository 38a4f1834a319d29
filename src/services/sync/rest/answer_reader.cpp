#include "services/sync/rest/answer_reader.h"

#include "mireld/errors.h"
#include "mireld/json_reader.h"
#include "services/errors/fb_exception.h"
#include "services/sync/rest/reply_body.h"

#include <QByteArrayView>
#include <QFuture>
#include <QPromise>
#include <QCoro/QCoroFuture>
#include <memory>
#include <optional>
#include <utility>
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

QCoro::Task<mireld::Value> readAnswer(QByteArrayList pieces, qsizetype apartFrom) {
    qsizetype size = 0;
    for (const QByteArray& piece : std::as_const(pieces)) size += piece.size();
    if (size == 0) co_return mireld::Value();
    Read read;
    if (size < apartFrom) {
        read = readNow(joined(pieces));
    } else {
        // The result comes through a slot of its own, not the future's result store: the
        // future's watcher is deleted in a later turn, and the tree's last share must not be
        // there. The thread fills the slot before finish(), whose lock publishes it.
        auto slot = std::make_shared<Read>();
        QPromise<void> promise;
        QFuture<void> future = promise.future();
        // Joined when this call ends: by then the thread has handed its result over and only
        // returns. It owns the pieces, so they and their joined copy are freed there too.
        std::jthread reader([promise = std::move(promise), pieces = std::move(pieces), slot]() mutable {
            promise.start();
            *slot = readNow(joined(std::exchange(pieces, {})));
            promise.finish();
        });
        co_await future;
        read = std::move(*slot);
    }
    if (read.error) throw FbAnswerError(*read.error);
    co_return std::move(read.value);
}

}  // namespace cloud
