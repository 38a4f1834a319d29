#include "services/sync/rest/retired_clients.h"

#include "services/sync/rest/firebase_rest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTimer>

namespace cloud {

namespace {

// How often a client kept for a write let finish is looked at again.
constexpr int kFinishingLookMs = 20;

// Kept to a later turn of the loop, and for as long as a write it lets finish is on its way.
void keep(std::shared_ptr<FirebaseRest> client) {
    const int ms = client->finishing() ? kFinishingLookMs : 0;
    QTimer::singleShot(ms, QCoreApplication::instance(), [c = std::move(client)] {
        if (c->finishing()) keep(c);
    });
}

}  // namespace

void retire(std::shared_ptr<FirebaseRest> client) {
    if (!client) return;
    client->close();
    if (QCoreApplication::instance()) keep(std::move(client));
}

bool letClientsEnd(int maxMs) {
    if (!QCoreApplication::instance()) return FirebaseRest::liveClients() == 0;
    const QDeadlineTimer deadline(maxMs);
    while (FirebaseRest::liveClients() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return FirebaseRest::liveClients() == 0;
}

}  // namespace cloud
