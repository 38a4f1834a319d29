/*
 * Turns the build's defines into the built-in cloud settings. A define the build leaves out
 * becomes an empty text, and the mail, owners and support values then fall back to texts made from
 * the mail domain.
 */
#include "platform/cloud_defaults.h"

#ifndef TOVRA_FB_API_KEY
#define TOVRA_FB_API_KEY ""
#endif
#ifndef TOVRA_FB_DB_URL
#define TOVRA_FB_DB_URL ""
#endif
#ifndef TOVRA_FB_IDENTITY_HOST
#define TOVRA_FB_IDENTITY_HOST ""
#endif
#ifndef TOVRA_FB_TOKEN_HOST
#define TOVRA_FB_TOKEN_HOST ""
#endif
#ifndef TOVRA_MAIL_DOMAIN
#define TOVRA_MAIL_DOMAIN ""
#endif

#ifndef TOVRA_OWNERS_DOMAIN
#define TOVRA_OWNERS_DOMAIN ""
#endif
#ifndef TOVRA_SUPPORT_CONTACT
#define TOVRA_SUPPORT_CONTACT ""
#endif

namespace platform {

QString builtInFbApiKey() {
    return QStringLiteral(TOVRA_FB_API_KEY);
}

QString builtInFbDbUrl() {
    return QStringLiteral(TOVRA_FB_DB_URL);
}

QString builtInFbIdentityHost() {
    return QStringLiteral(TOVRA_FB_IDENTITY_HOST);
}

QString builtInFbTokenHost() {
    return QStringLiteral(TOVRA_FB_TOKEN_HOST);
}

QString builtInMailDomain() {
    const QString domain = QStringLiteral(TOVRA_MAIL_DOMAIN);
    // An empty define gives a fixed domain, so the mail domain is never empty.
    return domain.isEmpty() ? QStringLiteral("tovra.app") : domain;
}

}  // namespace platform

namespace platform {

QString builtInOwnersDomain() {
    const QString domain = QStringLiteral(TOVRA_OWNERS_DOMAIN);
    return domain.isEmpty() ? QStringLiteral("owners.") + builtInMailDomain() : domain;
}

QString builtInSupportContact() {
    const QString contact = QStringLiteral(TOVRA_SUPPORT_CONTACT);
    // Built on builtInMailDomain, so that domain's fallback applies here too.
    return contact.isEmpty() ? QStringLiteral("support@") + builtInMailDomain() : contact;
}

}  // namespace platform
