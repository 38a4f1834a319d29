/*
 * Builds a throwaway demo shop on real services inside a temporary folder, then walks the front
 * screens (welcome, setup, login, shell, shift) through set states and saves a picture of each
 * with shots::save. Every screen shares one Services instance, one AuthSession and one
 * ShopContext, so the order of steps matters. The users exist only after the setup shot, the owner
 * logs in before the shell is built, and the shift is opened, moved, counted and closed in that
 * sequence. Screens sit in their own blocks so each is destroyed before the next one is made.
 */
#include "front_shots.h"
#include "shot_windows.h"

#include "core/i18n.h"
#include "data/db.h"
#include "platform/secret_box.h"
#include "runner/shots/scene_clock.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/sync_service.h"
#include "ui/checkout/function_keys.h"
#include "ui/guarded.h"
#include "ui/login/auth_session.h"
#include "ui/login/login_screen.h"
#include "ui/setup/setup_screen.h"
#include "ui/shell/shell.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_screen.h"
#include "ui/shift/shift_state.h"
#include "ui/welcome/welcome_screen.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QToolButton>
#include <cstdio>

namespace {

using shots::closeDialogs;
using shots::save;

// A sync service that never starts or syncs, so the shots need no network; message() is the only
// way the shots push a manager message into it.
class FrontSync final : public services::SyncService {
  public:
    void start() override {}
    void syncNow() override {}
    void message(const QString& m, qint64 at) { setManagerMessage(m, at); }
};

// Answers the first visible top-level widget with that object name, or null when none is shown.
QWidget* visibleDialog(const QString& name) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name) return w;
    return nullptr;
}

// Sample data as a shop of that language would type it.
QString named(const QString& arabic, const QString& english) {
    // The Arabic sample when the UI language is Arabic, the English one for any other language.
    return i18n::isArabic() ? arabic : english;
}

}  // namespace

void shootFront(const QString& dir) {
    using i18n::tr;
    // Declared first so it is destroyed last, after the services and the secret box that keep
    // their files inside it.
    QTemporaryDir tmp;
    auto box = platform::makeKeyFileSecretBox(tmp.path() + QStringLiteral("/secret.key"));
    std::unique_ptr<services::Services> s =
        services::Services::init(shots::sceneOptions(tmp.path() + QStringLiteral("/shop"), box.get()));
    // Marks the intro as off and stores the UI language in force, so the screens draw in that
    // language.
    s->settings->setMany({{QStringLiteral("introOff"), true}, {QStringLiteral("lang"), i18n::appLang()}});
    ui::AuthSession session(*s->auth, *s->db);
    FrontSync sync;
    // The shell and login screens get FrontSync here in place of a real sync service.
    ui::ShopContext shop{*s->settings, *s->auth, session, *s->engine, sync, {}, s->print.get()};
    ui::ShiftState shift(ui::ShiftBook{});

    {
        ui::WelcomeScreen welcome(*s->settings, {}, true);
        welcome.resize(1100, 760);
        welcome.show();
        save(&welcome, dir, QStringLiteral("20-welcome-first"));
        welcome.go(1);
        save(&welcome, dir, QStringLiteral("21-welcome-sell"));
        // The last slide; go(1) above showed the second one.
        welcome.go(ui::WelcomeScreen::kSlides - 1);
        save(&welcome, dir, QStringLiteral("22-welcome-last"));
    }
    {
        ui::SetupScreen setup(*s->settings, *s->auth);
        setup.resize(1100, 860);
        setup.show();
        setup.findChild<QLineEdit*>(QStringLiteral("setupOwner"))
            ->setText(named(QStringLiteral("أحمد"), QStringLiteral("Ahmed")));
        setup.findChild<QLineEdit*>(QStringLiteral("setupPin"))->setText(QStringLiteral("1234"));
        // The repeated PIN differs from the PIN, so the setup shot shows the screen after go()
        // with two entries that do not match.
        setup.findChild<QLineEdit*>(QStringLiteral("setupRepeat"))->setText(QStringLiteral("1243"));
        setup.go();
        save(&setup, dir, QStringLiteral("23-setup"));
    }
    // The shop's users.
    const data::AppUser owner = s->auth->saveUser(
        [&] {
            data::AppUser u = s->auth->newUser(named(QStringLiteral("أحمد"), QStringLiteral("Ahmed")),
                                               QStringLiteral("owner"));
            u.perms = data::allPermKeys();
            return u;
        }(),
        QStringLiteral("1234"), {});
    const data::AppUser cashier = s->auth->saveUser(
        s->auth->newUser(named(QStringLiteral("سارة"), QStringLiteral("Sara")), QStringLiteral("cashier")),
        QStringLiteral("1111"), owner.id);
    s->settings->set(QStringLiteral("storeName"), i18n::tr(QStringLiteral("سوبر ماركت النور")));
    {
        ui::LoginScreen login(shop);
        login.resize(1100, 760);
        login.show();
        login.select(cashier.id);
        // Only two digits of the cashier's four-digit PIN are typed before Return. The same state
        // is then saved again at a narrower width.
        QTest::keyClicks(&login, QStringLiteral("12"));
        QTest::keyClick(&login, Qt::Key_Return);
        save(&login, dir, QStringLiteral("24-login-wide"));
        login.resize(700, 760);
        save(&login, dir, QStringLiteral("25-login-narrow"));
    }
    {
        // The owner logs in before the shell is built.
        s->auth->login(owner.id, QStringLiteral("1234"));
        ui::Shell shell(shop, shift);
        shell.resize(1300, 800);
        shell.show();
        // Widths 1300, 1000, 800 and 560 give the extended, compact, drawer and small layouts. In
        // the drawer shot the menu button is clicked once to open it and once more to shut it.
        save(&shell, dir, QStringLiteral("26-shell-extended"));
        shell.goTo(QStringLiteral("شرح البرنامج"));
        shell.resize(1000, 800);
        sync.message(named(QStringLiteral("اقفل بدري النهارده"), QStringLiteral("Close early today")), 1000);
        save(&shell, dir, QStringLiteral("27-shell-compact-guide"));
        shell.findChild<QToolButton*>(QStringLiteral("shellBannerClose"))->click();
        shell.goTo(QStringLiteral("البيع"));
        shell.resize(800, 700);
        shell.findChild<QToolButton*>(QStringLiteral("shellMenu"))->click();
        save(&shell, dir, QStringLiteral("28-shell-drawer"));
        shell.findChild<QToolButton*>(QStringLiteral("shellMenu"))->click();
        shell.resize(560, 700);
        save(&shell, dir, QStringLiteral("29-shell-small"));
        shell.resize(1300, 800);
        shell.runHotkey(1);
        // runHotkey(1) is expected to show the dialog named "hotkeysHelp", which is looked up
        // among the top-level widgets.
        save(visibleDialog(QStringLiteral("hotkeysHelp")), dir, QStringLiteral("30-hotkeys-help"));
        closeDialogs();

        // The shift page without a shift, then a worked shift and its close.
        ui::ShiftState book(
            ui::ShiftBook{[&] { return s->engine->openShiftOf(QStringLiteral("P1")); },
                          [&](qint64 cash) { return s->engine->openShift(s->auth->actor(), cash); }});
        {
            ui::ShiftScreen page(shop, book, ui::shiftDocs(*s->settings));
            page.resize(1000, 760);
            page.show();
            save(&page, dir, QStringLiteral("31-shift-none"));
        }
        // The shift opens with 50000, then takes a deposit of 10000, a withdrawal of 5000 and a
        // drop of 7000; refresh() makes the book see them before the page is built.
        const data::Shift open = s->engine->openShift(s->auth->actor(), 50000);
        s->engine->cashMove(QStringLiteral("deposit"), 10000, s->auth->actor(), open, {});
        s->engine->cashMove(QStringLiteral("withdraw"), 5000, s->auth->actor(), open, {});
        s->engine->cashMove(QStringLiteral("drop"), 7000, s->auth->actor(), open, {});
        book.refresh();
        ui::ShiftScreen page(shop, book, ui::shiftDocs(*s->settings));
        page.resize(1000, 900);
        page.show();
        save(&page, dir, QStringLiteral("32-shift-open"));
        ui::runGuarded(page.close());
        // Lets the close request put up its dialog before the dialog is searched for. If no dialog
        // named "closeShiftDialog" shows, the close shot is skipped.
        QApplication::processEvents();
        if (QWidget* d = visibleDialog(QStringLiteral("closeShiftDialog"))) {
            d->findChild<QLineEdit*>(QStringLiteral("countedField"))->setText(QStringLiteral("470"));
            save(d, dir, QStringLiteral("33-shift-close"));
        }
        closeDialogs();
        // The dialog field was given "470" while the engine gets 47000, so the two scales differ
        // by 100.
        s->engine->closeShift(open, 47000, s->auth->actor(), {});
        book.refresh();
        save(&page, dir, QStringLiteral("34-shift-closed-log"));
        s->auth->logout();
    }
    // Closes the database while the services that use it still exist.
    s->db->close();
}
