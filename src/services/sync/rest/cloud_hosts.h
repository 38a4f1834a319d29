#pragma once
// Whether this build can reach the cloud at all. The hosts of the sign-in services come from
// the build alone (no setting names them: they carry the password and the tokens), so a build
// without them can sign nothing in; the till and the phone then say so, in the same words,
// rather than blame the network.
#include "services/sync/rest/fb_config.h"

#include <QString>
#include <optional>

namespace cloud {

// The words for a transport without the identity or the secure-token host; none when it names
// both.
std::optional<QString> missingCloudService(const FbTransport& transport);

}  // namespace cloud
