#pragma once
// The cloud project the program links to when the settings name none, and the hosts of the
// cloud's sign-in services. Set by the build (cache variables TOVRA_FB_API_KEY,
// TOVRA_FB_DB_URL, TOVRA_FB_IDENTITY_HOST, TOVRA_FB_TOKEN_HOST, TOVRA_MAIL_DOMAIN,
// TOVRA_OWNERS_DOMAIN and TOVRA_SUPPORT_CONTACT); the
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
// The mail domain of owners who sign in with a user name: "owners." and the mail domain unless
// the build names another.
QString builtInOwnersDomain();
// Where an owner without a real e-mail asks for help: "support@" and the mail domain unless
// the build names another contact.
QString builtInSupportContact();

}  // namespace platform
