// What the owner's phone spends on the dashboard and the camera:
//  - a live update of 20 shop computers (each with ten recent sales, 24 hours of sales by hour
//    and five best sellers) turned into the dashboard, laid out and painted on a 412 x 892
//    window (target under 16 ms, one frame);
//  - one 640-pixel camera frame decoded for a barcode (target under 30 ms).
// Median and 99th percentile of each, with the load average (the machine may be shared).
#include "core/dates.h"
#include "manager/logic/hub/hub.h"
#include "manager/views/frame/dashboard_page.h"
#include "manager_demo.h"
#include "platform/barcode_scanner.h"
#include "services/print/barcodes.h"
#include "services/sync/rest/firebase_rest.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using Steady = std::chrono::steady_clock;

// Returns the first line of /proc/loadavg, or "?" where that file cannot be opened.
std::string loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "?";
    return f.readLine().trimmed().toStdString();
}

// Sorts a copy and takes the median at index n/2 and the p99 at floor(0.99·n), capped at the last
// element. For 100 runs these are elements 50 and 99.
void report(const char* what, std::vector<double> ms, double target) {
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    const double p99 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    std::printf("%-44s median %7.2f ms   p99 %7.2f ms   (target %.0f ms, %zu runs)\n", what, median, p99, target, ms.size());
}

using shots::waitUntil;

// Each round raises the hourly sales, cash, invoice count and net figures by round, so every round
// changes the dashboard. The count n = 40 + round is what the wait in the loop expects.
ValueMap computer(int i, qint64 now, const QString& today, int round) {
    ValueMap bh, bm, sales;
    // Hour h holds 1000·(h+1) + round. In round 3, h0 is 1003 and h23 is 24003.
    for (int h = 0; h < 24; ++h) bh.insert(QStringLiteral("h%1").arg(h), Value(1000 * (h + 1) + round));
    bm.insert(QStringLiteral("cash"), Value(500000 + round));
    bm.insert(QStringLiteral("card"), Value(120000));
    ValueList top;
    // Five best sellers with r falling from 50,000 + i to 10,000 + i.
    for (int t = 0; t < 5; ++t)
        top.append(Value(ValueMap{{QStringLiteral("n"), Value(QStringLiteral("صنف %1").arg(t + i))},
                                  {QStringLiteral("q"), Value(1000 * (t + 1))},
                                  {QStringLiteral("r"), Value(10000 * (5 - t) + i)}}));
    // There are ten recent sales, numbered 0 to 9.
    for (int s = 0; s < 10; ++s)
        sales.insert(QStringLiteral("s%1").arg(s), Value(ValueMap{{QStringLiteral("no"), Value(s)}, {QStringLiteral("t"), Value(5000 + s)}}));
    return ValueMap{
        {QStringLiteral("t"), Value(now - 1000)},
        {QStringLiteral("v"), Value(QStringLiteral("2.1.0"))},
        {QStringLiteral("recent"), Value(sales)},
        {QStringLiteral("sh"), Value(ValueMap{{QStringLiteral("c"), Value(QStringLiteral("منى"))}, {QStringLiteral("o"), Value(now - 3600000)},
                                              {QStringLiteral("ec"), Value(250000)}})},
        {QStringLiteral("td"), Value(ValueMap{{QStringLiteral("d"), Value(today)}, {QStringLiteral("n"), Value(40 + round)},
                                              {QStringLiteral("s"), Value(600000)}, {QStringLiteral("net"), Value(590000 + round)},
                                              {QStringLiteral("gp"), Value(90000)}, {QStringLiteral("r"), Value(10000)},
                                              {QStringLiteral("bh"), Value(bh)}, {QStringLiteral("bm"), Value(bm)},
                                              {QStringLiteral("top"), Value(top)}})},
    };
}

void benchDashboard() {
    shots::ManagerDemo demo({}, 1);
    manager::MgrData& mgr = *demo.mgr;
    demo.signIn();
    ValueMap devices;
    for (int i = 0; i < 20; ++i)
        devices.insert(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')),
                       Value(ValueMap{{QStringLiteral("name"), Value(QStringLiteral("كاشير %1").arg(i + 1))},
                                      {QStringLiteral("branch"), Value(i % 2 ? QStringLiteral("المعادي") : QStringLiteral("مدينة نصر"))}}));
    // The 20 registrations are written and the mirror reloaded before any live round, so the live
    // keys meet known devices.
    shots::run(mgr.client()->put(QStringLiteral("shops/S/devices"), Value(devices)));
    shots::run(mgr.mirror().reload());

    // The dashboard gets an empty callback, so nothing happens when it is triggered.
    manager::views::DashboardTab dash(mgr, [] {});
    dash.resize(412, 892);
    dash.show();
    // now and today are read once, so every round carries the same heartbeat time and day key.
    const qint64 now = mgr.serverNow();
    const QString today = core::dayKey(mgr.localNow());
    std::vector<double> ms, updated, painted;
    // Runs 120 rounds. The first 20 are dropped as warm-up and the remaining 100 are measured.
    for (int round = 0; round < 120; ++round) {
        ValueMap live;
        // Keys D00 to D19 are zero-padded exactly as in the registrations above.
        for (int i = 0; i < 20; ++i) live.insert(QStringLiteral("D%1").arg(i, 2, 10, QLatin1Char('0')), Value(computer(i, now, today, round)));
        shots::run(mgr.client()->put(QStringLiteral("shops/S/live"), Value(live)));
        (void)waitUntil([&] { return mgr.mirror().devices().size() == 20 && dash.figures().invoices == 20 * (40 + round); }, 10000);
        // The update has reached the mirror: time the dashboard's answer to it, painted.
        const auto start = Steady::now();
        // The waiting is already done, so only the dashboard's own response is timed. Posted
        // events and deferred deletions are drained before update is read.
        emit mgr.changed();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        const auto update = Steady::now();
        // grab() renders the whole widget into a pixmap, and that counts as the painting part.
        dash.grab();
        const auto end = Steady::now();
        if (round >= 20) {
            ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            updated.push_back(std::chrono::duration<double, std::milli>(update - start).count());
            painted.push_back(std::chrono::duration<double, std::milli>(end - update).count());
        }
    }
    // These targets compare against one 16 ms frame.
    report("live update of 20 computers, painted", ms, 16);
    report("  of which the figures and widgets set", updated, 16);
    report("  of which the painting", painted, 16);
    shots::run(mgr.logout());
}

void benchDecode() {
    // A synthetic frame: a dark background, a white card, and EAN-13 bars 3 px per module starting
    // at x = 177 and 140 px tall.
    QImage frame(640, 480, QImage::Format_RGB32);
    frame.fill(QColor(0x5B, 0x4A, 0x3A));
    QPainter p(&frame);
    p.fillRect(QRect(150, 150, 340, 180), Qt::white);
    // Each true module becomes one black 3-px bar.
    const std::vector<bool> bars = print::barcodes::ean13Modules(QStringLiteral("6221031490101"));
    for (size_t i = 0; i < bars.size(); ++i)
        if (bars[i]) p.fillRect(QRect(177 + int(i) * 3, 170, 3, 140), Qt::black);
    p.end();
    std::vector<double> ms;
    int read = 0;
    for (int i = 0; i < 200; ++i) {
        const auto start = Steady::now();
        // Adds the number of codes found, so a decoder that misses frames shows below 200.
        read += int(platform::decodeBarcodes(frame).size());
        ms.push_back(std::chrono::duration<double, std::milli>(Steady::now() - start).count());
    }
    report("one 640-px frame decoded", ms, 30);
    std::printf("  codes read: %d of 200 frames\n", read);
}

}  // namespace

// The theme is applied before any widget is built. The load average printed before and after shows
// whether the machine was busy.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::TovraTheme::apply(app, ui::MTheme::build(false));
    std::printf("load average before: %s\n", loadAverage().c_str());
    benchDashboard();
    benchDecode();
    std::printf("load average after:  %s\n", loadAverage().c_str());
    return 0;
}
