// The shell's header with the cloud link: a linked computer connected to the manager's phone
// (bright icon), and the same computer offline (amber icon) after an upload that found no
// line, with the status the icon's tip gives. Arabic and English.
#include "../shot_windows.h"
#include "shot_registry.h"

#include "core/i18n.h"
#include "data/app_user.h"
#include "platform/secret_box.h"
#include "runner/shots/scene_clock.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/cloud_sync_service.h"
#include "ui/checkout/fixed_session.h"
#include "ui/shell/shell.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QCursor>
#include <QTemporaryDir>
#include <QToolButton>
#include <QToolTip>
#include <QCoro/QCoroTask>

namespace {

// The state a running link reports once its control stream is up; the shell reads nothing else.
class ConnectedSync final : public services::SyncService {
  public:
    ConnectedSync() { setConnection(true, i18n::tr(QStringLiteral("متصل بموبايل المدير")), 0); }
    void start() override {}
    void syncNow() override {}
};

QWidget* tipWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->inherits("QTipLabel")) return w;
    return nullptr;
}

void shootHeader(ui::ShopContext& shop, const QString& dir, const QString& name) {
    ui::ShiftState shift(ui::ShiftBook{});
    ui::Shell shell(shop, shift);
    shell.resize(1280, 720);
    shell.show();
    QApplication::processEvents();
    shots::save(shell.findChild<QWidget*>(QStringLiteral("shellHeader")), dir, name);
    if (auto* cloud = shell.findChild<QToolButton*>(QStringLiteral("shellCloud"))) {
        QToolTip::showText(cloud->mapToGlobal(QPoint(0, cloud->height())), cloud->toolTip(), cloud);
        QApplication::processEvents();
        shots::save(tipWindow(), dir, name + QStringLiteral("-tip"));
        QToolTip::hideText();
    }
}

void shootSync(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        QTemporaryDir tmp;
        auto box = platform::makeKeyFileSecretBox(tmp.filePath(QStringLiteral("key/secret.key")));
        const std::unique_ptr<services::Services> owned =
            services::Services::init(shots::sceneOptions(tmp.filePath(QStringLiteral("shop")), box.get()));
        services::Services& s = *owned;
        // Linked, to a cloud that cannot be reached: nothing listens on the discard port of this
        // machine, so the picture needs no network and contacts nobody.
        s.settings->setMany({{QStringLiteral("storeName"), QStringLiteral("سوبر ماركت النور")},
                             {QStringLiteral("lang"), lang},
                             {QStringLiteral("cloudShop"), QStringLiteral("S")},
                             {QStringLiteral("cloudEmail"), QStringLiteral("d1@devices.invalid")},
                             {QStringLiteral("cloudPass"), QStringLiteral("not-a-real-password")},
                             {QStringLiteral("cloudDev"), QStringLiteral("D1")},
                             {QStringLiteral("fbDbUrl"), QStringLiteral("https://127.0.0.1:9")}});
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::TovraTheme::build(QStringLiteral("green"), false));
        ui::FixedSession cashier(data::AppUser{.id = "u1", .name = "Sara", .role = "owner"});

        ConnectedSync connected;
        ui::ShopContext linked = ui::shopContextOf(s, cashier);
        ui::ShopContext up{linked.settings, linked.auth, linked.session, linked.engine, connected,
                           linked.actions, linked.print, linked.catalog, linked.checkout, linked.reports};
        shootHeader(up, dir, QStringLiteral("60-sync-header-connected"));

        cloud::FbTransport nowhere = cloud::FbTransport::builtIn();
        nowhere.identityHost = nowhere.tokenHost = QStringLiteral("127.0.0.1:9");
        services::CloudSyncService sync(*s.db, *s.settings, *s.engine, *s.catalog, *s.reports, *s.auth, nowhere);
        sync.start();
        QCoro::waitFor(sync.push(true, false));  // refused at once: the offline status
        ui::ShopContext offline{linked.settings, linked.auth, linked.session, linked.engine, sync,
                                linked.actions, linked.print, linked.catalog, linked.checkout, linked.reports};
        shootHeader(offline, dir, QStringLiteral("61-sync-header-offline"));
        sync.stop();
    }
}

}  // namespace

TOVRA_SHOT_SET("60-sync", shootSync);
