#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

TEST(SystemFolders, ExecutableDirHoldsThisProgram)
{
    const QString dir = platform::Folders::system().executableDir();
    ASSERT_FALSE(dir.isEmpty());
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/tovra_platform_tests")).isFile()) << dir.toStdString();
}

TEST(SystemFolders, PerUserFoldersAreAbsolute)
{
    const auto& folders = platform::Folders::system();
    EXPECT_TRUE(QDir::isAbsolutePath(folders.documentsDir()));
    EXPECT_TRUE(QDir::isAbsolutePath(folders.appSupportDir()));
    EXPECT_TRUE(folders.appSupportDir().endsWith(QStringLiteral("/Tovra")));
}

}  // namespace
