// The owner's phone at work (412 x 892, Arabic and English): the dashboard with no computer,
// with two branches and three computers raising alerts, and with one branch chosen; the
// devices page grouped and empty; the device screen with an open shift and a command log,
// locked, and no longer linked; the close-shift sheet and its force confirmation; the edit
// dialog; the diagnostics page before and after a test; the scan page without a camera and
// with its aiming frame over a picture. Over the loopback cloud of the tests.
#include "../shot_windows.h"
#include "manager_demo.h"
#include "shot_registry.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "manager/views/devices/device_screen.h"
#include "manager/views/devices/devices_page.h"
#include "manager/views/devices/diagnostics_page.h"
#include "manager/views/frame/dashboard_page.h"
#include "manager/views/frame/frame.h"
#include "manager/views/kit/scan_page.h"
#include "platform/barcode_scanner.h"
#include "services/print/barcodes.h"
#include "services/sync/rest/firebase_rest.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QCoro/QCoroTimer>
#include <chrono>

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;

// Wraps QString::fromUtf8 for the UTF-8 literals, including the Arabic names and the keys passed
// to M.
QString S(const char* s) { return QString::fromUtf8(s); }

using shots::waitTop;
// Lets call sites hand shots::run a temporary task, and moves it in.
void runTask(QCoro::Task<>&& task) { shots::run(std::move(task)); }

// Runs three rounds of event processing, each followed by a flush of deferred deletes. This way
// widgets that called deleteLater are really gone, and work that posts further work gets a chance
// to finish before a save.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Builds a ValueMap from const char* keys, turning each key into a QString with S.
ValueMap M(std::initializer_list<std::pair<const char*, Value>> kv) {
    ValueMap m;
    for (const auto& [k, v] : kv) m.insert(S(k), v);
    return m;
}

// Turns (name, q, r) rows into a list of maps for a top-sellers list, translating each name
// through i18n::tr.
Value top(std::initializer_list<std::tuple<const char*, int, int>> rows) {
    ValueList l;
    for (const auto& [n, q, r] : rows) l.append(Value(M({{"n", Value(i18n::tr(S(n)))}, {"q", Value(q)}, {"r", Value(r)}})));
    return Value(l);
}

// The three computers' live documents of a busy morning.
ValueMap liveOf(qint64 now, const QString& today) {
    // All times count back from now: D1 was last seen 20 s ago, D2 60 s ago and D3 7 minutes ago,
    // and the shifts opened 3 h and 2 h before now. D1's figures agree with each other: its shift
    // cash 562500 plus card 282500 equals its total 845000, net 833000 is 845000 minus 12000, and
    // the day's cash, card and wallet 562500 + 262500 + 8000 also make 833000. D2 alone has lk set
    // and no shift, and D3 alone has an older version string and pend and exp counts.
    return M({
        {"D1", Value(M({{"t", Value(now - 20000)}, {"v", Value(S("2.1.0"))}, {"u", Value(S("منى"))}, {"low", Value(4)},
                        {"sh", Value(M({{"c", Value(S("منى"))}, {"o", Value(now - 3 * 3600000)}, {"s", Value(845000)},
                                        {"n", Value(41)}, {"r", Value(12000)}, {"oc", Value(50000)}, {"ec", Value(612500)},
                                        {"bm", Value(M({{"cash", Value(562500)}, {"card", Value(282500)}}))}}))},
                        {"td", Value(M({{"d", Value(today)}, {"n", Value(41)}, {"s", Value(845000)}, {"r", Value(12000)},
                                        {"net", Value(833000)}, {"gp", Value(141600)}, {"x", Value(15000)},
                                        {"bh", Value(M({{"h8", Value(120000)}, {"h9", Value(310000)}, {"h10", Value(403000)}}))},
                                        {"bm", Value(M({{"cash", Value(562500)}, {"card", Value(262500)}, {"wallet", Value(8000)}}))},
                                        {"top", top({{"سكر ١ كيلو", 24000, 96000}, {"زيت عافية ٨٠٠ مل", 10000, 78000},
                                                     {"شاي العروسة ٢٥٠ جم", 12000, 66000}, {"أرز ١ كيلو", 15000, 52500}})}}))}})) },
        {"D2", Value(M({{"t", Value(now - 60000)}, {"v", Value(S("2.1.0"))}, {"lk", Value(true)},
                        {"td", Value(M({{"d", Value(today)}, {"n", Value(9)}, {"s", Value(152000)}, {"net", Value(152000)},
                                        {"gp", Value(22000)}, {"v", Value(3)},
                                        {"bh", Value(M({{"h9", Value(52000)}, {"h10", Value(100000)}}))},
                                        {"bm", Value(M({{"cash", Value(152000)}}))},
                                        {"top", top({{"سكر ١ كيلو", 6000, 24000}, {"مياه ١.٥ لتر", 24000, 19200},
                                                     {"بسكويت", 10000, 10000}, {"لبن ١ لتر", 8000, 28000}})}}))}}))},
        {"D3", Value(M({{"t", Value(now - 7 * 60000)}, {"v", Value(S("2.0.0"))}, {"pend", Value(23)}, {"exp", Value(2)},
                        {"sh", Value(M({{"c", Value(S("كريم"))}, {"o", Value(now - 2 * 3600000)}, {"ec", Value(90000)}}))},
                        {"td", Value(M({{"d", Value(today)}, {"n", Value(5)}, {"s", Value(64000)}, {"net", Value(64000)},
                                        {"gp", Value(9000)}, {"bh", Value(M({{"h10", Value(64000)}}))},
                                        {"bm", Value(M({{"cash", Value(64000)}}))}}))}}))},
    });
}

// D1 and D2 share one branch and D3 has the other, giving two branches and three computers. D3's
// branch is the one later passed to setBranch.
ValueMap devicesOf() {
    return M({{"D1", Value(M({{"name", Value(i18n::tr(S("كاشير ١")))}, {"branch", Value(S("المعادي"))}}))},
              {"D2", Value(M({{"name", Value(i18n::tr(S("كاشير ٢")))}, {"branch", Value(S("المعادي"))}}))},
              {"D3", Value(M({{"name", Value(i18n::tr(S("كاشير ٣")))}, {"branch", Value(S("مدينة نصر"))}}))}});
}

// Paints a 720 x 1280 frame: a dark vertical gradient with a light rectangle from x 160 to 560 and
// y 470 to 800. Each set EAN-13 module is drawn as a bar 3 px wide and 200 px tall at x = 217 +
// 3i, so module 0 sits at 217 and module 10 at 247, inside the rectangle.
QImage shelfPicture() {
    QImage img(720, 1280, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, 1280);
    g.setColorAt(0, QColor(0x5B, 0x4A, 0x3A));
    g.setColorAt(1, QColor(0x2A, 0x22, 0x1B));
    p.fillRect(img.rect(), g);
    p.fillRect(QRect(160, 470, 400, 330), QColor(0xF4, 0xF1, 0xEA));
    const std::vector<bool> bars = print::barcodes::ean13Modules(S("6221031490101"));
    for (size_t i = 0; i < bars.size(); ++i)
        if (bars[i]) p.fillRect(QRect(197 + int(i) * 3 + 20, 520, 3, 200), QColor(0x20, 0x20, 0x20));
    return img;
}

// For the length of this function, the scoped source makes the scanner factory return a
// ScriptedScanner. The factory also records that scanner in a QPointer, so the code here can drive
// it and sees null if it has been deleted.
void shootScan(const QString& dir, QWidget* context) {
    QPointer<platform::ScriptedScanner> scripted;
    platform::FunctionScannerSource source([&scripted] {
        auto s = std::make_unique<platform::ScriptedScanner>();
        scripted = s.get();
        return s;
    });
    platform::ScopedScannerSource scoped(source);
    manager::views::scanBarcode(context);
    QWidget* page = waitTop("scanPage");
    if (page && scripted) {
        // A picture without a read: the aiming frame over it.
        emit scripted->frameReady(shelfPicture());
        shots::save(page, dir, S("manager-scan-aiming"));
        scripted->fail();
        shots::save(page, dir, S("manager-scan-no-camera"));
    }
    // This runs even when the page or the scanner never appeared.
    shots::closeDialogs();
}

// Runs once per language, with a new demo cloud for each pass. The seeded shop has only a name,
// with no devices and no live documents, so the first pictures are the empty states.
void shootDashboard(const QString& dir) {
    for (const QString& lang : {S("ar"), S("en")}) {
        i18n::setAppLang(lang);
        qApp->setLayoutDirection(i18n::appDirection());
        ui::TovraTheme::apply(*qApp, ui::MTheme::build(false));

        shots::ManagerDemo demo(Value(M({{"shops", Value(M({{"S", Value(M({{"meta", Value(M({{"name", Value(S("سوبر ماركت النور"))}}))}}))}}))}})));
        cloudtest::CloudServer& server = demo.server;
        manager::MgrData& mgr = *demo.mgr;
        manager::views::ManagerRoot root(mgr, [] {});
        root.resize(412, 892);
        root.show();
        demo.signIn();
        (void)QTest::qWaitFor([&] { return root.findChild<manager::views::DashboardTab*>() != nullptr; }, 8000);
        auto* dash = root.findChild<manager::views::DashboardTab*>();
        // If the dashboard does not appear within 8 s, the rest of this language is skipped.
        if (!dash) continue;
        settle();
        shots::save(&root, dir, S("manager-dashboard-empty"));
        {
            // The page lives in its own block, so it is destroyed before devices are added and a
            // fresh page is built for the populated picture.
            manager::views::DevicesPage page(mgr, &root);
            page.show();
            settle();
            shots::save(&page, dir, S("manager-devices-empty"));
        }

        // Three computers come online.
        const qint64 now = mgr.serverNow();
        const QString today = core::dayKey(mgr.localNow());
        // The device list is written and the mirror reloaded before the live documents go in. The
        // wait then needs all three devices and a last-seen time above zero for D3, which shows
        // that the live data has been read.
        runTask(mgr.client()->put(S("shops/S/devices"), Value(devicesOf())));
        runTask(mgr.mirror().reload());
        runTask(mgr.client()->put(S("shops/S/live"), Value(liveOf(now, today))));
        (void)QTest::qWaitFor([&] { return mgr.mirror().devices().size() == 3 && mgr.mirror().device(S("D3"))->lastSeen() > 0; }, 8000);
        settle();
        shots::save(&root, dir, S("manager-dashboard"));
        // The dashboard is saved at half scroll and at full scroll, but only if the named scroll
        // area exists.
        if (auto* list = dash->findChild<QScrollArea*>(S("dashboardList"))) {
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
            shots::save(&root, dir, S("manager-dashboard-middle"));
            list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
            shots::save(&root, dir, S("manager-dashboard-lower"));
        }
        // The branch filter is cleared again afterward, so the pages that follow see every device.
        dash->setBranch(S("مدينة نصر"));
        settle();
        shots::save(&root, dir, S("manager-dashboard-branch"));
        dash->setBranch(std::nullopt);

        {
            manager::views::DevicesPage page(mgr, &root);
            page.show();
            settle();
            shots::save(&page, dir, S("manager-devices"));
        }
        {
            // The timer answers whatever command sits first in D1's queue with ok true and the
            // translated message. It does this through a coroutine lambda that is called right
            // away and not kept. Ping and then sync are each waited for by the log growing to 1
            // and then 2 entries, and any dialog a command opened is closed in between.
            manager::views::DeviceScreen screen(mgr, &root, S("D1"));
            screen.show();
            QTimer poller;
            QObject::connect(&poller, &QTimer::timeout, [&] {
                Value cmds = server.valueAt(S("shops/S/ctl/D1/cmds"));
                if (!cmds.isMap() || cmds.asMap().isEmpty() || !mgr.client()) return;
                const QString id = cmds.asMap().keys().first();
                [](cloud::FirebaseRest* c, QString cmd, QString msg) -> QCoro::Task<> {
                    const Value send = co_await c->get(S("shops/S/ctl/D1/cmds/") + cmd + S("/send"));
                    const Value answer(M({{"ok", Value(true)}, {"msg", Value(msg)}, {"dev", Value("D1")}, {"send", send}}));
                    co_await c->put(S("shops/S/out/") + cmd, answer);
                    co_await c->remove(S("shops/S/ctl/D1/cmds/") + cmd);
                }(mgr.client(), id, i18n::tr(S("الجهاز شغال ✓")));
            });
            poller.start(10);
            screen.ping();
            (void)QTest::qWaitFor([&] { return screen.log().size() == 1; }, 8000);
            shots::closeDialogs();
            screen.sync();
            (void)QTest::qWaitFor([&] { return screen.log().size() == 2; }, 8000);
            shots::closeDialogs();
            poller.stop();
            settle();
            // Both device pictures depend on a scroll area being present. The second picture is
            // taken after scrolling to the bottom, where the command log sits.
            if (auto* scroll = screen.findChild<QScrollArea*>()) {
                shots::save(&screen, dir, S("manager-device-screen"));
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                shots::save(&screen, dir, S("manager-device-log"));
            }
            screen.closeShift();
            shots::save(waitTop("closeShiftSheet"), dir, S("manager-close-shift-sheet"));
            // The force button is looked up in the visible sheet and clicked to reach the
            // confirmation dialog. If the sheet or the button is missing, no click happens.
            if (QWidget* sheet = shots::visibleTop(S("closeShiftSheet")))
                if (auto* force = sheet->findChild<QPushButton*>(S("closeForce"))) force->click();
            shots::save(waitTop("confirmDialog"), dir, S("manager-close-shift-force"));
            shots::closeDialogs();
            settle();
            screen.edit();
            shots::save(waitTop("editDeviceDialog"), dir, S("manager-edit-device"));
            shots::closeDialogs();
            settle();
        }
        {
            // D2 is the device whose live document carries lk set.
            manager::views::DeviceScreen screen(mgr, &root, S("D2"));
            screen.show();
            settle();
            shots::save(&screen, dir, S("manager-device-locked"));
        }
        {
            // D9 is not among the seeded devices.
            manager::views::DeviceScreen screen(mgr, &root, S("D9"));
            screen.show();
            settle();
            shots::save(&screen, dir, S("manager-device-unlinked"));
        }
        {
            manager::views::DiagnosticsPage page(mgr, &root);
            page.show();
            settle();
            shots::save(&page, dir, S("manager-diagnostics"));
            QTimer poller;
            // On each tick, every device with a pending command gets one answer for its first
            // command. The answer's ok is true for every device except D3, and the wait allows up
            // to 20 s for the page to stop being busy.
            QObject::connect(&poller, &QTimer::timeout, [&] {
                // D3 is the one that does not answer (the shots' clock stands still, so no
                // time-out comes: its refusal stands in for one).
                for (const char* dev : {"D1", "D2", "D3"}) {
                    Value cmds = server.valueAt(S("shops/S/ctl/") + S(dev) + S("/cmds"));
                    if (!cmds.isMap() || cmds.asMap().isEmpty() || !mgr.client()) continue;
                    const QString id = cmds.asMap().keys().first();
                    [](cloud::FirebaseRest* c, QString d, QString cmd) -> QCoro::Task<> {
                        const Value send = co_await c->get(S("shops/S/ctl/") + d + S("/cmds/") + cmd + S("/send"));
                        const Value answer(
                            M({{"ok", Value(d != S("D3"))}, {"msg", Value(S("pong"))}, {"dev", Value(d)}, {"send", send}}));
                        co_await c->put(S("shops/S/out/") + cmd, answer);
                        co_await c->remove(S("shops/S/ctl/") + d + S("/cmds/") + cmd);
                    }(mgr.client(), S(dev), id);
                }
            });
            poller.start(10);
            page.testAll();
            (void)QTest::qWaitFor([&] { return !page.busy(); }, 20000);
            poller.stop();
            settle();
            shots::save(&page, dir, S("manager-diagnostics-tested"));
        }
        // The scan pages are opened over the root. Signing out after them ends this language's
        // session.
        shootScan(dir, &root);
        runTask(mgr.logout());
        settle();
    }
}

}  // namespace

TOVRA_SHOT_SET("71-manager-dashboard", shootDashboard);
