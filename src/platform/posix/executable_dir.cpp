/*
 * Follows /proc/self/exe to the running executable and returns its folder.
 */
#include "platform/executable_dir.h"

#include <QFileInfo>

namespace platform {

QString systemExecutableDir() {
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
}

}  // namespace platform
