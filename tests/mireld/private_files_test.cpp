// The shop's files are its own: whatever the umask, the engine creates every folder 0700 and
// every file 0600, and a compaction's or a repair's new file is as private as a new one.
#include "database_test_support.h"

#include <gtest/gtest.h>
#include <QFile>

#include <sys/stat.h>

namespace mireld::testing {
namespace {

mode_t modeOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return mode_t(-1);
    return st.st_mode & 07777;
}

class PrivateFilesTest : public DatabaseTest, public ::testing::WithParamInterface<mode_t> {
  protected:
    void SetUp() override { _previous = ::umask(GetParam()); }
    void TearDown() override { ::umask(_previous); }
    mode_t _previous = 0;
};

TEST_P(PrivateFilesTest, FoldersAre0700AndFiles0600AfterCreateCommitCompactionAndRepair) {
    const QString name = QStringLiteral("shop/ledger/main.db");
    auto db = open(name);
    put(*db, QStringLiteral("s"), QStringLiteral("a"), num(1));
    EXPECT_EQ(modeOf(path(QStringLiteral("shop"))), 0700u);
    EXPECT_EQ(modeOf(path(QStringLiteral("shop/ledger"))), 0700u);
    // (The note of a failed append, "main.db.commit", is made the same way, only on failure.)
    for (const char* file : {"main.db", "main.db.lock"}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(modeOf(path(QStringLiteral("shop/ledger/") + QLatin1String(file))), 0600u);
    }

    // A file made by another program, readable by all: its compaction makes it private.
    ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), 0644), 0);
    db->compact();
    EXPECT_EQ(modeOf(path(name)), 0600u);
    db->close();

    // A repair: the damaged copy and the rewritten file.
    QFile::remove(path(name));
    writeBytes(path(name), kMetaLine + "not json\n" + "{\"key\":\"a\",\"store\":\"s\",\"value\":{\"n\":1}}\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path(name)).constData(), 0644), 0);
    db = open(name);
    ASSERT_TRUE(db->wasRepaired());
    EXPECT_EQ(modeOf(db->damagedCopyPath()), 0600u);
    EXPECT_EQ(modeOf(path(name)), 0600u);
}

INSTANTIATE_TEST_SUITE_P(Umasks, PrivateFilesTest, ::testing::Values(mode_t(022), mode_t(077), mode_t(0)),
                         [](const auto& p) { return "umask0" + std::to_string(int(p.param) / 8) +
                                                       std::to_string(int(p.param) % 8); });

}  // namespace
}  // namespace mireld::testing
