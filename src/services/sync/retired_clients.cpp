/*
 * Closes a client and parks its last reference in a zero-delay timer, so it is freed in a later
 * loop turn; letClientsEnd pumps events until no client is live or the deadline passes.
 */
#include "services/sync/retired_clients.h"

#include "services/sync/firebase_rest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

namespace cloud {

void retire(std::shared_ptr<FirebaseRest> client) {
    if (!client) return;
    client->close();
    if (QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), [c = std::move(client)] {});
}

bool letClientsEnd(int maxMs) {
    if (!QCoreApplication::instance()) return FirebaseRest::liveClients() == 0;
    const QDeadlineTimer deadline(maxMs);
    while (FirebaseRest::liveClients() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // Deferred deletions are sent on each pass, since processEvents alone may leave them
        // queued.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return FirebaseRest::liveClients() == 0;
}

}  // namespace cloud
