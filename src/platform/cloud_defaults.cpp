#include "platform/cloud_defaults.h"

#ifndef TOVRA_FB_API_KEY
#define TOVRA_FB_API_KEY ""
#endif
#ifndef TOVRA_FB_DB_URL
#define TOVRA_FB_DB_URL ""
#endif

namespace platform {

QString builtInFbApiKey() {
    return QStringLiteral(TOVRA_FB_API_KEY);
}

QString builtInFbDbUrl() {
    return QStringLiteral(TOVRA_FB_DB_URL);
}

}  // namespace platform
