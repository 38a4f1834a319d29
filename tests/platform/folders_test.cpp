/*
 * Checks the real system folders: the executable folder matches the running binary as Linux
 * reports it through /proc/self/exe, and the per-user folders are absolute, the support folder
 * ending in /Tovra.
 */
#include "platform/folders.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>

namespace {

TEST(SystemFolders, ExecutableDirHoldsThisProgram) {
    const QString dir = platform::Folders::system().executableDir();
    ASSERT_FALSE(dir.isEmpty());
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    EXPECT_EQ(QFileInfo(dir).canonicalFilePath(), QFileInfo(self).absolutePath());
}

TEST(SystemFolders, PerUserFoldersAreAbsolute) {
    const auto& folders = platform::Folders::system();
    EXPECT_TRUE(QDir::isAbsolutePath(folders.documentsDir()));
    EXPECT_TRUE(QDir::isAbsolutePath(folders.appSupportDir()));
    EXPECT_TRUE(folders.appSupportDir().endsWith(QStringLiteral("/Tovra")));
}

}  // namespace
