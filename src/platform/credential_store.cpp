/*
 * Secrets sit in a hash, one per key, and writing a key again replaces its secret.
 */
#include "platform/credential_store.h"

namespace platform {

std::optional<QString> MemoryCredentialStore::read(const QString& key) {
    auto it = _secrets.constFind(key);
    if (it == _secrets.constEnd()) return std::nullopt;
    return *it;
}

bool MemoryCredentialStore::write(const QString& key, const QString& secret) {
    // Only writes and removes are refused; read ignores the failing flag.
    if (_failing) return false;
    _secrets.insert(key, secret);
    return true;
}

bool MemoryCredentialStore::remove(const QString& key) {
    if (_failing) return false;
    _secrets.remove(key);
    return true;
}

}  // namespace platform
