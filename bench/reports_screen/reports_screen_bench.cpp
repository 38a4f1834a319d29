// What the reports screen costs on a shop five years old (the shop of bench/shop): for today,
// the month and the year, the time from choosing the period to the painted report, split into
// the report itself (Reports::period) and the screen's own work (tiles, chart, cards, layout and
// the first paint), and what the screen's own work is made of: laying out the report's widgets
// (building) and painting them. Each period is measured first as the screen meets it (the
// year's older ledgers still closed) and then again, warm. The clock stands at the last minute
// of the five years, so today and the month are full ones. Last, today again right after each of
// a few sales (posted into the shop's open month).
//
//   tovra_reports_screen_bench [--shop DIR]
//
// DIR keeps the generated shop between runs (TOVRA_SHOP_DIR does the same); without it the shop
// is made in a temporary folder, which takes minutes, and removed afterwards. The shop is
// generated in a child process, so its memory plays no part in the figures.
#include "support/five_year_shop.h"

#include "core/i18n.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/shift.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/history/reports.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/reports/period_bounds.h"
#include "ui/reports/reports_screen.h"
#include "ui/shell/shop_context.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

using benchsupport::loadAverage;
using benchsupport::msSince;
using Steady = std::chrono::steady_clock;

struct Figures {
    double period = 0, screen = 0, total = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    const auto generated = benchsupport::screenBenchShop(argc, argv, tmp.path());
    if (!generated) return 1;

    int appArgc = 1;
    QApplication app(appArgc, argv);
    ui::loadAppFonts();
    ui::TovraTheme::apply(app, ui::TovraTheme::build(QStringLiteral("green"), false));
    ui::setReducedMotion(true);  // the bars drawn at once: the paint measured is the whole chart
    // The last minute of the five years: today and this month are whole days of trading.
    const QDate nextDay = QDateTime::fromMSecsSinceEpoch(shopgen::shopNow(shopgen::ShopShape{})).date();
    platform::FixedClock clock(nextDay.startOfDay().toMSecsSinceEpoch() - 60'000);
    platform::ScopedClock pin(clock);
    const auto box = platform::makeKeyFileSecretBox(generated->keyFile);
    auto services =
        services::Services::init(services::StartOptions{.dataDir = generated->dir, .box = box.get()});
    ui::FixedSession owner(data::AppUser{.id = "bench", .name = "Owner", .role = "owner"});
    ui::ShopContext shop = ui::shopContextOf(*services, owner);
    std::printf("load average before: %s\n", loadAverage().c_str());

    ui::ReportsScreen screen(shop);
    screen.resize(1180, 900);
    screen.show();
    while (screen.loading()) QApplication::processEvents();

    std::printf("%-6s %-5s %10s %10s %10s %10s %10s %10s   %s\n", "period", "run", "report ms", "screen ms",
                "build ms", "paint ms", "lists ms", "total ms", "sales");
    for (const QString& key : {QStringLiteral("today"), QStringLiteral("month"), QStringLiteral("year")}) {
        std::vector<double> period, own, build, paint, lists, total;
        const int runs = key == u"year" ? 4 : 6;
        qint64 sales = 0;
        for (int run = 0; run < runs; ++run) {
            // From the choice to the painted report, as the user meets it.
            auto start = Steady::now();
            screen.choose(key);
            while (screen.loading()) QApplication::processEvents();
            const QPixmap shown = screen.grab();
            total.push_back(msSince(start));
            // The same in its two parts: the report, then the screen's own work on it.
            const ui::PeriodBounds b =
                ui::periodBounds(key, std::nullopt, QDateTime::fromMSecsSinceEpoch(clock.nowMs()));
            start = Steady::now();
            services::PeriodReport report = services->reports->period(b.from, b.to);
            period.push_back(msSince(start));
            sales = report.salesCount;
            // Of the screen's work, the three product lists the report sorts out for it.
            start = Steady::now();
            const qsizetype listed =
                report.topByQty(15).size() + report.topByProfit().size() + report.worstByProfit().size();
            lists.push_back(msSince(start));
            start = Steady::now();
            screen.showReport(std::move(report));
            QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            build.push_back(msSince(start));
            const auto painting = Steady::now();
            const QPixmap painted = screen.grab();
            paint.push_back(msSince(painting));
            own.push_back(msSince(start));
            std::printf("%-6s %-5s %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f   %lld\n", qPrintable(key),
                        run == 0 ? "first" : qPrintable(QString::number(run + 1)), period.back(), own.back(),
                        build.back(), paint.back(), lists.back(), total.back(), static_cast<long long>(sales));
            if (listed < 0) std::printf("?\n");
        }
        std::printf("%-6s %-5s %10.1f %10.1f %10.1f %10.1f %10.1f %10.1f   (median of %d)\n", qPrintable(key),
                    "med", median(period), median(own), median(build), median(paint), median(lists), median(total),
                    runs);
    }
    // Today again right after a sale at the counter, as the owner meets it during the day: the
    // report takes in what the sale added to the month.
    const services::Actor actor{QStringLiteral("bench"), QStringLiteral("Owner")};
    const data::Shift shift{.id = QStringLiteral("bench-reports-shift"), .openedAt = clock.nowMs()};
    data::dbPut(services->db->main(), data::st(QStringLiteral("shifts")), shift.id, shift.toMap());
    // At the clock's minute, not after it: the next run on the same shop then finds them in its today.
    const auto sell = [&](int run) {
        const data::Product p = services->catalog->products().value(shopgen::productId(run * 7919 % 50'000));
        const services::CartTotals totals = services::calcCart(
            {services::CartLine{QStringLiteral("L1"), p, 1000, p.price, 0}}, *services->settings, {});
        services->engine->commitSale(actor, totals, {data::Payment{QStringLiteral("cash"), totals.total, {}}}, shift,
                                     {});
    };
    std::vector<double> afterSale, reportAfterSale;
    for (int run = 0; run < 6; ++run) {
        sell(run);
        const auto start = Steady::now();
        screen.choose(QStringLiteral("today"));
        while (screen.loading()) QApplication::processEvents();
        const QPixmap shown = screen.grab();
        afterSale.push_back(msSince(start));
    }
    // The report alone, after each of a few more sales.
    const ui::PeriodBounds today =
        ui::periodBounds(QStringLiteral("today"), std::nullopt, QDateTime::fromMSecsSinceEpoch(clock.nowMs()));
    for (int run = 6; run < 12; ++run) {
        sell(run);
        const auto start = Steady::now();
        const services::PeriodReport report = services->reports->period(today.from, today.to);
        reportAfterSale.push_back(msSince(start));
    }
    std::printf("today after a sale, to the painted report: %.1f ms; the report alone: %.1f ms (medians of %zu)\n",
                median(afterSale), median(reportAfterSale), afterSale.size());
    std::printf("load average after: %s\n", loadAverage().c_str());
    services->db->close();
    return 0;
}
