/*
 * Turns a transport that lacks either sign-in host into one translated notice; a transport naming
 * both hosts gets none.
 */
#include "services/sync/rest/cloud_hosts.h"

#include "core/i18n.h"

namespace cloud {

std::optional<QString> missingCloudService(const FbTransport& transport) {
    if (!transport.identityHost.isEmpty() && !transport.tokenHost.isEmpty()) return std::nullopt;
    return i18n::tr(
        "النسخة دي من البرنامج مفيهاش خدمة سحابة — بتتحدد وقت البناء بـ "
        "TOVRA_FB_IDENTITY_HOST و TOVRA_FB_TOKEN_HOST (شوف README.md)");
}

}  // namespace cloud
