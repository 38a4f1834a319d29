/*
 * Answers the running executable's folder with forward slashes, or an empty string when Windows
 * cannot report the path.
 */
#include "platform/executable_dir.h"

#include "platform/win/module_path.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString systemExecutableDir() {
    const std::wstring path = win::executablePath();
    if (path.empty()) return {};
    return QFileInfo(QDir::fromNativeSeparators(QString::fromStdWString(path))).absolutePath();
}

}  // namespace platform
