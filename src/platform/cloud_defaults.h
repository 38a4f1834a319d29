#pragma once
// The cloud project the program links to when the settings name none. Set by the build
// (cache variables TOVRA_FB_API_KEY and TOVRA_FB_DB_URL); empty when the build sets none.
#include <QString>

namespace platform {

QString builtInFbApiKey();
QString builtInFbDbUrl();

}  // namespace platform
