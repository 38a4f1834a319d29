// The sales journal on a shop five years old: how long choosing a period takes until its list
// is painted (today, this month, this year), and what a counter sale costs with the journal's
// page kept hidden beside one without it, with the reloads the sales caused. The year's figures
// and newest rows are also timed alone and checked against a read of every sale of the year. A
// type and a search chosen on the year read every sale of it: for each, the longest the window
// went without a turn until its list was painted, and the whole time. That read is then left (the
// stop, another period, the page's end) as each month of the year is handed to its worker: how
// long each holds the window.
//
//   tovra_invoices_bench [--shop DIR]
//
// DIR keeps the generated shop between runs (made there when it holds none; TOVRA_SHOP_DIR does
// the same); without it the shop is made in a temporary folder and removed afterwards. The
// sales this program posts stay in DIR.
#include "support/five_year_shop.h"

#include "data/db.h"
#include "data/db_helpers.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/back_office/invoice_list.h"
#include "services/catalog/catalog.h"
#include "services/history/reports.h"
#include "services/posting/engine.h"
#include "services/pricing/cart.h"
#include "services/services.h"
#include "ui/checkout/fixed_session.h"
#include "ui/invoices/invoices_screen.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/card_list.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

using benchsupport::loadAverage;
using benchsupport::msSince;
using Steady = std::chrono::steady_clock;

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

const shopgen::ShopShape kShape;

// Processor time of the calling thread: on a loaded machine the wall clock of a hold also
// counts the time the window's thread waited for a processor.
qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    const auto generated = benchsupport::screenBenchShop(argc, argv, tmp.path(), {.shape = kShape});
    if (!generated) return 1;

    QApplication app(argc, argv);
    std::printf("load average at start: %s\n", loadAverage().c_str());

    // The end of the shop's last day of trading: today, this month and this year are full.
    platform::FixedClock clock(shopgen::shopNow(kShape) - 10 * 3'600'000);
    platform::ScopedClock pin(clock);
    const auto box = platform::makeKeyFileSecretBox(generated->keyFile);
    auto s = services::Services::init(services::StartOptions{.dataDir = generated->dir, .box = box.get()});
    ui::TovraTheme::apply(app, ui::TovraTheme::build(QStringLiteral("green"), false));
    ui::FixedSession owner(data::AppUser{.id = "bench", .name = "Bench", .role = "owner"});
    ui::ShopContext shop = ui::shopContextOf(*s, owner);
    const services::Actor actor{QStringLiteral("bench"), QStringLiteral("Bench")};
    const data::Shift shift{.id = QStringLiteral("bench-invoices-shift"), .openedAt = clock.nowMs()};
    data::dbPut(s->db->main(), data::st(QStringLiteral("shifts")), shift.id, shift.toMap());
    ui::ShiftState shiftState(ui::ShiftBook{[shift] { return std::optional<data::Shift>(shift); }, {}});

    std::mt19937 rng(11);
    auto sale = [&] {
        QList<services::CartLine> lines;
        for (int l = 0; l < 5; ++l) {
            const data::Product p = s->catalog->products().value(shopgen::productId(int(rng() % kShape.products)));
            lines.append(services::CartLine{QStringLiteral("L%1").arg(l + 1), p, 1000, p.price, 0});
        }
        const services::CartTotals totals = services::calcCart(lines, *s->settings, {});
        clock.advance(1000);
        const auto start = Steady::now();
        s->engine->commitSale(actor, totals, {data::Payment{QStringLiteral("cash"), totals.total + 500, {}}}, shift, {});
        // The engine's change reaches its listeners before the commit returns; a page that
        // queued a reload does it at the next turn of the event loop, which the counter also waits for.
        QApplication::processEvents();
        return msSince(start);
    };

    // A counter sale before any journal page exists.
    constexpr int kSales = 50;
    std::vector<double> without, hidden;
    for (int i = 0; i < kSales; ++i) without.push_back(sale());

    // Choosing a period until its list is painted.
    ui::InvoicesScreen page(shop, shiftState);
    page.resize(1280, 800);
    page.show();
    QApplication::processEvents();
    std::printf("choosing a period until the list is painted (three runs each; median):\n");
    for (const QString& period : {QStringLiteral("today"), QStringLiteral("month"), QStringLiteral("year")}) {
        std::vector<double> runs;
        for (int i = 0; i < 3; ++i) {
            const auto start = Steady::now();
            page.setPeriod(period);
            page.list()->view()->viewport()->repaint();
            runs.push_back(msSince(start));
        }
        std::printf("  %-5s %9.1f ms  (%lld sales read, %d rows shown)\n", qPrintable(period), median(runs),
                    static_cast<long long>(page.sales().size()), page.rows()->size());
    }
    {
        // What of the year is the reading of the ledgers, and whether the page shows what
        // every sale of the year read one by one gives.
        const ui::journal::PeriodBounds b = ui::journal::periodBounds(QStringLiteral("year"), clock.nowMs());
        services::InvoiceList invoices(*s->engine, s->reports.get());
        auto start = Steady::now();
        const services::InvoiceFigures figures = invoices.figures(b.from, b.to);
        const double figuresMs = msSince(start);
        start = Steady::now();
        const QList<data::Sale> newest = invoices.newest(b.from, b.to, ui::InvoicesScreen::kMaxRows);
        const double newestMs = msSince(start);
        start = Steady::now();
        const QList<data::Sale> all = invoices.all(b.from, b.to);
        const double allMs = msSince(start);
        services::InvoiceFigures whole;
        for (const data::Sale& entry : all) whole.add(entry);
        std::printf("  of which the year's figures %.1f ms, its newest %d rows %.1f ms\n", figuresMs,
                    ui::InvoicesScreen::kMaxRows, newestMs);
        std::printf("  every sale of the year read one by one: %.1f ms (%lld sales); the same figures and rows: %s\n",
                    allMs, static_cast<long long>(all.size()),
                    figures == whole && newest == all.mid(0, newest.size()) && newest.size() == page.rows()->size()
                        ? "yes"
                        : "NO");
    }

    {
        // A type, then a search, chosen on the year's newest rows: every sale of the year is read.
        std::printf(
            "narrowing the year until its list is painted (longest hold of the window, whole time):\n");
        const std::pair<const char*, std::function<void()>> choices[] = {
            {"type \"return\"", [&page] { page.setType(QStringLiteral("return")); }},
            {"search \"000123\"", [&page] { page.searchField()->setText(QStringLiteral("000123")); }},
        };
        for (const auto& [name, choose] : choices) {
            page.setType(QStringLiteral("all"));
            page.searchField()->clear();
            page.setPeriod(QStringLiteral("month"));
            page.setPeriod(QStringLiteral("year"));
            QApplication::processEvents();
            QElapsedTimer wall;
            qint64 last = 0, longest = 0, lastCpu = threadCpuNs(), longestCpu = 0;
            bool chosen = false;
            QEventLoop loop;
            QTimer ticker;
            ticker.setInterval(0);
            QObject::connect(&ticker, &QTimer::timeout, [&] {
                const qint64 now = wall.nsecsElapsed(), cpu = threadCpuNs();
                if (now - last > longest) {
                    longest = now - last;
                    longestCpu = cpu - lastCpu;
                }
                last = now;
                lastCpu = cpu;
                if (!chosen) {
                    chosen = true;
                    choose();
                    return;
                }
                const QWidget* line = page.findChild<QWidget*>(QStringLiteral("invoicesReading"));
                if (!line || !line->isVisible()) {
                    page.list()->view()->viewport()->repaint();
                    loop.quit();
                }
            });
            wall.start();
            ticker.start();
            loop.exec();
            const double whole = double(wall.nsecsElapsed()) / 1e6;
            std::printf(
                "  %-16s longest hold %7.1f ms (processor %5.1f ms), painted after %7.1f ms (%lld sales "
                "read, %d rows)\n",
                name, double(longest) / 1e6, double(longestCpu) / 1e6, whole,
                static_cast<long long>(page.sales().size()), page.rows()->size());
        }
        page.setType(QStringLiteral("all"));
        page.searchField()->clear();
        page.setPeriod(QStringLiteral("year"));
        QApplication::processEvents();
    }

    {
        // A type chosen on the year, then the read left the moment each month is handed to its
        // worker (a closed month's file is then being read): how long each way of leaving holds
        // the window. Between runs the machine is left a moment, for a left read to end.
        std::printf("leaving the year's read as each month is handed over (hold of the window: longest, median):\n");
        using Reader = std::unique_ptr<ui::InvoicesScreen>;
        const std::pair<const char*, std::function<void(Reader&)>> ways[] = {
            {"the stop", [](Reader& p) { p->findChild<QPushButton*>(QStringLiteral("stopReading"))->click(); }},
            {"another period", [](Reader& p) { p->setPeriod(QStringLiteral("today")); }},
            {"the page's end", [](Reader& p) { p.reset(); }},
        };
        const auto pause = [](int ms) {
            QEventLoop rest;
            QTimer::singleShot(ms, &rest, &QEventLoop::quit);
            rest.exec();
        };
        for (const auto& [name, leave] : ways) {
            std::vector<double> holds;
            int months = 0;
            for (int handed = 1;; ++handed) {
                auto reader = std::make_unique<ui::InvoicesScreen>(shop, shiftState);
                reader->resize(1280, 800);
                reader->show();
                reader->setPeriod(QStringLiteral("year"));
                QApplication::processEvents();
                reader->setType(QStringLiteral("return"));
                const auto* progress = reader->findChild<QProgressBar*>(QStringLiteral("invoicesLoading"));
                months = progress->maximum();
                while (reader->reading() && progress->value() < handed)
                    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
                if (!reader->reading()) break;
                const auto start = Steady::now();
                leave(reader);
                holds.push_back(msSince(start));
                reader.reset();
                pause(1500);
            }
            std::printf("  %-15s %7.1f ms, %7.1f ms  (%zu of %d months)\n", name,
                        holds.empty() ? 0.0 : *std::max_element(holds.begin(), holds.end()), median(holds),
                        holds.size(), months);
        }
    }

    // The same sales with the journal's page kept hidden on this year.
    page.hide();
    QApplication::processEvents();
    const int beforeHidden = page.loads();
    for (int i = 0; i < kSales; ++i) hidden.push_back(sale());
    const int whileHidden = page.loads() - beforeHidden;
    page.show();
    QApplication::processEvents();
    const int whenShown = page.loads() - beforeHidden - whileHidden;
    std::printf("counter sale without the journal:       median %.2f ms over %d sales\n", median(without), kSales);
    std::printf("counter sale with the journal hidden:   median %.2f ms over %d sales\n", median(hidden), kSales);
    std::printf("journal reloads while hidden: %d; when shown again: %d\n", whileHidden, whenShown);
    std::printf("load average at end: %s\n", loadAverage().c_str());
    s->db->close();
    return 0;
}
