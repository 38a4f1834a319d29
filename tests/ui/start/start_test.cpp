// Start-up over a real data folder: the daily backup, the clean-up of the retired
// manager-login settings, and the fatal screen when the folder cannot be opened.
#include "ui/start/start.h"
#include "../ui_fixture.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/errors.h"
#include "mireld/mireld_database.h"
#include "platform/fault_injecting_file_system.h"
#include "platform/file_system.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/posting/engine.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/sync_service.h"
#include "ui/shell/app_face.h"
#include "ui/shell/tovra_app.h"
#include "ui/start/fatal_screen.h"
#include "ui_kit/logo.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <typeinfo>

namespace {

using uitest::UiTest;

QStringList backupFolders(const QString& dataDir) {
    return QDir(dataDir + "/backups").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
}

QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class StartTest : public UiTest {
  protected:
    ui::ShopFront start(const QString& dir) {
        ui::setReducedMotion(true);
        ui::ShopFront shop = ui::startShop(optionsAt(dir));
        return shop;
    }
    // Closes the shop and its services, as a restart would.
    void stop(ui::ShopFront& shop) {
        std::unique_ptr<services::Services> services = std::move(shop.services);
        shop = ui::ShopFront();
        if (services) services->db->close();
    }
};

TEST_F(StartTest, EmptyFolderStartsTheShopAndTakesOneBackupPerDay) {
    const QString dir = _tmp.path() + "/shop";
    ui::ShopFront shop = start(dir);
    ASSERT_TRUE(shop.started) << shop.error.toStdString();
    ASSERT_TRUE(shop.services);
    EXPECT_EQ(shop.window->objectName(), "tovraApp");
    EXPECT_TRUE(shop.face->ready());
    EXPECT_NE(shop.services->engine, nullptr);
    for (const char* sub : {"ledger", "backups", "journal"})
        EXPECT_TRUE(QDir(dir + "/" + sub).exists()) << sub;
    EXPECT_EQ(backupFolders(dir).size(), 1);

    // Later the same day: no second backup.
    stop(shop);
    _clock.advance(5 * 3600 * 1000LL);
    shop = start(dir);
    ASSERT_TRUE(shop.started);
    EXPECT_EQ(backupFolders(dir).size(), 1);

    // The next day: one more.
    stop(shop);
    _clock.advance(24 * 3600 * 1000LL);
    shop = start(dir);
    EXPECT_EQ(backupFolders(dir).size(), 2);
    stop(shop);
}

TEST_F(StartTest, LanguagesComeFromTheSettings) {
    const QString dir = _tmp.path() + "/shop";
    {
        auto db = data::Db::openAt(dir, mireld::databaseFactoryIo());
        db->writeSettings({{"lang", "en"}, {"receiptLang", "en"}, {"introOff", true}});
        db->close();
    }
    ui::ShopFront shop = start(dir);
    ASSERT_TRUE(shop.started);
    EXPECT_EQ(i18n::appLang(), "en");
    EXPECT_EQ(i18n::receiptLang(), "en");
    EXPECT_EQ(qApp->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(static_cast<ui::TovraApp*>(shop.window.get())->intro(), nullptr);
    stop(shop);
}

TEST_F(StartTest, RetiredManagerLoginIsClearedAndCompactedOnce) {
    const QString dir = _tmp.path() + "/shop";
    {
        auto db = data::Db::openAt(dir, mireld::databaseFactoryIo());
        db->writeSettings(
            {{"storeName", "Corner"}, {"mgrLogin", "boss"}, {"mgrPass", "hunter22"}, {"mgrRecAt", 7}});
        db->close();
    }
    ASSERT_TRUE(fileBytes(dir + "/main.db").contains("hunter22"));
    ui::ShopFront shop = start(dir);
    ASSERT_TRUE(shop.started);
    const auto& settings = *shop.services->settings;
    EXPECT_TRUE(settings.values().value(u"mgrLogin").isNull());
    EXPECT_TRUE(settings.values().value(u"mgrPass").isNull());
    EXPECT_TRUE(settings.values().value(u"mgrRecAt").isNull());
    EXPECT_EQ(settings.str(u"storeName"), "Corner");
    // Compacted: no older line of the settings keeps the password.
    EXPECT_FALSE(fileBytes(dir + "/main.db").contains("hunter22"));
    stop(shop);

    // Nothing left to clear: the next start writes and compacts nothing.
    const QByteArray before = fileBytes(dir + "/main.db");
    shop = start(dir);
    ASSERT_TRUE(shop.started);
    EXPECT_EQ(fileBytes(dir + "/main.db"), before);
    stop(shop);
}

TEST_F(StartTest, OnlyASetLoginOrPasswordTriggersTheCleanUp) {
    const QString dir = _tmp.path() + "/shop";
    {
        auto db = data::Db::openAt(dir, mireld::databaseFactoryIo());
        db->writeSettings({{"mgrLogin", ""}, {"mgrRecAt", 7}});
        db->close();
    }
    ui::ShopFront shop = start(dir);
    ASSERT_TRUE(shop.started);
    EXPECT_EQ(shop.services->settings->integer(u"mgrRecAt"), 7);
    stop(shop);
}

TEST_F(StartTest, FirstRunSetupOnlyForAFolderWithoutUsersOrData) {
    struct Case {
        const char* name;
        std::function<void(data::Db&)> fill;
        const char* page;
    };
    const Case cases[] = {
        {"empty", [](data::Db&) {}, "welcomeScreen"},
        {"product without users",
         [](data::Db& db) {
             data::dbPut(db.main(), data::st("products"), "p1", {{"id", "p1"}, {"name", "شاي"}});
         },
         "usersMissingScreen"},
        {"a month of sales without users", [](data::Db& db) { db.currentLedger(); }, "usersMissingScreen"},
        {"users",
         [](data::Db& db) {
             data::dbPut(db.main(), data::st("products"), "p1", {{"id", "p1"}});
             data::dbPut(db.main(), data::st("users"), "u1",
                         data::AppUser{.id = "u1", .name = "Owner"}.toMap());
         },
         "loginScreen"},
    };
    for (const Case& c : cases) {
        const QString dir = _tmp.path() + "/" + c.name;
        {
            auto db = data::Db::openAt(dir, mireld::databaseFactoryIo());
            db->writeSettings({{"introOff", true}});
            c.fill(*db);
            db->close();
        }
        ui::ShopFront shop = start(dir);
        ASSERT_TRUE(shop.started) << c.name;
        auto* app = static_cast<ui::TovraApp*>(shop.window.get());
        EXPECT_EQ(app->gate()->page()->objectName(), c.page) << c.name;
        if (QString(c.page) == "usersMissingScreen") {
            EXPECT_EQ(uitest::child<QLabel>(app, "usersMissingFolder")->text(), dir) << c.name;
        }
        stop(shop);
    }
}

TEST_F(StartTest, UnopenableFolderShowsTheFatalScreenAndStartsNothingElse) {
    QFile blocker(_tmp.path() + "/not-a-folder");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ui::ShopFront shop = start(_tmp.path() + "/not-a-folder/shop");
    EXPECT_FALSE(shop.started);
    EXPECT_FALSE(shop.services);
    ASSERT_TRUE(shop.window);
    EXPECT_EQ(shop.window->objectName(), "fatalScreen");
    EXPECT_EQ(shop.window->layoutDirection(), Qt::RightToLeft);
    auto* message = uitest::child<QPlainTextEdit>(shop.window.get(), "fatalMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_FALSE(message->toPlainText().isEmpty());
    EXPECT_TRUE(message->toPlainText().contains("\n\n"));
    EXPECT_EQ(message->toPlainText(), shop.error);
    EXPECT_EQ(uitest::topLevel("tovraApp"), nullptr);
    EXPECT_EQ(i18n::appLang(), "ar");
}

// A data folder that another copy of the program holds: the fatal screen says the shop is
// already open in another window; any other failure keeps the general headline.
TEST_F(StartTest, AFolderHeldByAnotherProgramSaysTheShopIsAlreadyOpen) {
    const mireld::DatabaseException held(mireld::DatabaseException::kErrIo, "sales.jsonl is locked",
                                         platform::IoErrorKind::FileInUse);
    EXPECT_EQ(ui::startFailureTitle(held), QStringLiteral("المحل مفتوح بالفعل في شباك تاني"));
    const mireld::DatabaseException full(mireld::DatabaseException::kErrIo, "no space", platform::IoErrorKind::DiskFull);
    const QString fullTitle = QStringLiteral("الديسك مليان: فضّي مكان وافتح البرنامج تاني");
    EXPECT_EQ(ui::startFailureTitle(full), fullTitle);
    const platform::IoError fullFolder(QStringLiteral("mkdir"), QStringLiteral("/data/ledger"), 28,
                                       QStringLiteral("No space left on device"),
                                       platform::IoErrorKind::DiskFull);
    EXPECT_EQ(ui::startFailureTitle(fullFolder), fullTitle);
    EXPECT_EQ(ui::startFailureTitle(std::runtime_error("broken")), QString());

    ui::FatalScreen screen(QStringLiteral("sales.jsonl is locked"), ui::startFailureTitle(held));
    EXPECT_EQ(uitest::child<QLabel>(&screen, "fatalTitle")->text(), QStringLiteral("المحل مفتوح بالفعل في شباك تاني"));
}

// Started while another window holds the shop's folder: the screen says so in words, in the
// language the shop chose (read from its folder without opening it; Arabic when it has none),
// and shows no name of a program's type.
TEST_F(StartTest, AShopAlreadyOpenIsSaidInWordsInTheShopsLanguage) {
    struct Case {
        const char* name;
        std::optional<QString> lang;
        QString title, note, words;
        Qt::LayoutDirection direction;
    } cases[] = {
        {"English shop", "en", u"The shop is already open in another window"_qs,
         u"Your data is safe on disk. Take a photo of this message and send it to support."_qs,
         u"The data file is open in another program"_qs, Qt::LeftToRight},
        {"Arabic shop", "ar", u"المحل مفتوح بالفعل في شباك تاني"_qs,
         u"بياناتك سليمة على القرص. صوّر الرسالة دي وابعتها للدعم."_qs,
         u"ملف البيانات مفتوح في برنامج تاني"_qs, Qt::RightToLeft},
        {"no language chosen", std::nullopt, u"المحل مفتوح بالفعل في شباك تاني"_qs,
         u"بياناتك سليمة على القرص. صوّر الرسالة دي وابعتها للدعم."_qs,
         u"ملف البيانات مفتوح في برنامج تاني"_qs, Qt::RightToLeft},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        i18n::setAppLang("ar");
        const QString dir = _tmp.path() + "/" + c.name;
        // The other window: a program of its own, with its own registry of open files.
        mireld::DatabaseFactoryIo otherProgram(platform::FileSystem::standard());
        auto other = data::Db::openAt(dir, otherProgram);
        if (c.lang) other->writeSettings({{"lang", *c.lang}, {"storeName", "Corner"}});
        ui::ShopFront shop = start(dir);
        ASSERT_FALSE(shop.started);
        ASSERT_TRUE(shop.window);
        EXPECT_EQ(shop.window->objectName(), "fatalScreen");
        EXPECT_EQ(shop.window->layoutDirection(), c.direction);
        EXPECT_EQ(uitest::child<QLabel>(shop.window.get(), "fatalTitle")->text(), c.title);
        bool noted = false;
        for (QLabel* label : shop.window->findChildren<QLabel*>()) noted = noted || label->text() == c.note;
        EXPECT_TRUE(noted) << "the line under the title in the shop's language";
        const QString message =
            uitest::child<QPlainTextEdit>(shop.window.get(), "fatalMessage")->toPlainText();
        EXPECT_TRUE(message.startsWith(c.words)) << message.toStdString();
        EXPECT_FALSE(message.contains(QString::fromLatin1(typeid(mireld::DatabaseException).name())))
            << message.toStdString();
        EXPECT_FALSE(message.contains("Exception")) << message.toStdString();
        shop = ui::ShopFront();
        other->close();
    }
}

// A new shop on a full disk cannot start: the fatal screen says the disk is full in words, the
// raw text stays below it for support.
TEST_F(StartTest, ANewShopOnAFullDiskSaysTheDiskIsFull) {
    platform::FaultInjectingFileSystem fs;
    mireld::DatabaseFactoryIo factory(fs);
    fs.fillDisk();
    services::StartOptions options = optionsAt(_tmp.path() + "/shop");
    options.factory = &factory;
    ui::setReducedMotion(true);
    ui::ShopFront shop = ui::startShop(options);
    fs.clear();
    EXPECT_FALSE(shop.started);
    ASSERT_TRUE(shop.window);
    EXPECT_EQ(shop.window->objectName(), "fatalScreen");
    EXPECT_EQ(uitest::child<QLabel>(shop.window.get(), "fatalTitle")->text(),
              QStringLiteral("الديسك مليان: فضّي مكان وافتح البرنامج تاني"));
}

// A quit ordered from the phone ends the event loop, and the shop closes as after its window
// closed: the services close in order, so the day's backup is recorded and the next start takes
// none. Run in a child process of its own, since it ends the application's loop.
TEST_F(StartTest, AQuitFromThePhoneClosesTheServicesInOrder) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto quitFromThePhone = [this] {
        const QString dir = _tmp.path() + "/shop";
        ui::ShopFront shop = start(dir);
        if (!shop.started || backupFolders(dir).size() != 1) std::_Exit(2);
        QTimer::singleShot(0, shop.services->sync.get(), [&shop] { shop.services->sync->onQuit(); });
        const int code = QApplication::exec();
        shop = ui::ShopFront();  // as the program does once its loop ended
        if (code != 0) std::_Exit(3);
        shop = start(dir);
        const bool recorded = shop.started && backupFolders(dir).size() == 1;
        stop(shop);
        std::_Exit(recorded ? 42 : 4);
    };
    EXPECT_EXIT(quitFromThePhone(), ::testing::ExitedWithCode(42), "");
}

// Closing the window with an unpaid cart asks first; going back keeps the window and the cart.
TEST_F(StartTest, ClosingWithAnUnpaidCartAsksFirst) {
    ui::ShopFront shop = start(_tmp.path() + "/shop");
    ASSERT_TRUE(shop.started) << shop.error.toStdString();
    QWidget* window = shop.window.get();
    data::Product rice;
    rice.id = QStringLiteral("p1");
    rice.name = QStringLiteral("أرز");
    rice.price = 3000;
    shop.services->checkout->cart().add(rice, 1000);
    for (const bool confirm : {false, true}) {
        window->close();
        QApplication::processEvents();
        QWidget* ask = uitest::topLevel("confirmDialog");
        ASSERT_NE(ask, nullptr) << confirm;
        EXPECT_TRUE(window->isVisible()) << "the window waits for the answer";
        uitest::child<QPushButton>(ask, confirm ? "okButton" : "cancelButton")->click();
        QApplication::processEvents();
        EXPECT_EQ(window->isVisible(), !confirm) << confirm;
    }
    shop.services->checkout->cart().clear();
    stop(shop);
}

}  // namespace
