// The products page over a catalogue of 50,000 products with Arabic names, on the offscreen
// platform (target: p99 under one frame, 16 ms): from a key typed into the search field to the
// frame that paints the updated list, for one, two and three words, with a category chosen and
// with stopped products shown; the first paint of the page with the empty query; and the
// owner's sample-products purge dialog, opened and after "Check all". Prints median and 99th
// percentile.
#include "data/category.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/product.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/secret_box.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "support/keystroke_bench.h"
#include "ui/checkout/fixed_session.h"
#include "ui/products/products_screen.h"
#include "ui/settings/data_maintenance.h"
#include "ui/shell/shop_context.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

constexpr int kProducts = 50'000;
using Clock = std::chrono::steady_clock;

// Holds everything the products page needs for the whole run; dir comes first because the key file
// and data path are made inside it.
struct Shop {
    QTemporaryDir dir;
    std::unique_ptr<platform::SecretBox> box;
    ui::FixedSession session{data::AppUser{.id = "u1", .name = "bench", .role = "owner"}};
    std::unique_ptr<services::Services> services;
    std::unique_ptr<ui::ShopContext> shop;
    std::unique_ptr<ui::ProductsScreen> screen;
};

// Builds the shop on first call and returns the same one afterwards; it is never deleted. Seeding
// runs in its own scope and closes its database before Services::init opens the same data
// directory.
Shop& shop() {
    static Shop* s = [] {
        auto* made = new Shop;
        const QString data = made->dir.filePath("data");
        made->box = platform::makeKeyFileSecretBox(made->dir.filePath("key/secret.key"));
        {
            auto db = data::Db::openAt(data, mireld::databaseFactoryIo());
            // A fixed seed gives the same catalogue on every run.
            QRandomGenerator rng(20261215);
            db->main().transaction([&](mireld::MireldTransaction& txn) {
                for (int c = 0; c < 8; ++c) {
                    const data::Category cat{
                        .id = QStringLiteral("c%1").arg(c), .name = benchsupport::groceryBrand(c), .sort = c};
                    data::dbPut(txn, data::st("categories"), cat.id, cat.toMap());
                }
                for (int i = 0; i < kProducts; ++i) {
                    data::Product p;
                    p.id = QStringLiteral("p%1").arg(i, 6, 10, QChar(u'0'));
                    p.name = benchsupport::groceryName(rng, i, true);
                    p.barcode = QStringLiteral("622%1").arg(i, 10, 10, QChar(u'0'));
                    // Each product gets one of the eight seeded categories at random, so "c3" in a
                    // benchmark below always exists.
                    p.categoryId = QStringLiteral("c%1").arg(rng.bounded(8));
                    // Prices run from 100 to 20,099, and cost is half the price.
                    p.price = 100 + rng.bounded(20'000);
                    p.cost = p.price / 2;
                    // The minimum stock is 0, 5000 or 10000.
                    p.minStock = rng.bounded(3) * 5000;
                    // Every 50th product is stopped: 1,000 of the 50,000.
                    p.active = i % 50 != 0;
                    data::dbPut(txn, data::st("products"), p.id, p.toMap());
                    data::dbPut(txn, data::st("levels"), p.id,
                                mireld::ValueMap{{"id", p.id}, {"qty", qint64(rng.bounded(40'000)) - 5000}});
                }
            });
            db->close();
        }
        made->services = services::Services::init({data, nullptr, made->box.get()});
        made->shop = std::make_unique<ui::ShopContext>(ui::shopContextOf(*made->services, made->session));
        made->screen = std::make_unique<ui::ProductsScreen>(*made->shop);
        // Laid out, shown and processed before any timing, so the first benchmark does not pay for
        // the page's first paint.
        made->screen->resize(1280, 800);
        made->screen->show();
        QApplication::processEvents();
        return made;
    }();
    return *s;
}

using benchsupport::PaintWatch;
using benchsupport::percentile;

// Keystrokes into the search field with a category chosen and stopped products shown or not.
void typeLastKey(benchmark::State& state, const QString& query, const QString& category, bool stopped) {
    // Applies the category and stopped filters, then times only the last keystroke of query into
    // the search field. The time ends at the list viewport's repaint.
    Shop& s = shop();
    ui::ProductsScreen& screen = *s.screen;
    screen.setCategory(category);
    screen.setShowStopped(stopped);
    std::vector<double> ms =
        benchsupport::timeLastKey(state, screen.searchField(), screen.list()->view()->viewport(), query);
    // Read before the filters are reset, so it counts the rows of the filtered list.
    const qsizetype rows = screen.rows().size();
    // Resetting both filters lets the next benchmark start from the plain page.
    screen.setCategory({});
    screen.setShowStopped(false);
    if (ms.empty()) return;
    state.counters["rows"] = double(rows);
    benchsupport::reportTimes(state, std::move(ms));
}

void oneWord(benchmark::State& state) {
    typeLastKey(state, QStringLiteral("شاي"), {}, false);
}
void twoWords(benchmark::State& state) {
    typeLastKey(state, QStringLiteral("شاي العروسة"), {}, false);
}
void threeWords(benchmark::State& state) {
    typeLastKey(state, QStringLiteral("شاي العروسة كيلو"), {}, false);
}
void oneWordInCategory(benchmark::State& state) {
    // "c3" is one of the eight categories seeded in shop().
    typeLastKey(state, QStringLiteral("شاي"), QStringLiteral("c3"), false);
}
void oneWordWithStopped(benchmark::State& state) {
    typeLastKey(state, QStringLiteral("شاي"), {}, true);
}
void barcodeDigits(benchmark::State& state) {
    // These 12 digits are the first 12 of the barcodes of products 12340 to 12349; for example,
    // product 12340 has barcode 6220000012340.
    typeLastKey(state, QStringLiteral("622000001234"), {}, false);
}
BENCHMARK(oneWord)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(twoWords)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(threeWords)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(oneWordInCategory)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(oneWordWithStopped)->Iterations(300)->Unit(benchmark::kMillisecond);
BENCHMARK(barcodeDigits)->Iterations(300)->Unit(benchmark::kMillisecond);

// The page built and shown with the empty query: from the constructor to its list's first frame.
void firstPaint(benchmark::State& state) {
    Shop& s = shop();
    // Hidden so the shared page does not paint while each new page is measured.
    s.screen->hide();
    std::vector<double> ms;
    for (auto _ : state) {
        PaintWatch watch;
        // Installed before the constructor runs, but counting starts only once armed and pointed
        // at the new page's viewport, which exists only after construction.
        qApp->installEventFilter(&watch);
        const auto t0 = Clock::now();
        auto page = std::make_unique<ui::ProductsScreen>(*s.shop);
        watch.target = page->list()->view()->viewport();
        watch.armed = true;
        page->resize(1280, 800);
        page->show();
        const auto deadline = t0 + std::chrono::seconds(5);
        // Each event pass is capped at 5 ms, and the loop gives up after 5 s from t0.
        while (!watch.paintedAt && Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        qApp->removeEventFilter(&watch);
        if (!watch.paintedAt) {
            state.SkipWithError("the page never painted its list");
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(*watch.paintedAt - t0).count());
        state.counters["rows"] = double(page->rows().size());
        // Deleting the page and processing events again keeps its cleanup out of the next
        // iteration's time.
        page.reset();
        QApplication::processEvents();
    }
    // Shown again so the benchmarks after this one find the shared page visible.
    s.screen->show();
    if (ms.empty()) return;
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}
BENCHMARK(firstPaint)->Iterations(40)->Unit(benchmark::kMillisecond);

// Runs the event loop until the watch saw its paint; false after five seconds.
bool waitForPaint(PaintWatch& watch) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (!watch.paintedAt && Clock::now() < deadline) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return watch.paintedAt.has_value();
}

// The owner's sample-products purge over the same 50,000 products (target: 200 ms each): from
// the call to the dialog's list painted, and from "Check all" to the list painted again.
void purgeDialog(benchmark::State& state) {
    Shop& s = shop();
    std::vector<double> opened, checkedAll;
    for (auto _ : state) {
        PaintWatch watch;
        qApp->installEventFilter(&watch);
        const auto t0 = Clock::now();
        // The returned task is held for the whole iteration; the dialog is looked up right after
        // the call, among the top-level widgets, by its object name.
        auto task = ui::deleteDemoProducts(s.screen.get(), *s.shop, *s.services->db);
        QDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QStringLiteral("purgeDialog")) dialog = qobject_cast<QDialog*>(w);
        // Either lookup failing ends the benchmark with an error; the filter is removed first.
        auto* list = dialog ? dialog->findChild<QListView*>(QStringLiteral("purgeList")) : nullptr;
        if (!list) {
            qApp->removeEventFilter(&watch);
            state.SkipWithError("the purge dialog did not open");
            break;
        }
        watch.target = list->viewport();
        watch.armed = true;
        const bool painted = waitForPaint(watch);
        opened.push_back(std::chrono::duration<double, std::milli>(*watch.paintedAt - t0).count());
        // Clearing the time makes the next wait see only a paint that follows the click; the watch
        // stays installed and armed.
        watch.paintedAt.reset();
        const auto t1 = Clock::now();
        dialog->findChild<QPushButton*>(QStringLiteral("tickAll"))->click();
        // Waits for the repaint only if the first paint arrived.
        const bool repainted = painted && waitForPaint(watch);
        qApp->removeEventFilter(&watch);
        if (!repainted) {
            state.SkipWithError("the purge list never painted");
            break;
        }
        checkedAll.push_back(std::chrono::duration<double, std::milli>(*watch.paintedAt - t1).count());
        // Rejecting closes the dialog, and the following event pass runs its closing before the
        // next iteration.
        dialog->reject();
        QApplication::processEvents();
    }
    // Counters are written only when both lists have samples.
    if (opened.empty() || checkedAll.empty()) return;
    state.counters["open_median_ms"] = percentile(opened, 0.5);
    state.counters["open_p99_ms"] = percentile(opened, 0.99);
    state.counters["all_median_ms"] = percentile(checkedAll, 0.5);
    state.counters["all_p99_ms"] = percentile(checkedAll, 0.99);
}
BENCHMARK(purgeDialog)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The shared runner sets up the widget application and runs every benchmark registered above.
    return benchsupport::runWidgetBenchmarks(argc, argv);
}
