// The phone's hub under a busy shop: 20 computers, each live document changing, applied the way
// the live stream hands it over, until the device list is ready and the More tab shows it (every
// round one computer's expiring batches change, so the tab's texts change each time).
// Prints the median and p99 of 500 updates (target: under 4 ms), of the tab's update alone, and
// of a full rebuild of the tab (what only a change of language does).
// Offscreen, signed in to the loopback cloud on this machine.
#include "cloud_server.h"
#include "manager/logic/hub/hub.h"
#include "manager/views/frame/more_tab.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "ui_kit/theme.h"
#include "wait_task.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using mireld::Value;
using mireld::ValueMap;

namespace {

constexpr int kDevices = 20, kRounds = 500;

QString key(int d) { return QStringLiteral("D%1").arg(d, 9, 10, QChar(u'0')); }

Value registrations() {
    ValueMap devices;
    for (int d = 0; d < kDevices; ++d)
        devices.insert(key(d), Value(ValueMap{{QStringLiteral("name"), Value(QStringLiteral("كاشير %1").arg(d + 1))},
                                              {QStringLiteral("branch"), Value(QStringLiteral("فرع %1").arg(d % 4))},
                                              {QStringLiteral("uid"), Value(QStringLiteral("U%1").arg(d))}}));
    return Value(ValueMap{{QStringLiteral("shops"),
                           Value(ValueMap{{QStringLiteral("S"), Value(ValueMap{{QStringLiteral("devices"), Value(devices)}})}})}});
}

// Round r of the live tree: every computer's heartbeat, today's totals and its open shift.
Value liveTree(int r, qint64 now) {
    ValueMap live;
    for (int d = 0; d < kDevices; ++d) {
        ValueMap today{{QStringLiteral("d"), Value(QStringLiteral("2026-03-05"))},
                       {QStringLiteral("net"), Value(qint64(100000 + r * 250 + d))},
                       {QStringLiteral("count"), Value(qint64(40 + r))}};
        ValueMap shift{{QStringLiteral("id"), Value(QStringLiteral("sh%1").arg(d))},
                       {QStringLiteral("cash"), Value(qint64(50000 + r))}};
        live.insert(key(d), Value(ValueMap{{QStringLiteral("t"), Value(now - d * 1000)},
                                           {QStringLiteral("n"), Value(QStringLiteral("كاشير %1").arg(d + 1))},
                                           {QStringLiteral("u"), Value(QStringLiteral("منى"))},
                                           {QStringLiteral("v"), Value(QStringLiteral("2.0.0"))},
                                           {QStringLiteral("exp"), Value(qint64(d % 3 + (d == 0 ? r : 0)))},
                                           {QStringLiteral("td"), Value(today)},
                                           {QStringLiteral("sh"), Value(shift)}}));
    }
    return Value(live);
}

void print(const char* what, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    std::printf("%s: median %.3f ms, p99 %.3f ms\n", what, ms[ms.size() / 2],
                ms[std::min(ms.size() - 1, size_t(ms.size() * 0.99))]);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ui::TovraTheme::apply(app, ui::MTheme::build(false));
    cloudtest::CloudServer server;
    server.addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), QStringLiteral("S"));
    server.setTree(registrations());
    QTemporaryDir folder;
    platform::MemoryCredentialStore store;
    manager::MgrEnv env;
    env.transport = server.transport(cloud::FbTimings{});
    env.folder = folder.path();
    env.credentials = &store;
    manager::MgrData mgr(std::move(env));
    cloudtest::wait(mgr.setFirebase(server.apiKey(), server.dbUrl()));
    const manager::MaybeText failed = cloudtest::wait(mgr.login(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1")));
    if (failed) {
        std::fprintf(stderr, "sign-in failed: %s\n", qPrintable(*failed));
        return 1;
    }
    manager::views::MoreTab more(mgr);
    more.resize(412, 800);
    more.show();

    std::vector<double> total, hub, tab, full;
    qint64 listed = 0;
    for (int r = 0; r < kRounds + 20; ++r) {
        const Value tree = liveTree(r, mgr.serverNow());
        QElapsedTimer t;
        t.start();
        mgr.mirror().onLive(tree);
        listed += mgr.mirror().devices().size();
        const qint64 applied = t.nsecsElapsed();
        more.refresh();
        const qint64 refreshed = t.nsecsElapsed();
        qint64 rebuilt = 0;
        if (r % 10 == 0) {
            QElapsedTimer again;
            again.start();
            more.rebuild();
            rebuilt = again.nsecsElapsed();
        }
        if (r >= 20) {  // the first rounds warm the caches
            total.push_back(double(refreshed) / 1e6);
            hub.push_back(double(applied) / 1e6);
            tab.push_back(double(refreshed - applied) / 1e6);
            if (rebuilt > 0) full.push_back(double(rebuilt) / 1e6);
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    std::printf("manager live update, %d computers (%d rounds, %lld listed):\n", kDevices, kRounds,
                static_cast<long long>(listed));
    print("  tree applied, device list ready", hub);
    print("  applied and the More tab updated (target under 4 ms)", total);
    print("  the More tab's update in place alone (target under 4 ms)", tab);
    print("  a full rebuild of the More tab (a change of language only)", full);
    return 0;
}
