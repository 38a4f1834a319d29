/*
 * Builds the services and either shows the fatal screen or starts the shop window. When
 * Services::init throws, the front gets only the error text (the message, then the exception's
 * type name) and a FatalScreen, and started stays false. On success the services go to the global
 * holder through assignServices, then the languages and the sync are set up. After that come the
 * session, the inactive manager face, the AppFace built on it, and the root TovraApp with
 * placeholder gate screens.
 */
#include "ui/start.h"

#include "core/i18n.h"
#include "data/db.h"
#include "services/app_settings.h"
#include "services/sync/sync_service.h"
#include "ui/app_face.h"
#include "ui/auth_session.h"
#include "ui/fatal_screen.h"
#include "ui/manager_face.h"
#include "ui/session.h"
#include "ui/tovra_app.h"

#include <QApplication>
#include <QDebug>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace ui {

ShopFront::ShopFront() = default;
ShopFront::~ShopFront() = default;
ShopFront::ShopFront(ShopFront&&) noexcept = default;
ShopFront& ShopFront::operator=(ShopFront&&) noexcept = default;

ShopFront startShop(const services::StartOptions& options) {
    ShopFront shop;
    std::unique_ptr<services::Services> built;
    try {
        built = services::Services::init(options);
    } catch (const std::exception& e) {
        // C++ keeps no stack trace: the error's kind stands in its place.
        shop.error =
            QString::fromUtf8(e.what()) + QStringLiteral("\n\n") + QString::fromLatin1(typeid(e).name());
    } catch (...) {
        // A throw that is not a std::exception leaves only this generic text.
        shop.error = QStringLiteral("unknown error");
    }
    // Both catch paths leave built null, so either one lands here.
    if (!built) {
        qCritical().noquote() << "Start-up failed:" << shop.error;
        shop.window = std::make_unique<FatalScreen>(shop.error);
        shop.window->resize(900, 640);
        shop.window->show();
        return shop;
    }
    services::assignServices(std::move(built));
    services::Services& s = services::S();
    i18n::setAppLang(s.settings->str(u"lang"));
    i18n::setReceiptLang(s.settings->str(u"receiptLang"));
    s.sync->onQuit = [] { std::exit(0); };
    s.sync->start();
    shop.session = std::make_unique<AuthSession>(*s.auth, *s.db);
    shop.manager = std::make_unique<InactiveManagerFace>();
    // AppFace is given the manager by reference, so the front must keep the manager alive at least
    // as long as the face.
    shop.face = std::make_unique<AppFace>(*shop.manager);
    shop.face->boot();
    shop.window = std::make_unique<TovraApp>(AppParts{*s.settings, *shop.session, *s.sync, *shop.face,
                                                      GateScreens::placeholders(*s.settings, *shop.session)});
    shop.window->show();
    // Only a full start sets started. The failure path returns with it false.
    shop.started = true;
    return shop;
}

}  // namespace ui
