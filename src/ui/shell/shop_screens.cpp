/*
 * Builds the gate's four screen factories for the shop face. Each lambda captures the shop context
 * by reference, and the shell's lambda also captures the shift state, so both must outlive the
 * returned GateScreens and every screen it makes.
 */
#include "ui/shell/shop_screens.h"

#include "services/errors/error_words.h"
#include "services/settings/app_settings.h"
#include "ui/login/login_screen.h"
#include "ui/setup/setup_screen.h"
#include "ui/shell/shell.h"
#include "ui/shell/shop_context.h"
#include "ui/welcome/welcome_screen.h"
#include "ui/widgets/toast.h"

#include <QDebug>
#include <QPointer>
#include <exception>

namespace ui {

GateScreens shopScreens(ShopContext& shop, ShiftState& shift) {
    GateScreens s;
    s.welcome = [&shop](QWidget* parent) -> QWidget* {
        // The gate moves on to the setup once the flag is stored.
        auto done = [&shop, where = QPointer<QWidget>(parent)] {
            try {
                shop.settings.set(services::setting::kWelcomeSeen, true);
            } catch (const std::exception& e) {
                qWarning().noquote() << "Storing welcomeSeen failed:" << QString::fromUtf8(e.what());
                // The QPointer guards the toast. If the parent widget is gone by the time the
                // slides end, the failure is only logged.
                if (where) toast(where, services::errorSentence(e), true);
            }
        };
        return new WelcomeScreen(shop.settings, done, true, parent);
    };
    s.setup = [&shop](QWidget* parent) -> QWidget* {
        return new SetupScreen(shop.settings, shop.auth, parent);
    };
    s.login = [&shop](QWidget* parent) -> QWidget* { return new LoginScreen(shop, parent); };
    s.shell = [&shop, &shift](QWidget* parent) -> QWidget* { return new Shell(shop, shift, parent); };
    return s;
}

}  // namespace ui
