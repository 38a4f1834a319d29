// Builds without QtKeychain: the password is kept for this run only.
#include "platform/credential_store.h"

namespace platform {

std::unique_ptr<CredentialStore> makeProtectedCredentialStore() {
    return std::make_unique<MemoryCredentialStore>();
}

}  // namespace platform
