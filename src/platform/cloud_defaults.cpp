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
    return domain.isEmpty() ? QStringLiteral("tovra.app") : domain;
}

}  // namespace platform
