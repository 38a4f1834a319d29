/*
 * Tells where the program's folders lie on Windows: the executable's folder, the user's documents
 * and the per-user roaming data folder. Each one falls back when Qt has no answer. One immutable
 * SystemFolders instance serves every caller through Folders::system().
 */
#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <windows.h>

namespace platform {
namespace {

class SystemFolders final : public Folders {
public:
    QString executableDir() const override
    {
        // Qt knows the application's folder only once a QCoreApplication exists. Before that, the
        // path comes from Windows directly.
        if (QCoreApplication::instance() != nullptr)
            return QCoreApplication::applicationDirPath();
        // Long paths: grow the buffer until the whole name fits.
        std::wstring buf(MAX_PATH, L'\0');
        for (;;) {
            const DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
            if (n == 0)
                return {};
            // A result equal to the buffer size means the name was cut, so the buffer doubles and
            // the call repeats. 260 becomes 520, then 1040.
            if (n < buf.size()) {
                buf.resize(n);
                break;
            }
            buf.resize(buf.size() * 2);
        }
        return QFileInfo(QDir::fromNativeSeparators(QString::fromStdWString(buf))).absolutePath();
    }

    QString documentsDir() const override
    {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        // An empty answer means Qt could not find the documents folder, so the home folder stands
        // in.
        return dir.isEmpty() ? QDir::homePath() : dir;
    }

    QString appSupportDir() const override
    {
        // %APPDATA%: roams with the user, like the phone's support folder stays with the app.
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        // Built by hand under the home folder when Qt gives no data location.
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/AppData/Roaming");
        // The program's own folder under the base, for example <home>/AppData/Roaming/ followed by
        // that folder name.
        return base + QStringLiteral("/Tovra");
    }
};

}  // namespace

// Created on the first call and shared by every caller after that.
const Folders& Folders::system()
{
    static const SystemFolders folders;
    return folders;
}

}  // namespace platform
