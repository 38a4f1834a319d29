// The settings screen's pictures: the store, calculation, scale label, users and appearance
// tabs, and the user editor for a new user and for one's own account, in Arabic and English,
// over a shop of their own with a few users.
#include "runner/shot_windows.h"
#include "runner/shots/scene_clock.h"
#include "runner/shots/shot_registry.h"

#include "core/i18n.h"
#include "data/db.h"
#include "platform/secret_box.h"
#include "services/people/auth.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/login/auth_session.h"
#include "ui/settings/settings_screen.h"
#include "ui/settings/user_editor.h"
#include "ui/shell/shop_context.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QTemporaryDir>

namespace {

// Returns the Arabic or English form by the current app language, so the stored user names match
// the language being shot.
QString named(const char16_t* arabic, const char* english) {
    return i18n::isArabic() ? QString::fromUtf16(arabic) : QString::fromUtf8(english);
}

void shootSettings(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // Language, layout direction and the green light theme are set at the start of each pass,
        // before any widget is built, so every widget picks them up.
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
        // Each pass gets a new temporary folder for the key file and the shop, so the two
        // languages share no users or settings. The folder is removed when tmp leaves scope.
        QTemporaryDir tmp;
        auto box = platform::makeKeyFileSecretBox(tmp.filePath(QStringLiteral("key/secret.key")));
        std::unique_ptr<services::Services> s =
            services::Services::init(shots::sceneOptions(tmp.filePath(QStringLiteral("shop")), box.get()));
        s->settings->setMany({{QStringLiteral("lang"), lang},
                              {QStringLiteral("branch"), QStringLiteral("01")},
                              {QStringLiteral("deviceId"), QStringLiteral("P1")},
                              {QStringLiteral("expiryWarnDays"), qint64(14)},
                              {QStringLiteral("labelWidthMm"), qint64(50)},
                              {QStringLiteral("labelHeightMm"), qint64(30)}});
        services::Auth& auth = *s->auth;
        // The owner is saved with an empty creator id as the first user. Every later user is saved
        // with owner.id as its creator, each with its own PIN.
        const data::AppUser owner =
            auth.saveUser(auth.newUser(named(u"أحمد", "Ahmed"), QStringLiteral("owner")), QStringLiteral("1234"), {});
        const data::AppUser manager = auth.saveUser(auth.newUser(named(u"منى", "Mona"), QStringLiteral("manager")),
                                                    QStringLiteral("2222"), owner.id);
        auth.saveUser(auth.newUser(named(u"سارة", "Sara"), QStringLiteral("cashier")), QStringLiteral("3333"), owner.id);
        data::AppUser off = auth.saveUser(auth.newUser(named(u"كريم", "Karim"), QStringLiteral("stock")),
                                          QStringLiteral("4444"), owner.id);
        // The stock user is saved, then marked inactive and saved again with an empty PIN, so the
        // users tab has an inactive row to show.
        off.active = false;
        auth.saveUser(off, {}, owner.id);
        auth.login(owner.id, QStringLiteral("1234"));
        ui::AuthSession session(auth, *s->db);
        ui::ShopContext shop = ui::shopContextOf(*s, session);
        {
            ui::SettingsScreen screen(shop);
            screen.resize(1100, 820);
            screen.show();
            // The tab field is the settings screen's tab index. Indices 1, 3, 6 and 7 are skipped,
            // while the names run 50 to 54 in order.
            const struct {
                int tab;
                const char* name;
            } tabs[] = {{0, "50-settings-store"},
                        {2, "51-settings-calc"},
                        {4, "52-settings-label"},
                        {5, "53-settings-users"},
                        {8, "54-settings-appearance"}};
            for (const auto& t : tabs) {
                screen.selectTab(t.tab);
                QApplication::processEvents();
                shots::save(&screen, dir, QString::fromLatin1(t.name));
            }
            // std::nullopt opens the editor for a new user, and the returned handle is kept in
            // fresh for the rest of the block. The dialog is found by its object name; if it is
            // not visible, no picture is saved.
            auto fresh = ui::showUserEditor(&screen, shop, std::nullopt);
            QApplication::processEvents();
            if (QWidget* d = shots::visibleTop(QStringLiteral("userEditor"))) {
                // The dialog keeps the width it asks for, but its height is fixed at 860 so the
                // whole form is in the picture.
                d->resize(d->sizeHint().width(), 860);
                shots::save(d, dir, QStringLiteral("55-user-editor-new"));
            }
            shots::closeDialogs();
            // The owner logs out and the manager logs in before the manager's own record is
            // opened, so the editor shows the signed-in user's own account.
            auth.logout();
            auth.login(manager.id, QStringLiteral("2222"));
            auto own = ui::showUserEditor(&screen, shop, auth.user(manager.id));
            QApplication::processEvents();
            if (QWidget* d = shots::visibleTop(QStringLiteral("userEditor"))) {
                d->resize(d->sizeHint().width(), 860);
                shots::save(d, dir, QStringLiteral("56-user-editor-own"));
            }
            shots::closeDialogs();
        }
        // The database is closed explicitly, before s and then tmp are destroyed at the end of the
        // pass.
        s->db->close();
    }
    // After both passes the app is set back to Arabic and right to left, so later shot sets start
    // from that state.
    i18n::setAppLang(QStringLiteral("ar"));
    qApp->setLayoutDirection(Qt::RightToLeft);
}

}  // namespace

TOVRA_SHOT_SET("50-settings", shootSettings);
