/*
 * Starts the shop face and owns everything it builds in one ShopFront. When Services::init throws,
 * the headline is chosen from the error's I/O kind, and the message puts the error in words above
 * its text. Both are shown on a FatalScreen. On success the front takes the services, sets the
 * languages, gives the sync its quit callback and starts it. It then builds the session, the
 * manager face, the AppFace, the ShopContext with its actions, a ShiftState backed by the posting
 * engine, and the root window. The shift state reads the engine again on each engine change.
 */
#include "ui/start/start.h"
#include "ui/settings/link_tab.h"

#include "core/i18n.h"
#include "data/db.h"
#include "mireld/errors.h"
#include "platform/file_system.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/errors/error_words.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/sync_service.h"
#include "ui/calculator/calc_controller.h"
#include "ui/guarded.h"
#include "ui/invoices/smart_return.h"
#include "ui/login/auth_session.h"
#include "ui/login/session.h"
#include "ui/settings/user_editor.h"
#include "ui/shell/app_face.h"
#include "ui/shell/shop_context.h"
#include "ui/shell/shop_screens.h"
#include "ui/shell/tovra_app.h"
#include "ui/shift/shift_state.h"
#include "ui/start/fatal_screen.h"
#include "ui_kit/manager_face.h"

#include <QApplication>
#include <QDebug>
#include <exception>

namespace ui {

ShopFront::ShopFront() = default;
ShopFront::~ShopFront() = default;
ShopFront::ShopFront(ShopFront&&) noexcept = default;
// The window goes first: its screens hold the session, the shop's context and the shift; the
// services go last, as everything before them uses them.
ShopFront& ShopFront::operator=(ShopFront&& other) noexcept {
    // The incoming window is moved in only after every part it refers to has been replaced.
    window.reset();
    session = std::move(other.session);
    manager = std::move(other.manager);
    face = std::move(other.face);
    shop = std::move(other.shop);
    shift = std::move(other.shift);
    services = std::move(other.services);
    window = std::move(other.window);
    started = other.started;
    error = std::move(other.error);
    title = std::move(other.title);
    return *this;
}

// The kind comes from a database exception's ioKind, else an IoError's kind; any other error keeps
// None. For example, an IoError whose kind is DiskFull gives the full-disk headline.
QString startFailureTitle(const std::exception& error) {
    platform::IoErrorKind kind = platform::IoErrorKind::None;
    if (const auto* database = dynamic_cast<const mireld::DatabaseException*>(&error))
        kind = database->ioKind();
    else if (const auto* io = dynamic_cast<const platform::IoError*>(&error))
        kind = io->kind();
    if (kind == platform::IoErrorKind::FileInUse)
        return i18n::tr(QStringLiteral("المحل مفتوح بالفعل في شباك تاني"));
    if (kind == platform::IoErrorKind::DiskFull)
        return i18n::tr(QStringLiteral("الديسك مليان: فضّي مكان وافتح البرنامج تاني"));
    // An empty headline makes FatalScreen show its general one.
    return {};
}

QString startFailureMessage(const std::exception& error) {
    // The first part comes from services::errorSentence, then a blank line, then the exception's
    // what() text.
    return services::errorSentence(error) + QStringLiteral("\n\n") + QString::fromUtf8(error.what());
}

// The actions of screens that stand in this build.
static ShopActions shopActions(print::PrintService& printing) {
    // Only the drawer kick and the calculator toggle are set here. kickDrawer keeps a reference to
    // the print service, which lives in the front's services.
    ShopActions a;
    a.kickDrawer = [&printing] { return printing.kickDrawer(); };
    a.toggleCalculator = [](QWidget*) { calc().toggle(); };
    return a;
}

ShopFront startShop(const services::StartOptions& options, const ManagerFaceMaker& makeManager) {
    ShopFront shop;
    std::unique_ptr<services::Services> built;
    try {
        built = services::Services::init(options);
    } catch (const std::exception& e) {
        // The shop's own language where its folder tells it unopened (another window holds it).
        if (const std::optional<QString> lang = services::languageUnopened(options)) i18n::setAppLang(*lang);
        // This comes after the language is set, so the tr in the headline speaks the shop's
        // language.
        shop.title = startFailureTitle(e);
        shop.error = startFailureMessage(e);
    } catch (...) {
        // A throw that is not a std::exception leaves the headline empty and the language
        // untouched.
        shop.error = QStringLiteral("unknown error");
    }
    if (!built) {
        qCritical().noquote() << "Start-up failed:" << shop.error;
        shop.window = std::make_unique<FatalScreen>(shop.error, shop.title);
        shop.window->resize(900, 640);
        shop.window->show();
        return shop;
    }
    shop.services = std::move(built);
    services::Services& s = *shop.services;
    i18n::setAppLang(s.settings->get(services::setting::kLang));
    i18n::setReceiptLang(s.settings->get(services::setting::kReceiptLang));
    // A quit ordered from the phone ends the event loop, as closing the window does: the program
    // then closes the window and the services in order, so the day's backup is finished and
    // recorded and nothing half-written is left behind.
    s.sync->onQuit = [] { QCoreApplication::exit(0); };
    s.sync->start();
    shop.session = std::make_unique<AuthSession>(*s.auth, *s.db);
    if (makeManager) shop.manager = makeManager();
    if (!shop.manager) shop.manager = std::make_unique<InactiveManagerFace>();
    shop.face = std::make_unique<AppFace>(*shop.manager);
    shop.face->boot();
    // The actions added next keep a raw pointer to this context. That pointer stays valid while
    // the front owns it.
    shop.shop = std::make_unique<ShopContext>(shopContextOf(s, *shop.session, shopActions(*s.print)));
    shop.shop->actions.newUserEditor = [context = shop.shop.get()](QWidget* w, data::AppUser approver) {
        return showUserEditor(w, *context, std::nullopt, {.approved = true, .by = std::move(approver)});
    };
    shop.shop->actions.showLinkDialog = [context = shop.shop.get()](QWidget* w) { showLinkDialog(w, *context); };
    // The shift book's functions keep these references. They live in shop.services, which is
    // destroyed after shift.
    services::Engine& engine = *s.engine;
    services::AppSettings& settings = *s.settings;
    services::Auth& auth = *s.auth;
    // The open shift is looked up by this device's id. A new shift is opened under auth.actor() at
    // the moment of opening, not at start-up.
    shop.shift = std::make_unique<ShiftState>(ShiftBook{
        [&engine, &settings] { return engine.openShiftOf(settings.deviceId()); },
        [&engine, &auth](qint64 cash) { return engine.openShift(auth.actor(), cash); }});
    // A shift closed by another path is dropped at once, so nothing posts into it.
    QObject::connect(s.engine.get(), &services::Engine::changed, shop.shift.get(),
                     &ShiftState::refreshQuietly);
    // This keeps raw pointers to the context and the shift. Both belong to the front and are
    // destroyed after the window that calls this.
    shop.shop->actions.startSmartReturn = [context = shop.shop.get(), shift = shop.shift.get()](QWidget* w) {
        runGuarded(startSmartReturn(w, *context, *shift));
    };
    // The last part reports the checkout's unpaid state through the checkout owned by the
    // services.
    shop.window = std::make_unique<TovraApp>(
        AppParts{*s.settings, *shop.session, *s.sync, *shop.face, shopScreens(*shop.shop, *shop.shift),
                 [checkout = s.checkout.get()] { return checkout->unpaid(); }});
    shop.window->show();
    shop.started = true;
    return shop;
}

}  // namespace ui
