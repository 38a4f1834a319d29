// The phone's program: the same composition as the shop's, opened on the manager face in a
// phone-sized window, on a data folder of its own ("--data DIR", else the application data
// folder of "Tovra Manager"). The owner's password goes to the desktop's protected store.
#include "manager/logic/hub/hub.h"
#include "manager/logic/notify/sale_notifications.h"
#include "manager/views/frame/face.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/notifier.h"
#include "services/sync/rest/retired_clients.h"
#include "ui/shell/app_face.h"
#include "ui/start/start.h"
#include "ui/start/tovra_application.h"
#include "ui_kit/theme.h"

#include <QCommandLineParser>
#include <QDir>
#include <QStandardPaths>
#include <QWidget>

int main(int argc, char** argv) {
    ui::TovraApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tovra Manager"));
    QCommandLineParser args;
    args.addHelpOption();
    const QCommandLineOption dataOption(QStringLiteral("data"), QStringLiteral("The phone's data folder."),
                                        QStringLiteral("DIR"));
    args.addOption(dataOption);
    args.process(app);
    QString folder = args.value(dataOption);
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(folder);
    ui::loadAppFonts();

    std::unique_ptr<platform::CredentialStore> credentials = platform::makeProtectedCredentialStore();
    manager::MgrEnv env;
    env.folder = folder;
    env.credentials = credentials.get();
    // The sale notifications run beside the face, with their own start data in the folder.
    std::unique_ptr<platform::Notifier> notifier =
        platform::makeSystemNotifier(QDir(folder).filePath(QStringLiteral("sounds")));
    manager::NotifyEnv notifyEnv;
    notifyEnv.credentials = credentials.get();
    notifyEnv.folder = folder;
    notifyEnv.notifier = notifier.get();
    manager::MgrNotify::install(std::move(notifyEnv));
    manager::MgrData mgr(std::move(env));
    mgr.loadLocal();
    // This program is the phone: its face stays open (a revocation ends that and saves it).
    if (!mgr.unlocked()) mgr.setUnlocked(true, mgr.phoneId());

    services::StartOptions options;
    options.dataDir = QDir(folder).filePath(QStringLiteral("shop"));
    ui::ShopFront shop = ui::startShop(options, [&mgr] { return std::make_unique<manager::views::MgrFace>(mgr); });
    if (shop.started) shop.face->setManagerFace(true);
    if (shop.window) shop.window->resize(412, 892);
    const int code = app.exec();
    // The screens go before the hub they show.
    shop = ui::ShopFront();
    manager::MgrNotify::uninstall();
    // Cloud calls let go at the close end before the process does.
    cloud::letClientsEnd(3000);
    return code;
}
