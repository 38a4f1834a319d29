#pragma once
// What the shop face's screens after the gate reach: the settings, the users, the signed-in
// session, the posting engine, the cloud sync, printing, the catalogue, the checkout and the
// reports, and the few actions of other screens that they only start (the calculator, the
// cloud-link dialog, the user editor, the quick return).
// An action left empty is not in this build: its caller says so with a toast, or does nothing
// where the action would only show something.
#include "data/app_user.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace data {
class Db;
}
namespace print {
class PrintService;
}
namespace services {
struct Services;
class AppSettings;
class Auth;
class Catalog;
class Checkout;
class Engine;
class Reports;
class SyncService;
}  // namespace services

namespace ui {

class Session;

struct ShopActions {
    // Shows or hides the floating calculator over the window.
    std::function<void(QWidget* window)> toggleCalculator;
    // The dialog that links this computer with the manager's phone.
    std::function<void(QWidget* context)> showLinkDialog;
    // The user editor for a new user, approved by approver; answers whether a user was saved.
    std::function<QCoro::Task<bool>(QWidget* context, data::AppUser approver)> newUserEditor;
    // The quick return.
    std::function<void(QWidget* context)> startSmartReturn;
    // Sends the cash drawer's pulse through the receipt printer: nothing, or why it failed.
    std::function<std::optional<QString>()> kickDrawer;
};

struct ShopContext {
    services::AppSettings& settings;
    services::Auth& auth;
    Session& session;
    services::Engine& engine;
    services::SyncService& sync;
    ShopActions actions{};
    // Printing; null where nothing prints (a test of a screen that prints nothing).
    print::PrintService* print = nullptr;
    // The catalogue, the sale before it is posted and the reports; null in a shell shown
    // without them (a test of the shell alone), where the selling page says it is not there.
    services::Catalog* catalog = nullptr;
    services::Checkout* checkout = nullptr;
    services::Reports* reports = nullptr;
    // The data folder's databases, for the backup settings; null where nothing is backed up.
    data::Db* db = nullptr;
};

// The context over every service of a composition, for session; the composition and the
// session outlive it.
ShopContext shopContextOf(services::Services& services, Session& session, ShopActions actions = {});

}  // namespace ui
