// A backup from the settings is taken only as approved by a holder of the backup right or an
// owner; anyone else is refused in the right's words with nothing copied, and a copy into a
// relative folder is refused before anything is written.
#include "services/back_office/backups.h"
#include "../shop_fixture.h"
#include "data/app_user.h"
#include "services/people/auth.h"

#include <QDir>

namespace {

using data::AppUser;
using services::BackupAnswer;
using shoptest::u8;

// Adds a helper that lists the copy folders in a folder, so the tests can check what a backup
// added or left alone.
class BackupsTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        // Arabic is set so that refusals are compared against their Arabic wording.
        i18n::setAppLang("ar");
    }
    // The copies in folder, by name.
    QStringList copiesIn(const QString& folder) {
        // Only subfolders count, sorted by name, so the lists before and after compare equal only
        // when no copy folder was added or removed.
        return QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

TEST_F(BackupsTest, OnlyTheRightsHolderOrAnOwnerTakesACopy) {
    const AppUser holder{.id = "u1", .name = u8("سارة"), .role = "manager", .perms = {"backup"}};
    // The same holder with only active cleared, so this case differs from the allowed one in
    // nothing but being inactive.
    AppUser retired = holder;
    retired.active = false;
    const struct {
        const char* name;
        AppUser approver;
        bool allowed;
    } cases[] = {
        {"holds the right", holder, true},
        {"an owner", AppUser{.id = "o1", .name = u8("عم حسن"), .role = "owner", .perms = {}}, true},
        {"neither", AppUser{.id = "c1", .name = u8("منى"), .role = "cashier", .perms = {"sell"}}, false},
        {"an inactive holder", retired, false},
    };
    const QString drive = _tmp.path() + QStringLiteral("/drive");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each approver is tried twice: a copy into the database's own backups folder (full false,
        // empty target) and a full copy into a drive folder under the temporary directory.
        for (const bool full : {false, true}) {
            const QString folder = full ? drive : _db->dir() + QStringLiteral("/backups");
            const QStringList before = copiesIn(folder);
            const BackupAnswer answer = services::backUp(*_db, c.approver, full, full ? drive : QString());
            if (!c.allowed) {
                EXPECT_EQ(answer.kind, BackupAnswer::Kind::Refused);
                EXPECT_EQ(answer.message, u8("مفيش صلاحية لـ «النسخ الاحتياطي»"));
                // A refusal must leave the target folder's listing unchanged.
                EXPECT_EQ(copiesIn(folder), before);
                continue;
            }
            ASSERT_EQ(answer.kind, BackupAnswer::Kind::Done) << answer.message.toStdString();
            EXPECT_TRUE(QDir(answer.folder).exists());
            // The copy must sit directly in the expected folder: dropping the last section of its
            // absolute path gives that folder.
            EXPECT_EQ(QDir(answer.folder).absolutePath().section(u'/', 0, -2), QDir(folder).absolutePath());
        }
    }
}

TEST_F(BackupsTest, ACopyIntoARelativeFolderIsRefusedBeforeAnyWrite) {
    const AppUser owner{.id = "o1", .name = u8("عم حسن"), .role = "owner", .perms = {}};
    // usb-backup is relative, so it would resolve against the working directory; the check below
    // confirms nothing was created there.
    const BackupAnswer answer = services::backUp(*_db, owner, true, QStringLiteral("usb-backup"));
    EXPECT_EQ(answer.kind, BackupAnswer::Kind::Failed);
    EXPECT_EQ(answer.message, u8("فشل النسخ — اتأكد من المسار"));
    EXPECT_FALSE(QDir(QStringLiteral("usb-backup")).exists());
}

}  // namespace
