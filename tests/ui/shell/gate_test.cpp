// The root window's choice of first screen, its languages, and the face switch.
#include "ui/shell/gate.h"
#include "../ui_fixture.h"
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "platform/recording_sound.h"
#include "services/checkout/beep.h"
#include "services/checkout/checkout.h"
#include "services/settings/app_settings.h"
#include "ui/dialogs/dialogs.h"
#include "ui/scanner/scan_guard.h"
#include "ui/shell/app_face.h"
#include "ui/shell/face_gate.h"
#include "ui/shell/tovra_app.h"
#include "ui/widgets/lang_switch.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>

namespace {

using ui::GateScreen;
using uitest::FakeManager;
using uitest::FakeSession;
using uitest::FakeSync;

// The table drives chooseGateScreen through every listed mix of the four flags. In these rows,
// being signed in always gives the shell, and users without a sign-in give the login. With neither
// users nor business data, the welcome flag picks between the welcome page (not yet seen) and the
// setup form (seen). Business data with no users gives the missing-users page whatever the welcome
// flag says.
TEST(GateChoice, FollowsUsersDataAndTheWelcomeFlag) {
    struct Case {
        bool signedIn, users, business, welcomeSeen;
        GateScreen expected;
    };
    const Case cases[] = {
        {false, false, false, false, GateScreen::Welcome},
        {false, false, false, true, GateScreen::Setup},
        {false, true, false, false, GateScreen::Login},
        {false, true, true, true, GateScreen::Login},
        {true, true, false, false, GateScreen::Shell},
        {true, true, true, true, GateScreen::Shell},
        // Data without users is not a new shop: never the owner's form.
        {false, false, true, false, GateScreen::UsersMissing},
        {false, false, true, true, GateScreen::UsersMissing},
    };
    // On failure the four bools stream as digits, such as 0010, so the failing row can be told
    // apart.
    for (const Case& c : cases)
        EXPECT_EQ(ui::chooseGateScreen(c.signedIn, c.users, c.business, c.welcomeSeen), c.expected)
            << c.signedIn << c.users << c.business << c.welcomeSeen;
}

// Only the exact code "en" selects English with left-to-right and the en_US locale. Every other
// code, including empty, "EN", "fr" and "en " with a trailing space, falls back to Arabic with
// right-to-left and ar_EG.
TEST(AppLanguage, OnlyExactEnglishIsEnglish) {
    struct Case {
        const char* code;
        const char* lang;
        Qt::LayoutDirection direction;
    };
    const Case cases[] = {{"en", "en", Qt::LeftToRight}, {"ar", "ar", Qt::RightToLeft},
                          {"", "ar", Qt::RightToLeft},   {"EN", "ar", Qt::RightToLeft},
                          {"fr", "ar", Qt::RightToLeft}, {"en ", "ar", Qt::RightToLeft}};
    for (const Case& c : cases) {
        i18n::setAppLang(QString::fromLatin1(c.code));
        EXPECT_EQ(i18n::appLang(), c.lang) << c.code;
        EXPECT_EQ(i18n::appDirection(), c.direction) << c.code;
        EXPECT_EQ(i18n::appLocale().name(), c.direction == Qt::LeftToRight ? "en_US" : "ar_EG") << c.code;
    }
    // The language is set through free functions and outlives this test, so it is put back to
    // Arabic for the tests that compare Arabic texts.
    i18n::setAppLang("ar");
}

// Opens a real database in the fixture's temporary folder and loads the settings from it. The root
// window is built only when a test calls open().
class RootWindowTest : public uitest::UiTest {
  protected:
    void SetUp() override {
        UiTest::SetUp();
        _db = data::Db::openAt(_tmp.path() + "/data", mireld::databaseFactoryIo());
        // Written before AppSettings::load so that the loaded settings already hold this value.
        _db->writeSettings({{"introOff", true}});
        _settings = services::AppSettings::load(*_db, *_box);
    }
    // The window goes first, while the settings, session and face it was built from still exist.
    // The database is closed last, after the base teardown.
    void TearDown() override {
        _app.reset();
        UiTest::TearDown();
        _db->close();
    }
    // The optional provider reports the carts not yet paid when the window is closed; by default
    // it is an empty function. Each call replaces _app, so the window from an earlier call is
    // destroyed before the new one is shown.
    ui::TovraApp& open(std::function<services::UnpaidCarts()> unpaid = {}) {
        _app = std::make_unique<ui::TovraApp>(ui::AppParts{*_settings, _session, _sync, _face,
                                                           ui::GateScreens::placeholders(*_settings, _session),
                                                           std::move(unpaid)});
        _app->show();
        return *_app;
    }
    // Reads the object name of the page the gate shows, such as "welcomeScreen" or "loginScreen".
    QString pageName() const { return _app->gate()->page()->objectName(); }

    std::unique_ptr<data::Db> _db;
    std::unique_ptr<services::AppSettings> _settings;
    FakeSession _session;
    FakeSync _sync;
    FakeManager _manager;
    // Built from _manager, which is declared above it and so is constructed first.
    ui::AppFace _face{_manager};
    std::unique_ptr<ui::TovraApp> _app;
};

// A fresh shop starts on the welcome page with the language switch on it. Its done button records
// welcomeSeen and moves on to setup. A signed-in owner then reaches the shell. Signing out with
// users present leads to the login, not back to the welcome pages.
TEST_F(RootWindowTest, FreshShopGoesFromWelcomeToSetupToShell) {
    open();
    EXPECT_EQ(pageName(), "welcomeScreen");
    EXPECT_NE(uitest::child(_app.get(), "langSwitch"), nullptr);
    QTest::mouseClick(uitest::child<QPushButton>(_app.get(), "welcomeDone"), Qt::LeftButton);
    EXPECT_TRUE(_settings->flag(u"welcomeSeen"));
    EXPECT_EQ(pageName(), "setupScreen");
    // The setup saved the owner and signed in.
    _session.users = true;
    _session.user = data::AppUser{.id = "u1", .name = "Owner", .role = "owner"};
    _session.notify();
    EXPECT_EQ(pageName(), "shellScreen");
    // Signed out: the login, not the welcome pages.
    _session.user.reset();
    _session.notify();
    EXPECT_EQ(pageName(), "loginScreen");
}

// Closing the window with carts not yet paid asks first, counting the held ones too; with
// none it closes at once.
TEST_F(RootWindowTest, ClosingWithUnpaidCartsAsksCountingThem) {
    // Example: {true, 2} is one open cart plus two held, so the title counts 3 invoices and the
    // body names 2 as held. With {false, 0} nothing is unpaid and the window closes without a
    // question.
    struct Case {
        services::UnpaidCarts unpaid;
        QString title;  // empty: no question
        QString body;
    } cases[] = {
        {{false, 0}, {}, {}},
        {{true, 0}, u"في فاتورة لسه ما اتدفعتش"_qs, u"لو قفلت البرنامج دلوقتي الأصناف اللي في الفاتورة هتضيع."_qs},
        {{false, 1}, u"في فاتورة لسه ما اتدفعتش"_qs, u"لو قفلت البرنامج دلوقتي الفواتير دي هتضيع، ومنها 1 معلّقة."_qs},
        {{true, 2}, u"في 3 فواتير لسه ما اتدفعتش"_qs, u"لو قفلت البرنامج دلوقتي الفواتير دي هتضيع، ومنها 2 معلّقة."_qs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        // The lambda captures the case by reference; the case outlives the window opened for it,
        // because the next open() replaces that window.
        open([&c] { return c.unpaid; });
        QApplication::processEvents();
        // Close is only a request here: with unpaid carts the window stays visible until the
        // question is answered.
        _app->close();
        QApplication::processEvents();
        QWidget* ask = uitest::topLevel("confirmDialog");
        if (c.title.isEmpty()) {
            EXPECT_EQ(ask, nullptr);
            EXPECT_FALSE(_app->isVisible());
            continue;
        }
        ASSERT_NE(ask, nullptr);
        EXPECT_TRUE(_app->isVisible());
        EXPECT_EQ(uitest::child<QLabel>(ask, "dialogTitle")->text(), c.title);
        EXPECT_EQ(uitest::child<QLabel>(ask, "confirmBody")->text(), c.body);
        QTest::mouseClick(uitest::child<QPushButton>(ask, "okButton"), Qt::LeftButton);
        // Polled, because the window hides only after the OK click has been handled.
        QTRY_VERIFY(!_app->isVisible());
    }
}

// The close question starts with the keyboard on going back to the invoice: a person's Enter,
// pressed before reading it, keeps the window and its carts. The red key closes only once the
// keyboard is moved to it.
TEST_F(RootWindowTest, EnterOnTheCloseQuestionKeepsTheCarts) {
    open([] { return services::UnpaidCarts{true, 1}; });
    QApplication::processEvents();
    // Keys are sent as a person's presses (kPerson), as opposed to a scan.
    uitest::WindowKeys keys;
    _app->close();
    QApplication::processEvents();
    QWidget* ask = uitest::topLevel("confirmDialog");
    ASSERT_NE(ask, nullptr);
    // The question opens with focus on the cancel button, so a stray Enter keeps the window open.
    EXPECT_EQ(QApplication::focusWidget(), uitest::child(ask, "cancelButton"));
    keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
    QApplication::processEvents();
    EXPECT_EQ(uitest::topLevel("confirmDialog"), nullptr) << "Enter left the question open";
    EXPECT_TRUE(_app->isVisible()) << "Enter closed the program with its carts";

    _app->close();
    QApplication::processEvents();
    ask = uitest::topLevel("confirmDialog");
    ASSERT_NE(ask, nullptr);
    // A single Tab moves focus from cancel to OK; only Enter on OK closes the window.
    keys.press(Qt::Key_Tab, uitest::WindowKeys::kPerson);
    EXPECT_EQ(QApplication::focusWidget(), uitest::child(ask, "okButton"));
    keys.press(Qt::Key_Return, uitest::WindowKeys::kPerson);
    QTRY_VERIFY(!_app->isVisible());
}

// Business data with no users shows the missing-users page, naming the data folder as plain text
// so the path cannot be read as markup. The setup form is never built in this case.
TEST_F(RootWindowTest, UsersMissingBesideDataNamesTheFolder) {
    _session.business = true;
    open();
    EXPECT_EQ(pageName(), "usersMissingScreen");
    auto* folder = uitest::child<QLabel>(_app.get(), "usersMissingFolder");
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->text(), "/shop/data");
    EXPECT_EQ(folder->textFormat(), Qt::PlainText);
    EXPECT_EQ(uitest::child(_app.get(), "setupScreen"), nullptr);
}

// The default theme is green. Slate with dark mode applies its dark window colour to the
// application palette. An unknown key such as "pink" falls back to the green theme and its primary
// colour.
TEST_F(RootWindowTest, ThemeFollowsTheSettingsAndAnUnknownPaletteIsGreen) {
    open();
    EXPECT_EQ(ui::TovraTheme::current().key, "green");
    _settings->setMany({{"theme", "slate"}, {"darkMode", true}});
    EXPECT_EQ(ui::TovraTheme::current().key, "slate");
    EXPECT_EQ(qApp->palette().color(QPalette::Window), QColor("#0B1220"));
    _settings->set("theme", "pink");
    EXPECT_EQ(ui::TovraTheme::current().key, "green");
    EXPECT_EQ(ui::TovraTheme::current().colors.primary, QColor("#0F766E"));
}

TEST_F(RootWindowTest, LanguageSwitchRenewsOpenTextsAndKeepsTypingAndFocus) {
    open();
    auto task = ui::promptText(_app.get(), "عنوان", {.hint = "اكتب", .initial = ""});
    QWidget* dialog = uitest::topLevel("promptDialog");
    ASSERT_NE(dialog, nullptr);
    auto* field = uitest::child<QLineEdit>(dialog, "promptField");
    // The dialog is made active and its field focused, so the focus check after the language
    // switch has something to keep.
    QApplication::setActiveWindow(dialog);
    field->setFocus();
    uitest::typeText(field, "abc");
    EXPECT_EQ(uitest::child<QPushButton>(dialog, "cancelButton")->text(), "إلغاء");

    // The switch of the welcome page, clicked while the dialog is open.
    auto* sw = static_cast<ui::LangSwitch*>(uitest::child(_app.get(), "langSwitch"));
    // Switching to English while the prompt is open saves lang and flips the application and the
    // open dialog to left-to-right. It renews the dialog's and the page's texts but keeps the
    // typed "abc", the focus and the current page.
    sw->choose("en");
    EXPECT_EQ(_settings->str(u"lang"), "en");
    EXPECT_EQ(i18n::appLang(), "en");
    EXPECT_EQ(qApp->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(dialog->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(uitest::child<QPushButton>(dialog, "cancelButton")->text(), "Cancel");
    // Compared with the translation of the Arabic source text, not with a fixed English string.
    EXPECT_EQ(uitest::child<QPushButton>(_app.get(), "welcomeDone")->text(), i18n::tr("يلا نبدأ"));
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(pageName(), "welcomeScreen");

    // Escape cancels the prompt, so its answer is an empty optional.
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_FALSE(uitest::answer(task).has_value());
}

TEST_F(RootWindowTest, ReceiptSwitchSetsTheReceiptLanguageOnly) {
    // Built alone with true as its second argument, this switch writes receiptLang and the receipt
    // language. The application language stays Arabic.
    ui::LangSwitch sw(*_settings, true);
    sw.choose("en");
    EXPECT_EQ(i18n::receiptLang(), "en");
    EXPECT_EQ(_settings->str(u"receiptLang"), "en");
    EXPECT_EQ(i18n::appLang(), "ar");
}

// The manager view is built only the first time its face is shown. Switching back returns the
// stack to index 0. Signing the manager out restores the shop face on its own. The count stays at
// 2, so the manager view is kept and not built again.
TEST_F(RootWindowTest, ManagerFaceShowsWhileUnlockedAndKeepsItsView) {
    open();
    auto* faces = _app->faceGate();
    EXPECT_FALSE(faces->managerBuilt());
    _manager.open = true;
    _face.setManagerFace(true);
    EXPECT_TRUE(faces->managerBuilt());
    EXPECT_EQ(faces->currentWidget()->objectName(), "fakeManagerRoot");
    // Its switch-back returns to the shop; the manager view stays built.
    _manager.switchBack();
    EXPECT_FALSE(_face.managerFace());
    EXPECT_EQ(faces->currentIndex(), 0);
    _face.setManagerFace(true);
    // The manager signs out: the shop face comes back on its own.
    _manager.setOpen(false);
    EXPECT_FALSE(_face.managerFace());
    EXPECT_EQ(faces->currentWidget(), _app->gate());
    EXPECT_EQ(faces->count(), 2);
}

}  // namespace

namespace {

// A scan refused by a dialog over the window is heard only when the shop wants the scanner's
// sounds; the refusal's toast shows either way.
TEST_F(RootWindowTest, ARefusedScanBeepsOnlyWithTheScanBeepOn) {
    // Counts the sounds played; the scope installs the recorder as the sound output until the end
    // of the test.
    platform::RecordingSound sound;
    platform::ScopedSound soundScope{sound};
    QTemporaryDir beeps;
    // Beeps load from a temporary folder; the folder is reset to empty at the end so later tests
    // are unaffected.
    services::Beep::_useFolder(beeps.path());
    open();
    // Off, on and off again, so both turning the setting on and turning it back off are checked.
    for (const bool on : {false, true, false}) {
        SCOPED_TRACE(on);
        _settings->set("scanBeep", on);
        const int before = sound.calls();
        auto asked = ui::confirmDialog(_app.get(), "نفضي السلة؟", "", "أيوه");
        QWidget* d = uitest::topLevel("confirmDialog");
        ASSERT_TRUE(d);
        uitest::WindowKeys keys;
        // A full barcode scanned while the confirm dialog is up must not answer it. The dialog's
        // guard counts one refusal, since every pass opens a new dialog.
        keys.scan("6221234567890");
        ASSERT_EQ(uitest::topLevel("confirmDialog"), d) << "the scan answered the dialog";
        EXPECT_EQ(ui::scanGuard(static_cast<QDialog*>(d))->refused(), 1);
        EXPECT_EQ(sound.calls() - before, on ? 1 : 0);
        // Rejecting the dialog lets the next pass find its own new dialog by name.
        static_cast<QDialog*>(d)->reject();
        QApplication::processEvents();
    }
    services::Beep::_useFolder({});
}

}  // namespace
