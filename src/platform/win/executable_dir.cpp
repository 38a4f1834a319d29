#include "platform/executable_dir.h"

#include <windows.h>
#include <QDir>
#include <QFileInfo>
#include <string>

namespace platform {

QString systemExecutableDir() {
    // Long paths: grow the buffer until the whole name fits.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    return QFileInfo(QDir::fromNativeSeparators(QString::fromStdWString(buf))).absolutePath();
}

}  // namespace platform
