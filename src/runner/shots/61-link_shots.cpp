// The link panel with the owner's phone, in the settings' link tab and in the header's dialog,
// in Arabic and English: not linked; an offer waiting with its QR code; the offer expired; the
// offer confirmed; linked with its rows and the manager phones; the advanced cloud settings.
// The computer pairs for real with the tests' loopback cloud on this machine, where a client
// signed in as the owner confirms the offer as the phone does; nothing reaches another network.
#include "../shot_windows.h"
#include "back_office_demo.h"
#include "cloud_server.h"
#include "platform/clock.h"
#include "services/people/auth.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/cloud_sync_service.h"
#include "services/sync/rest/firebase_rest.h"
#include "shot_registry.h"
#include "ui/login/auth_session.h"
#include "ui/settings/link_tab.h"
#include "ui/settings/settings_screen.h"
#include "ui/shell/shop_context.h"

#include <QPushButton>
#include <QTest>

namespace {

using mireld::Value;
using mireld::ValueMap;

// Runs a cloud call to its end on the event loop; a failure is said on the console.
void run(QCoro::Task<>&& task) {
    bool done = false;
    [](QCoro::Task<> t, bool& flag) -> QCoro::Task<> {
        try {
            co_await t;
        } catch (const std::exception& e) {
            qWarning() << "link pictures: a cloud call failed:" << e.what();
        }
        flag = true;
    }(std::move(task), done);
    (void)QTest::qWaitFor([&] { return done; }, 8000);
}

bool offerIs(const services::CloudSyncService& cloud, const char* state) {
    return cloud.pairing() && cloud.pairing()->state == QLatin1String(state);
}

// The owner's phone confirming the offer in its order: member record, device record (with the
// manager phones registered on this computer), then the confirmation.
void confirmAsThePhone(const cloudtest::CloudServer& server, const cloud::FbTransport& transport,
                       const shots::BackOfficeDemo& demo, const QString& code) {
    cloud::FirebaseRest phone(cloud::FbConfig(server.apiKey(), server.dbUrl()), QStringLiteral("owner@shop.test"),
                              QStringLiteral("owner-pass"), transport);
    run(phone.signIn());
    const ValueMap offer = server.valueAt(QStringLiteral("pair/") + code).asMap();
    const QString uid = offer.value(u"uid").asText();
    const QString dev = offer.value(u"dev").asText();
    const QString branch = demo.text(u"وسط البلد", "Downtown");
    run(phone.put(QStringLiteral("members/S/") + uid,
                  Value(ValueMap{{"role", "device"}, {"dev", dev}, {"branch", branch}})));
    const ValueMap phones{{"ph1", Value(ValueMap{{"name", demo.text(u"موبايل أحمد", "Ahmed's phone")}})},
                          {"ph2", Value(ValueMap{{"name", QStringLiteral("Galaxy A54")}})}};
    run(phone.put(QStringLiteral("shops/S/devices/") + dev,
                  Value(ValueMap{{"name", demo.text(u"كاشير ١", "Cashier 1")}, {"branch", branch}, {"uid", uid},
                                 {"phones", Value(phones)}})));
    run(phone.patch(QStringLiteral("pair/") + code,
                    ValueMap{{"shop", "S"},
                             {"owner", "owner@shop.test"},
                             {"branch", branch},
                             {"name", demo.text(u"كاشير ١", "Cashier 1")},
                             {"shopName", demo.text(u"سوبر ماركت النور", "Al Nour Supermarket")}}));
}

// The dialog over screen, sized to show the whole panel.
QWidget* openDialog(ui::SettingsScreen& screen, ui::ShopContext& shop) {
    ui::showLinkDialog(&screen, shop);
    QApplication::processEvents();
    QWidget* d = shots::visibleTop(QStringLiteral("linkDialog"));
    if (d) d->resize(d->sizeHint().width(), 900);
    return d;
}

bool shows(QWidget* w, const char* name) {
    return w && w->findChild<QWidget*>(QString::fromLatin1(name)) != nullptr;
}

void shootLink(const QString& dir) {
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        shots::BackOfficeDemo demo(lang);
        services::Services& s = *demo.services;
        services::Auth& auth = *s.auth;
        const data::AppUser owner =
            auth.saveUser(auth.newUser(QStringLiteral("Ahmed"), QStringLiteral("owner")), QStringLiteral("1234"), {});
        auth.login(owner.id, QStringLiteral("1234"));
        ui::AuthSession session(auth, *s.db);

        // A clock of its own, so the offer can be made to outlive its ten minutes.
        platform::FixedClock clock(platform::Clock::instance().nowMs());
        platform::ScopedClock clockScope(clock);
        cloudtest::CloudServer server;
        server.addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("owner-pass"), QStringLiteral("S"));
        cloud::FbTimings timings;
        timings.secondMs = 100;  // the offer is polled every 300 ms
        timings.syncStartMs = 100;
        const cloud::FbTransport transport = server.transport(timings);
        services::CloudSyncService cloud(*s.db, *s.settings, *s.engine, *s.catalog, *s.reports, auth, transport);
        ui::ShopContext base = ui::shopContextOf(s, session);
        ui::ShopContext shop{*s.settings, auth, session, *s.engine, cloud, {}, base.print, base.catalog,
                             base.checkout, base.reports, base.db};
        shop.actions.showLinkDialog = [&shop](QWidget* w) { ui::showLinkDialog(w, shop); };
        s.settings->setMany({{QStringLiteral("fbApiKey"), server.apiKey()},
                             {QStringLiteral("fbDbUrl"), server.dbUrl()},
                             {QStringLiteral("cloudDev"), QStringLiteral("DK3M9P2Q7X")},
                             {QStringLiteral("deviceName"), demo.text(u"كاشير ١", "Cashier 1")}});

        {
            QWidget window;
            window.resize(520, 560);
            auto* panel = new ui::LinkPanel(shop, cloud, &window);
            panel->resize(500, 540);
            window.show();
            QApplication::processEvents();
            shots::save(&window, dir, QStringLiteral("61-link-not-linked"));
        }
        {
            ui::SettingsScreen screen(shop);
            screen.resize(1100, 900);
            screen.show();
            screen.selectTab(6);
            QApplication::processEvents();
            run([](services::CloudSyncService& c, data::AppUser by) -> QCoro::Task<> { co_await c.beginPairing(by); }(cloud, owner));
            (void)QTest::qWaitFor([&] { return shows(screen.page(), "pairQr"); }, 3000);
            shots::save(&screen, dir, QStringLiteral("64-settings-link-waiting"));
            clock.advance(600001);
            (void)QTest::qWaitFor([&] { return shows(screen.page(), "pairExpired"); }, 3000);
            shots::save(&screen, dir, QStringLiteral("65-settings-link-expired"));
            clock.advance(-600001);

            QWidget* dialog = openDialog(screen, shop);
            run([](services::CloudSyncService& c, data::AppUser by) -> QCoro::Task<> { co_await c.beginPairing(by); }(cloud, owner));
            (void)QTest::qWaitFor([&] { return shows(dialog, "pairQr"); }, 3000);
            shots::save(dialog, dir, QStringLiteral("62-link-waiting"));
            if (offerIs(cloud, "waiting")) confirmAsThePhone(server, transport, demo, cloud.pairing()->code);
            (void)QTest::qWaitFor([&] { return shows(dialog, "pairConfirm"); }, 8000);
            shots::save(dialog, dir, QStringLiteral("63-link-confirm"));
            // The owner's PIN dialog stands for itself elsewhere: the owner's approval is given here.
            if (offerIs(cloud, "confirm")) (void)cloud.acceptPairing(owner);
            (void)QTest::qWaitFor(
                [&] { return shows(dialog, "pairDone") && shows(dialog, "linkPhones") && cloud.connected(); }, 8000);
            shots::save(dialog, dir, QStringLiteral("63-link-done"));
            shots::closeDialogs();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

            // A new showing: linked, with its rows and phones, and no offer.
            screen.selectTab(0);
            screen.selectTab(6);
            (void)QTest::qWaitFor([&] { return shows(screen.page(), "linkPhones"); }, 5000);
            shots::save(&screen, dir, QStringLiteral("66-settings-link"));
            dialog = openDialog(screen, shop);
            (void)QTest::qWaitFor([&] { return shows(dialog, "linkPhones"); }, 5000);
            shots::save(dialog, dir, QStringLiteral("67-link-dialog"));
            shots::closeDialogs();

            // The cloud refusing an upload at length: the status wraps inside the panel.
            server.addFault(
                {QStringLiteral("PATCH"), QStringLiteral("shops/S"), cloudtest::FaultKind::Answer, 400,
                 R"({"error":"Invalid data; couldn't parse JSON object, array, or value. The write to )"
                 R"(/shops/S/live was refused by the database because a value was not what it expected"})",
                 -1});
            run(cloud.push(true));
            // An upload already under way takes this one as its rerun.
            (void)QTest::qWaitFor([&] { return cloud.status().contains(QChar(0x00AB)); }, 5000);
            server.clearFaults();
            dialog = openDialog(screen, shop);
            shots::save(dialog, dir, QStringLiteral("67-link-dialog-refused"));
            shots::closeDialogs();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The developer's section, as a shop on the built-in project sees it.
        cloud.stop();
        s.settings->setMany({{QStringLiteral("fbApiKey"), QString()}, {QStringLiteral("fbDbUrl"), QString()}});
        {
            QWidget window;
            window.resize(520, 900);
            auto* panel = new ui::LinkPanel(shop, cloud, &window);
            panel->resize(500, 880);
            window.show();
            if (auto* toggle = panel->findChild<QPushButton*>(QStringLiteral("linkAdvanced"))) toggle->click();
            QApplication::processEvents();
            shots::save(&window, dir, QStringLiteral("68-link-advanced"));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auth.logout();
    }
}

}  // namespace

TOVRA_SHOT_SET("61-link", shootLink);
