#pragma once
// The cloud project the program links to when the settings name none, and the hosts of the
// cloud's sign-in services. Set by the build (cache variables TOVRA_FB_API_KEY,
// TOVRA_FB_DB_URL, TOVRA_FB_IDENTITY_HOST, TOVRA_FB_TOKEN_HOST and TOVRA_MAIL_DOMAIN); the
// project and the hosts are empty when the build sets none, so nothing is sent anywhere.
// No user setting reaches the hosts: they carry the password and the tokens.
#include <QString>

namespace platform {

QString builtInFbApiKey();
QString builtInFbDbUrl();
// Host (and port, when not 443) of the identity service: sign-in, sign-up, password change,
// password-reset mail.
QString builtInFbIdentityHost();
// Host of the secure-token service that renews a sign-in token.
QString builtInFbTokenHost();
// The mail domain of the synthetic device and owner logins; never empty.
QString builtInMailDomain();

}  // namespace platform
