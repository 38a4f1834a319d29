// The backup tab and the owner's maintenance: a backup and a full copy asked of a holder of
// the backup right, the sample-products purge and the factory reset, each behind an owner's PIN
// and a full backup that must succeed first.
#include "ui/settings/data_maintenance.h"
#include "../shop_fixture.h"
#include "core/bidi_text.h"
#include "core/i18n.h"
#include "data/db_helpers.h"
#include "data/product.h"
#include "platform/recording_process.h"
#include "services/catalog/catalog.h"
#include "ui/settings/backup_tab.h"
#include "ui/widgets/pin_display.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <cerrno>

namespace {

using namespace Qt::Literals::StringLiterals;

// Gives each test a shop with an owner, a manager and a cashier, each with a PIN, a shown root
// window for the tab, and a recording process runner whose start count shows whether a restart
// began. Backup folders are counted against the number present once setup ends.
class DataMaintenanceTest : public uitest::ShopTest {
  protected:
    void SetUp() override {
        ShopTest::SetUp();
        // Points the shop at the services' catalog, so the tab built from the shop and the tests'
        // catalog() see one catalog.
        _shop->catalog = _services->catalog.get();
        _owner = addUser(u"المالك"_s, "owner", "9999");
        _manager = addUser(u"منى"_s, "manager", "4321");
        _cashier = addUser(u"سارة"_s, "cashier", "1111");
        _root.resize(900, 700);
        _root.show();
        // The start's daily backup is not one of the test's.
        db().finishDailyBackup();
        // The baseline made() subtracts, so every test begins at 0 backups of its own.
        _before = backups().size();
    }
    void TearDown() override {
        // The tab goes before the base tear-down, while the shop and database it was given still
        // exist.
        _tab.reset();
        ShopTest::TearDown();
    }
    void signIn(const data::AppUser& user, const QString& pin) {
        ASSERT_TRUE(auth().login(user.id, pin).user.has_value());
        // Login alone does not notify listeners, so changed is emitted by hand; tests still
        // rebuild the tab with tab() afterwards.
        emit _session->changed();
    }
    ui::BackupTab* tab() {
        // Each call destroys the previous tab, so a pointer from an earlier call must not be used
        // after another call; processEvents lets its show and layout events run.
        _tab = std::make_unique<ui::BackupTab>(*_shop, db(), &_root);
        _tab->show();
        QApplication::processEvents();
        return _tab.get();
    }
    data::Db& db() { return *_services->db; }
    services::Catalog& catalog() { return *_services->catalog; }
    QStringList backups() const {
        // Sorted by time, newest first, so first() is the latest backup.
        return QDir(dataDir() + "/backups").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Time);
    }
    qsizetype made() const { return backups().size() - _before; }
    void approveWith(const QString& pin) {
        QWidget* d = uitest::topLevel("approvalDialog");
        ASSERT_NE(d, nullptr);
        uitest::typeText(d, pin);
        QTest::keyClick(d, Qt::Key_Return);
        QApplication::processEvents();
    }
    // The id is set after newProduct so tests can name the products they expect to remain; the
    // price is fixed at 1000.
    void product(const QString& id, const QString& name, const QString& barcode, bool active = true) {
        data::Product p = catalog().newProduct(name);
        p.id = id;
        p.barcode = barcode;
        p.price = 1000;
        p.active = active;
        catalog().saveProduct(p);
    }
    // Every row of the audit table in the current ledger, which after a reset is the fresh one.
    QList<mireld::ValueMap> audits() {
        return data::dbAll(*db().currentLedger(), data::st(u"audit"_s));
    }
    QStringList auditActions() {
        QStringList out;
        for (const auto& a : audits()) out.append(a.value(u"action").toString());
        return out;
    }
    // The error toast shown since the last call, then forgotten.
    QString errorToast() const {
        QString text;
        // Every toast found is deleted, error or not, so the next call sees only new ones; with
        // several error toasts the last one scanned is returned.
        for (QWidget* w : QApplication::topLevelWidgets())
            for (auto* t : w->findChildren<QLabel*>("toast")) {
                if (t->property("error").toBool()) text = t->text();
                delete t;
            }
        return text;
    }

    QWidget _root;
    qsizetype _before = 0;
    std::unique_ptr<ui::BackupTab> _tab;
    data::AppUser _owner, _manager, _cashier;
    platform::RecordingProcess _process;
    // Routes process starts to _process for the fixture's life; declared after _process, so it is
    // built after it and destroyed before it.
    platform::Process::Scoped _processScope{_process};
};

// In these cases a match is thirteen digits: 6221000, then 1, 3 or 5, then 00, then any three
// digits; 0 or 6 in that place, other digits after it, twelve or fourteen digits, an empty string
// or a letter do not match.
TEST(DemoBarcode, OnlyTheSampleRangeMatches) {
    const struct {
        const char* barcode;
        bool demo;
    } cases[] = {
        {"6221000100123", true},  {"6221000300999", true},  {"6221000500000", true},
        {"6221000000123", false}, {"6221000600123", false}, {"6221000310123", false},
        {"6221000301123", false}, {"622100030012", false},  {"62210003001234", false},
        {"", false},              {"6221000a00123", false},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::isDemoBarcode(QString::fromLatin1(c.barcode)), c.demo) << c.barcode;
    EXPECT_FALSE(ui::isDemoBarcode(u"٦٢٢١٠٠٠٣٠٠١٢٣"_s)) << "Arabic-Indic digits are not a printed sample code";
}

// tab() is called again after each signIn, so the section is built for the role signed in at that
// moment.
TEST_F(DataMaintenanceTest, TheOwnerSectionShowsOnlyForASignedInOwner) {
    EXPECT_EQ(tab()->findChild<QWidget*>("ownerSection"), nullptr) << "nobody signed in";
    for (const auto& [user, pin, shown] : {std::tuple{_cashier, u"1111"_s, false},
                                           std::tuple{_manager, u"4321"_s, false},
                                           std::tuple{_owner, u"9999"_s, true}}) {
        signIn(user, pin);
        EXPECT_EQ(tab()->findChild<QWidget*>("ownerSection") != nullptr, shown) << user.role.toStdString();
    }
}

TEST_F(DataMaintenanceTest, BackupAndCopyAskTheBackupRightAndCheckThePath) {
    signIn(_cashier, "1111");
    ui::BackupTab* t = tab();
    // A cashier without the right is asked for a supervisor; cancelling makes no backup.
    QTest::mouseClick(t->findChild<QPushButton*>("backupNow"), Qt::LeftButton);
    ASSERT_NE(uitest::topLevel("approvalDialog"), nullptr);
    uitest::topLevel("approvalDialog")->close();
    QApplication::processEvents();
    // Closing the approval dialog counts as a refusal: no folder and no result text.
    EXPECT_EQ(made(), 0);
    EXPECT_TRUE(t->result().isEmpty());

    QTest::mouseClick(t->findChild<QPushButton*>("backupNow"), Qt::LeftButton);
    // The manager's PIN approves for the cashier, giving exactly one new backup folder.
    approveWith("4321");
    ASSERT_EQ(made(), 1);
    EXPECT_TRUE(t->result().startsWith(u"اتعملت نسخة: "_s)) << t->result().toStdString();

    // The full copy: blanks do nothing; a relative or unwritable path fails; a full path copies.
    signIn(_owner, "9999");
    // Rebuilt for the owner; the earlier tab is destroyed by this call.
    t = tab();
    auto* folder = t->findChild<QLineEdit*>("backupFolder");
    auto* copy = t->findChild<QPushButton*>("copyToFolder");
    // The target lies inside the test's temporary folder, so the successful copy writes nowhere
    // else.
    const QString drive = _tmp.path() + "/usb";
    const struct {
        QString typed;
        QString result;
    } cases[] = {
        {"   ", ""},
        {"usb-backup", u"فشل النسخ — اتأكد من المسار"_s},
        // A full path that cannot be written says why.
        {"/proc/no-such-drive", u"فشل النسخ: "_s},
        {"  " + drive + "  ", u"اتنسخت كل البيانات إلى: "_s},
    };
    // No case asks for approval; the last one pads the drive path with spaces, so its success
    // shows the path is trimmed before use.
    for (const auto& c : cases) {
        folder->setText(c.typed);
        QTest::mouseClick(copy, Qt::LeftButton);
        EXPECT_EQ(uitest::topLevel("approvalDialog"), nullptr) << "an owner holds the right";
        if (c.result.isEmpty())
            EXPECT_TRUE(t->result().isEmpty()) << c.typed.toStdString();
        else
            EXPECT_TRUE(t->result().startsWith(c.result)) << c.typed.toStdString() << " gave " << t->result().toStdString();
    }
    // The relative path must not have been created under the working directory.
    EXPECT_FALSE(QDir("usb-backup").exists());
    const QStringList copies = QDir(drive).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // One dated folder in the drive holding main.db, while made() stays 1.
    ASSERT_EQ(copies.size(), 1);
    EXPECT_TRUE(QFile::exists(drive + "/" + copies.first() + "/main.db"));
    EXPECT_EQ(made(), 1) << "a copy to a folder is not one of the kept backups";
}

// A copy the disk refuses says what the trouble is and where, in the shop's words, in either
// language: the person can free the drive or choose another.
TEST_F(DataMaintenanceTest, AFailedCopySaysWhyAndWhere) {
    signIn(_owner, "9999");
    ui::BackupTab* t = tab();
    const QString drive = _tmp.path() + "/full-usb";
    t->findChild<QLineEdit*>("backupFolder")->setText(drive);
    const struct {
        const char* lang;
        QString said;
    } cases[] = {{"ar", u"فشل النسخ: الديسك اللي عليه {0} مليان"_s},
                 {"en", u"Copy failed: the disk holding {0} is full"_s}};
    for (const auto& c : cases) {
        i18n::setAppLang(QString::fromLatin1(c.lang));
        // Every append under the drive path fails with ENOSPC, disk full; it is cleared right
        // after the click so the next language's run starts with a working disk.
        platform::Fault full;
        full.op = platform::FileOp::Append;
        full.always = true;
        full.pathContains = drive;
        full.osError = ENOSPC;
        _fs.add(full);
        QTest::mouseClick(t->findChild<QPushButton*>("copyToFolder"), Qt::LeftButton);
        _fs.clear();
        // The copy stopped at its first file, in the folder it had claimed (the newest name).
        const QStringList claimed = QDir(drive).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        ASSERT_FALSE(claimed.isEmpty()) << c.lang;
        // The expected path uses native separators and core::isolated, the same way the tab embeds
        // it in its sentence.
        const QString file = QDir::toNativeSeparators(drive + "/" + claimed.last() + "/main.db");
        EXPECT_EQ(t->result(), QString(c.said).replace(u"{0}"_s, core::isolated(file))) << c.lang;
    }
    // Back to ar, so later tests start in the default language.
    i18n::setAppLang(u"ar"_s);
}

TEST_F(DataMaintenanceTest, PurgeTicksTheSamplesAndDeletesAfterAnOwnersPinAndABackup) {
    // Two sample-range barcodes, one on a stopped product, and two ordinary products, one with no
    // barcode, give the two of four ticked on opening.
    product("d1", u"عينة ١"_s, "6221000100001");
    product("d2", u"عينة ٢"_s, "6221000500002", false);
    product("p1", u"أرز"_s, "6221234567890");
    product("p2", u"ملح"_s, "");
    signIn(_owner, "9999");
    ui::BackupTab* t = tab();

    auto purge = [&] {
        QTest::mouseClick(t->findChild<QPushButton*>("purgeDemo"), Qt::LeftButton);
        return uitest::topLevel("purgeDialog");
    };
    QWidget* d = purge();
    ASSERT_NE(d, nullptr);
    auto* count = d->findChild<QLabel*>("purgeCount");
    auto* ok = d->findChild<QPushButton*>("okButton");
    EXPECT_EQ(count->text(), u"2 من 4"_s) << "the samples, the stopped one too, come ticked";
    QTest::mouseClick(d->findChild<QPushButton*>("tickAll"), Qt::LeftButton);
    EXPECT_EQ(count->text(), u"4 من 4"_s);
    QTest::mouseClick(d->findChild<QPushButton*>("tickNone"), Qt::LeftButton);
    EXPECT_FALSE(ok->isEnabled());
    auto* list = d->findChild<QListView*>("purgeList");
    // Ticks back only the rows carrying the name both samples share, leaving the two ordinary
    // products unticked.
    for (int row = 0; row < list->model()->rowCount(); ++row) {
        const QModelIndex i = list->model()->index(row, 0);
        if (i.data().toString().contains(u"عينة"_s)) list->model()->setData(i, Qt::Checked, Qt::CheckStateRole);
    }
    EXPECT_EQ(ok->text(), u"احذف 2 صنف"_s);

    // A manager's PIN is refused after the PIN, before any backup.
    QTest::mouseClick(ok, Qt::LeftButton);
    approveWith("4321");
    // The role check comes after the PIN is accepted: no backup folder and all four products
    // remain.
    EXPECT_EQ(errorToast(), u"الحذف لمدير النظام (المالك) بس"_s);
    EXPECT_EQ(made(), 0);
    EXPECT_EQ(catalog().products().size(), 4);

    // A failing backup deletes nothing.
    d = purge();
    QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    // Any file work under a path containing /backups/ fails, so the full backup that must come
    // first cannot be written.
    platform::Fault backupFails;
    backupFails.always = true;
    backupFails.pathContains = "/backups/";
    _fs.add(backupFails);
    approveWith("9999");
    _fs.clear();
    // Why, and where: the first file of the backup the disk refused.
    const QString toast = errorToast();
    // The toast names the first file the disk refused, wrapped in the U+2068 and U+2069 isolates
    // so the path keeps its own direction inside the sentence.
    EXPECT_TRUE(toast.startsWith(u"ماقدرناش نعمل نسخة احتياطية (الديسك رجّع خطأ عند "_s + QChar(0x2068) + dataDir() +
                                 "/backups/tovra_"))
        << toast.toStdString();
    EXPECT_TRUE(toast.endsWith(u"/main.db"_s + QChar(0x2069) + u") — مفيش حاجة اتمسحت"_s)) << toast.toStdString();
    EXPECT_EQ(catalog().products().size(), 4);

    d = purge();
    QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    // With no fault the owner's PIN lets the backup run and both ticked samples go, the stopped
    // one among them.
    approveWith("9999");
    QStringList left;
    for (const auto& s : catalog().products()) left.append(s.value.id);
    left.sort();
    EXPECT_EQ(left, (QStringList{"p1", "p2"}));
    EXPECT_GE(made(), 1) << "the failed backup's folder stays as far as it got";
    QStringList details;
    // Exactly one purge audit line, recording count=2 and the backup it relied on; the refused and
    // failed attempts wrote none.
    for (const auto& a : audits())
        if (a.value(u"action").toString() == "purge_products") details.append(a.value(u"detail").toString());
    ASSERT_EQ(details.size(), 1);
    EXPECT_TRUE(details.first().startsWith("count=2 backup=")) << details.first().toStdString();
}

TEST_F(DataMaintenanceTest, AResetWipesAfterABackupKeepsItsAuditAndRestartsOnce) {
    product("p1", u"أرز"_s, "6221234567890");
    signIn(_owner, "9999");
    // A line written before the reset; the later check that only the reset's own line is left
    // shows the old ledger went with the wipe.
    engine().audit({_owner.id, _owner.name}, "before_reset", "");
    ui::BackupTab* t = tab();

    QTest::mouseClick(t->findChild<QPushButton*>("factoryReset"), Qt::LeftButton);
    QWidget* d = uitest::topLevel("resetDialog");
    ASSERT_NE(d, nullptr);
    auto* ok = d->findChild<QPushButton*>("okButton");
    auto* word = d->findChild<QLineEdit*>("resetWord");
    // OK needs the confirm word, matched after trimming blanks, and at least one wipe box ticked;
    // a different word keeps it off.
    EXPECT_FALSE(ok->isEnabled());
    word->setText(u"  مسح "_s);
    EXPECT_TRUE(ok->isEnabled()) << "blanks around the word are fine";
    for (auto* box : d->findChildren<QCheckBox*>()) box->setChecked(false);
    EXPECT_FALSE(ok->isEnabled()) << "nothing chosen";
    // Only moves and users are ticked, which the audit detail below records as moves=true
    // catalog=false people=false users=true.
    d->findChild<QCheckBox*>("wipe_moves")->setChecked(true);
    d->findChild<QCheckBox*>("wipe_users")->setChecked(true);
    word->setText(u"امسح"_s);
    EXPECT_FALSE(ok->isEnabled());
    word->setText(u"مسح"_s);
    QTest::mouseClick(ok, Qt::LeftButton);
    approveWith("9999");

    QWidget* done = uitest::topLevel("resetDoneDialog");
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(_process.starts, 0) << "the restart waits for the closing dialog";
    ASSERT_EQ(made(), 1);
    // The backup taken before the wipe is the newest folder and holds main.db.
    EXPECT_TRUE(QFile::exists(dataDir() + "/backups/" + backups().first() + "/main.db"));
    // The ledgers went with the wipe; the reset's own line is in the fresh one.
    const auto lines = audits();
    ASSERT_EQ(lines.size(), 1) << auditActions().join(", ").toStdString();
    EXPECT_EQ(lines.first().value(u"action").toString(), "factory_reset");
    EXPECT_TRUE(lines.first().value(u"detail").toString().startsWith(
        "moves=true catalog=false people=false users=true backup="));
    // The owner stays, the others are gone; the catalogue was not chosen.
    QStringList users;
    for (const auto& u : data::dbAll(db().main(), data::st(u"users"_s))) users.append(u.value(u"id").toString());
    // Of the three users only the owner who ran the reset is left, and the one product survives
    // since the catalog box was unticked.
    EXPECT_EQ(users, QStringList{_owner.id});
    EXPECT_EQ(catalog().products().size(), 1);

    QTest::mouseClick(done->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QApplication::processEvents();
    // Closing the done dialog starts exactly one process; ended holds 0 here, while a failed wipe
    // leaves it unset.
    EXPECT_EQ(_process.starts, 1);
    EXPECT_EQ(_process.ended, 0);
    // The data was closed before the new process started: reopen for the fixture's tear-down.
    _services->db = data::Db::openAt(dataDir(), _factory);
}

TEST_F(DataMaintenanceTest, AFailedWipeSaysSoAndDoesNotRestart) {
    product("p1", u"أرز"_s, "6221234567890");
    signIn(_owner, "9999");
    ui::BackupTab* t = tab();
    QTest::mouseClick(t->findChild<QPushButton*>("factoryReset"), Qt::LeftButton);
    QWidget* d = uitest::topLevel("resetDialog");
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>("resetWord")->setText(u"مسح"_s);
    QTest::mouseClick(d->findChild<QPushButton*>("okButton"), Qt::LeftButton);
    QWidget* pad = uitest::topLevel("approvalDialog");
    ASSERT_NE(pad, nullptr);
    uitest::typeText(pad, "9999");
    // The approval's line and the backup go through; the wipe's commit to the main database fails.
    platform::Fault wipeFails;
    wipeFails.always = true;
    // The fault is added after the PIN is typed and cleared once the Return's events have run, so
    // only the work that Return sets off meets it.
    wipeFails.pathContains = "/shop/main.db";
    _fs.add(wipeFails);
    QTest::keyClick(pad, Qt::Key_Return);
    QApplication::processEvents();
    _fs.clear();
    // A failed wipe shows an error toast, opens no done dialog, starts no process and keeps the
    // product, while the backup taken before it still counts.
    EXPECT_TRUE(errorToast().startsWith(u"الفرمتة ما كملتش: "_s)) << errorToast().toStdString();
    EXPECT_EQ(uitest::topLevel("resetDoneDialog"), nullptr);
    EXPECT_EQ(_process.starts, 0);
    EXPECT_FALSE(_process.ended.has_value());
    EXPECT_EQ(catalog().products().size(), 1);
    EXPECT_EQ(made(), 1);
}

}  // namespace

namespace {

// The restore steps name every part a backup holds: a restore that left one out would lose it.
TEST_F(DataMaintenanceTest, TheRestoreStepsNameEveryPartOfABackup) {
    // A movement of this month, so the backup holds its journal too.
    engine().openShift(services::Actor::system(), 0);
    signIn(_owner, "9999");
    ui::BackupTab* t = tab();
    QTest::mouseClick(t->findChild<QPushButton*>("backupNow"), Qt::LeftButton);
    // No approval is asked, since the owner is signed in.
    ASSERT_EQ(made(), 1);
    const QString folder = dataDir() + "/backups/" + backups().first();
    // Files and folders both count as parts; the journal must be among them, or the check below
    // would not cover it.
    const QStringList parts = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_TRUE(parts.contains(u"journal"_s)) << parts.join(u", "_s).toStdString();
    auto* steps = t->findChild<QLabel*>(u"restoreSteps"_s);
    ASSERT_TRUE(steps);
    // Each part's name must appear in the restore steps, so a new part in backups needs the steps
    // text updated too.
    for (const QString& part : parts) EXPECT_TRUE(steps->text().contains(part)) << part.toStdString();
}

}  // namespace
