// A data folder an earlier build made, readable by every account (folders 0755, files 0644),
// becomes the shop's alone when it is opened: every folder 0700, every file 0600. A symbolic
// link in it is neither changed nor followed, and a change that fails does not stop the open.
#include "data/db.h"

#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "platform/clock.h"
#include "platform/fault_injecting_file_system.h"

#include <gtest/gtest.h>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

#include "data_test_support.h"

namespace {

using datatest::cairo;
using mireld::ValueMap;

QByteArray native(const QString& path) {
    return QFile::encodeName(path);
}

struct stat lstatOf(const QString& path) {
    struct stat st {};
    if (::lstat(native(path).constData(), &st) != 0) st.st_mode = mode_t(-1);
    return st;
}

mode_t modeOf(const QString& path) {
    return lstatOf(path).st_mode & 07777;
}

// Every entry under dir (links reported, never followed) with its mode, by path below dir.
std::map<QString, mode_t> modesUnder(const QString& dir) {
    std::map<QString, mode_t> out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        out[path.mid(dir.size() + 1)] = lstatOf(path).st_mode;
    }
    return out;
}

class DataFolderPrivateTest : public ::testing::Test {
  protected:
    void SetUp() override {
        _previousUmask = ::umask(022);
        // The old build's layout: a shop with a ledger, a journal and a backup, every folder
        // 0755 and every file 0644.
        auto db = data::Db::openAt(dir(), _factory);
        data::dbPut(*db->ledgerFor("2026-03"), data::st("sales"), "s1", ValueMap{{"id", "s1"}});
        db->journal("sale", ValueMap{{"id", "s1"}});
        ASSERT_TRUE(db->backupNow().has_value());
        db->close();
        db.reset();
        for (const auto& [rel, mode] : modesUnder(dir()))
            ASSERT_EQ(::chmod(native(dir() + u'/' + rel).constData(), S_ISDIR(mode) ? 0755 : 0644), 0)
                << rel.toStdString();
        ASSERT_EQ(::chmod(native(dir()).constData(), 0755), 0);

        // Links to a file and a folder outside, readable by all, as another program may leave.
        ASSERT_TRUE(QDir().mkpath(outside()));
        QFile target(outside() + QStringLiteral("/notes.txt"));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.close();
        ASSERT_EQ(::chmod(native(outside()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(native(target.fileName()).constData(), 0644), 0);
        ASSERT_EQ(
            ::symlink(native(target.fileName()).constData(), native(dir() + "/ledger/notes.txt").constData()),
            0);
        ASSERT_EQ(::symlink(native(outside()).constData(), native(dir() + "/backups/elsewhere").constData()),
                  0);
    }
    void TearDown() override { ::umask(_previousUmask); }

    QString dir() const { return _tmp.path() + QStringLiteral("/data"); }
    QString outside() const { return _tmp.path() + QStringLiteral("/outside"); }

    // The old layout is all there and the links and what they point to are as they were.
    void expectLinksUntouched() {
        EXPECT_TRUE(S_ISLNK(lstatOf(dir() + "/ledger/notes.txt").st_mode));
        EXPECT_TRUE(S_ISLNK(lstatOf(dir() + "/backups/elsewhere").st_mode));
        EXPECT_EQ(modeOf(outside()), 0755u);
        EXPECT_EQ(modeOf(outside() + "/notes.txt"), 0644u);
    }

    mode_t _previousUmask = 0;
    QTemporaryDir _tmp;
    platform::FaultInjectingFileSystem _fs;
    mireld::DatabaseFactoryIo _factory{_fs};
    platform::FixedClock _clock{cairo("2026-03-05T09:07:00")};
    platform::ScopedClock _pin{_clock};
};

TEST_F(DataFolderPrivateTest, OpenMakesEveryFolder0700AndEveryFile0600AndLeavesLinksAlone) {
    const auto before = modesUnder(dir());
    auto db = data::Db::openAt(dir(), _factory);
    EXPECT_TRUE(db->main().isOpen());

    EXPECT_EQ(modeOf(dir()), 0700u);
    const auto after = modesUnder(dir());
    int folders = 0;
    int files = 0;
    for (const auto& [rel, mode] : after) {
        SCOPED_TRACE(rel.toStdString());
        if (S_ISLNK(mode)) continue;
        if (S_ISDIR(mode)) {
            ++folders;
            EXPECT_EQ(mode & 07777, 0700u);
        } else {
            ++files;
            EXPECT_EQ(mode & 07777, 0600u);
        }
    }
    // The walk reached into the backup's own folders and files, not just the top.
    EXPECT_TRUE(before.count(QStringLiteral("main.db")) &&
                before.count(QStringLiteral("journal/2026-03.jsonl")));
    EXPECT_GE(folders, 6);  // ledger, journal, backups, the backup, its ledger and journal
    EXPECT_GE(files, 6);
    expectLinksUntouched();
    db->close();
}

TEST_F(DataFolderPrivateTest, AChangeThatFailsLeavesThatEntryAndTheOpenGoesOn) {
    platform::Fault refused;
    refused.op = platform::FileOp::Restrict;
    refused.always = true;
    refused.pathEndsWith = QStringLiteral("/ledger/2026-03.db");
    refused.osError = EPERM;
    _fs.add(refused);

    auto db = data::Db::openAt(dir(), _factory);
    ASSERT_TRUE(db->main().isOpen());
    // Both ledgers (the data folder's and the backup's) were refused; everything else is private.
    for (const auto& [rel, mode] : modesUnder(dir())) {
        SCOPED_TRACE(rel.toStdString());
        if (S_ISLNK(mode)) continue;
        const mode_t expected = rel.endsWith(QStringLiteral("ledger/2026-03.db")) ? 0644u
                                : S_ISDIR(mode)                                   ? 0700u
                                                                                  : 0600u;
        EXPECT_EQ(mode & 07777, expected);
    }
    EXPECT_EQ(_fs.injected(), 2);
    // The refused ledger still opens and reads.
    EXPECT_TRUE(data::dbGet(*db->ledgerFor("2026-03"), data::st("sales"), "s1").has_value());
    expectLinksUntouched();
    db->close();
}

}  // namespace
