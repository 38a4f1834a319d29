/*
 * Each setter stores its fields and then emits changed once, so a listener always reads a finished
 * change; status() translates the stored text at every read, and the inactive sync only reports
 * that it is not linked.
 */
#include "services/sync/link/sync_service.h"

#include "core/i18n.h"

namespace services {

void SyncService::setLock(bool locked, const QString& message) {
    _locked = locked;
    _lockMsg = message;
    emit changed();
}

void SyncService::setManagerMessage(const QString& message, qint64 atMs) {
    _managerMessage = message;
    _managerMessageAt = atMs;
    emit changed();
}

void SyncService::setCloseRequested() {
    _closeRequested = true;
    emit changed();
}

QString SyncService::status() const {
    return i18n::tr(_status);
}

// All three fields change before the single notification, so a listener never sees a new status
// beside an old connection flag or pending count.
void SyncService::setConnection(bool connected, const QString& status, int pending) {
    _connected = connected;
    _status = status;
    _pending = pending;
    emit changed();
}

void InactiveSyncService::start() {
    setConnection(false, QStringLiteral("مش مربوط بالسحابة"), 0);
}

}  // namespace services
