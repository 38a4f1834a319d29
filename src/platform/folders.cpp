#include "platform/folders.h"

#include "platform/executable_dir.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace platform {
namespace {

class SystemFolders final : public Folders {
  public:
    QString executableDir() const override {
        // Without an application object Qt cannot answer; the system can.
        return QCoreApplication::instance() != nullptr ? QCoreApplication::applicationDirPath()
                                                       : systemExecutableDir();
    }

    QString documentsDir() const override {
        const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        return dir.isEmpty() ? QDir::homePath() : dir;
    }

    QString appSupportDir() const override {
        // A fixed name rather than the executable's, so every program of the shop agrees.
        // ~/.local/share/Tovra here, %APPDATA%/Tovra on Windows.
        QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
        if (base.isEmpty()) base = QDir::homePath();
        return base + QStringLiteral("/Tovra");
    }
};

}  // namespace

const Folders& Folders::system() {
    static const SystemFolders folders;
    return folders;
}

}  // namespace platform
