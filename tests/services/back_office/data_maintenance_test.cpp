// The purge and the factory reset: only an active owner's approval goes through, a full backup
// comes first and a failed one stops both before anything is removed, and the audit line is
// written for what was done.
#include "services/back_office/data_maintenance.h"
#include "../shop_fixture.h"
#include "services/catalog/catalog.h"

#include <QDir>

namespace {

using data::AppUser;
using services::MaintenanceAnswer;
using shoptest::u8;
using Kind = MaintenanceAnswer::Kind;

// Which operation a case runs.
enum class Op { Purge, Reset };

// Each test starts with two stored products, d1 and d2, priced 1000, so storedProducts starts at 2
// and a purge or reset has something to remove.
class DataMaintenanceServiceTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        i18n::setAppLang("ar");
        for (const char* id : {"d1", "d2"}) {
            data::Product p = _catalog->newProduct(u8("عينة"));
            // The id from newProduct is replaced so that purgeProducts can name the products by
            // fixed ids.
            p.id = QString::fromLatin1(id);
            p.price = 1000;
            _catalog->saveProduct(p);
        }
        _maintenance = std::make_unique<services::DataMaintenance>(*_db, *_catalog);
    }
    void TearDown() override {
        // The maintenance object holds the database and catalog by reference, so it is released
        // before the fixture tears them down.
        _maintenance.reset();
        ShopFixture::TearDown();
    }
    MaintenanceAnswer run(Op op, const AppUser& approver) {
        // The purge names both seeded products; the reset sets all four flags.
        if (op == Op::Purge) return _maintenance->purgeProducts(approver, {"d1", "d2"});
        return _maintenance->factoryReset(approver,
                                          {.catalog = true, .moves = true, .people = true, .users = true});
    }
    QStringList backups() const {
        // Each backup is a folder under the database's backups directory; an empty list means no
        // backup was taken.
        return QDir(_db->dir() + QStringLiteral("/backups")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    }
    QStringList auditActions() {
        QStringList out;
        // Collects the action field of every row in the audit store of the current ledger, in the
        // order dbAll gives them.
        for (const auto& a : data::dbAll(*_db->currentLedger(), data::st(QStringLiteral("audit"))))
            out.append(a.value(u"action").toString());
        return out;
    }
    // The products the database holds, as a restart would find them.
    qsizetype storedProducts() { return mainAll(QStringLiteral("products")).size(); }

    std::unique_ptr<services::DataMaintenance> _maintenance;
};

// An owner with no rights listed: since a manager holding rights is refused, approval rests on the
// role alone.
const AppUser kOwner{.id = "o1", .name = u8("عم حسن"), .role = "owner", .perms = {}};

TEST_F(DataMaintenanceServiceTest, OnlyAnActiveOwnerApproves) {
    AppUser retired = kOwner;
    retired.active = false;
    // The users and backup rights do not stand in for the owner role.
    const AppUser manager{.id = "m1", .name = u8("منى"), .role = "manager", .perms = {"users", "backup"}};
    const struct {
        const char* name;
        AppUser approver;
    } refused[] = {
        {"a manager holding every right", manager}, {"an inactive owner", retired}, {"nobody", AppUser{}}};
    const struct {
        Op op;
        const char* refusal;
    } ops[] = {{Op::Purge, "الحذف لمدير النظام (المالك) بس"},
               {Op::Reset, "الفرمتة لمدير النظام (المالك) بس"}};
    for (const auto& op : ops) {
        for (const auto& c : refused) {
            SCOPED_TRACE(c.name);
            const MaintenanceAnswer answer = run(op.op, c.approver);
            EXPECT_EQ(answer.kind, Kind::Refused);
            EXPECT_EQ(answer.message, u8(op.refusal));
            // A refusal comes before any backup, so no backup path is reported and the backups
            // folder stays empty.
            EXPECT_TRUE(answer.backup.isEmpty());
            EXPECT_EQ(storedProducts(), 2);
            EXPECT_TRUE(backups().isEmpty());
            EXPECT_TRUE(auditActions().isEmpty()) << auditActions().join(", ").toStdString();
        }
    }
}

TEST_F(DataMaintenanceServiceTest, AnOwnerPurgesAfterABackupAndTheLineIsWritten) {
    const MaintenanceAnswer answer = run(Op::Purge, kOwner);
    ASSERT_EQ(answer.kind, Kind::Done) << answer.message.toStdString();
    // The count in the message is the number of products removed, 2 here.
    EXPECT_EQ(answer.message, u8("اتحذف 2 صنف — وفيه نسخة احتياطية قبل الحذف"));
    EXPECT_TRUE(QFile::exists(answer.backup + QStringLiteral("/main.db")));
    EXPECT_EQ(storedProducts(), 0);
    // Exactly one audit action, the purge's own.
    EXPECT_EQ(auditActions(), QStringList{"purge_products"});
}

TEST_F(DataMaintenanceServiceTest, AnOwnersResetWipesAfterABackupAndKeepsItsLine) {
    const MaintenanceAnswer answer = run(Op::Reset, kOwner);
    ASSERT_EQ(answer.kind, Kind::Done) << answer.message.toStdString();
    EXPECT_TRUE(QFile::exists(answer.backup + QStringLiteral("/main.db")));
    EXPECT_EQ(storedProducts(), 0);
    // The products are wiped, yet the audit store read afterwards holds exactly the reset's own
    // line.
    EXPECT_EQ(auditActions(), QStringList{"factory_reset"});
}

TEST_F(DataMaintenanceServiceTest, AFailedBackupStopsBothBeforeAnythingIsRemoved) {
    for (const Op op : {Op::Purge, Op::Reset}) {
        SCOPED_TRACE(op == Op::Purge ? "purge" : "reset");
        platform::Fault backupFails;
        // Every file operation whose path contains /backups/ fails, so only the backup copy is hit
        // and the stored data is not.
        backupFails.always = true;
        backupFails.pathContains = QStringLiteral("/backups/");
        _fs.add(backupFails);
        const MaintenanceAnswer answer = run(op, kOwner);
        // The fault is cleared right after the run, so storedProducts and auditActions read
        // without it.
        _fs.clear();
        EXPECT_EQ(answer.kind, Kind::BackupFailed);
        EXPECT_TRUE(answer.message.startsWith(u8("ماقدرناش نعمل نسخة احتياطية (الديسك رجّع خطأ عند ")))
            << answer.message.toStdString();
        // Only the start and end are compared, since the middle holds the failing backup path,
        // which depends on the temporary folder.
        EXPECT_TRUE(answer.message.endsWith(u8("/main.db") + QChar(0x2069) + u8(") — مفيش حاجة اتمسحت")))
            << answer.message.toStdString();
        // Both products are still stored and no audit line exists, so the failed backup stopped
        // the operation before any removal.
        EXPECT_EQ(storedProducts(), 2);
        EXPECT_TRUE(auditActions().isEmpty()) << auditActions().join(", ").toStdString();
    }
}

}  // namespace
