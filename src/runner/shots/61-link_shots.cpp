// The link panel with the owner's phone: not linked, linked with its rows and the advanced
// cloud settings open, in the settings' link tab and in the header's dialog, in Arabic and
// English. The sync is never started, so nothing reaches a network.
#include "back_office_demo.h"
#include "shot_registry.h"
#include "../shot_windows.h"
#include "services/app_settings.h"
#include "services/auth.h"
#include "services/sync/cloud_sync_service.h"
#include "ui/login/auth_session.h"
#include "ui/settings/link_tab.h"
#include "ui/settings/settings_screen.h"
#include "ui/shell/shop_context.h"

#include <QPushButton>

namespace {

void shootLink(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        shots::BackOfficeDemo demo(lang);
        services::Services& s = *demo.services;
        services::Auth& auth = *s.auth;
        const data::AppUser owner =
            auth.saveUser(auth.newUser(QStringLiteral("Ahmed"), QStringLiteral("owner")), QStringLiteral("1234"), {});
        auth.login(owner.id, QStringLiteral("1234"));
        ui::AuthSession session(auth, *s.db);
        ui::ShopContext shop = ui::shopContextOf(s, session);
        auto* cloud = qobject_cast<services::CloudSyncService*>(s.sync.get());
        if (!cloud) return;
        {
            QWidget window;
            window.resize(520, 560);
            auto* panel = new ui::LinkPanel(shop, *cloud, &window);
            panel->resize(500, 540);
            window.show();
            QApplication::processEvents();
            shots::save(&window, dir, QStringLiteral("61-link-not-linked"));
        }
        s.settings->setMany({{QStringLiteral("cloudShop"), QStringLiteral("S")},
                             {QStringLiteral("cloudEmail"), QStringLiteral("dk3m9p2q7x@devices.tovra.app")},
                             {QStringLiteral("cloudDev"), QStringLiteral("DK3M9P2Q7X")},
                             {QStringLiteral("cloudShopName"), QStringLiteral("سوبر ماركت النور")},
                             {QStringLiteral("cloudBranch"), QStringLiteral("وسط البلد")}});
        {
            QWidget window;
            window.resize(520, 900);
            auto* panel = new ui::LinkPanel(shop, *cloud, &window);
            panel->resize(500, 880);
            window.show();
            QApplication::processEvents();
            shots::save(&window, dir, QStringLiteral("62-link-linked"));
            if (auto* toggle = panel->findChild<QPushButton*>(QStringLiteral("linkAdvanced"))) toggle->click();
            QApplication::processEvents();
            shots::save(&window, dir, QStringLiteral("63-link-advanced"));
        }
        {
            ui::SettingsScreen screen(shop);
            screen.resize(1100, 820);
            screen.show();
            screen.selectTab(6);
            QApplication::processEvents();
            shots::save(&screen, dir, QStringLiteral("64-settings-link"));
            ui::showLinkDialog(&screen, shop);
            QApplication::processEvents();
            if (QWidget* d = shots::visibleTop(QStringLiteral("linkDialog"))) {
                d->resize(d->sizeHint().width(), 760);
                QApplication::processEvents();
                shots::save(d, dir, QStringLiteral("65-link-dialog"));
            }
            shots::closeDialogs();
        }
        auth.logout();
    }
}

}  // namespace

TOVRA_SHOT_SET("61-link", shootLink);
