#include "platform/folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace platform {
namespace {

class SystemFolders final : public Folders {
public:
    QString executableDir() const override
    {
        // Without an application object Qt cannot answer; /proc names the executable on Linux.
        if (QCoreApplication::instance() != nullptr)
            return QCoreApplication::applicationDirPath();
        return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    }

    QString documentsDir() const override
    {
        QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return dir.isEmpty() ? QDir::homePath() : dir;
    }

    QString appSupportDir() const override
    {
        // Fixed name rather than the executable's, so test programs and the shop program agree.
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty())
            base = QDir::homePath() + QStringLiteral("/.local/share");
        return base + QStringLiteral("/Tovra");
    }
};

}  // namespace

const Folders& Folders::system()
{
    static const SystemFolders folders;
    return folders;
}

}  // namespace platform
