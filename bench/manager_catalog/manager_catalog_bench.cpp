// The phone's products tab over a 50,000-product stock mirror and its invoices page over
// 1,600 sales (20 shop computers of 80), read from the loopback cloud, on the offscreen
// platform (target for a keystroke: p99 under one frame, 16 ms): the mirror read and shown
// (forced, so every round reads the cloud), and from a key typed into either search field to
// the frame that paints the updated list. Prints median and 99th percentile.
#include "cloud_server.h"
#include "manager/logic/hub/hub.h"
#include "manager/views/products/products_tab.h"
#include "manager/views/sales/sales_tab.h"
#include "mireld/json_reader.h"
#include "mireld/json_writer.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "support/keystroke_bench.h"
#include "wait_task.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLineEdit>
#include <QListView>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QCoro/QCoroTimer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

using mireld::Value;
using mireld::ValueMap;
using Clock = std::chrono::steady_clock;

// The products tab counts as loaded only once it holds this many products, and the stock JSON is
// built with exactly this many entries.
constexpr int kProducts = 50'000;
constexpr int kDevices = 20;

// Builds the whole cloud tree under shops/S: device registrations, one stock map filed under D0,
// and 80 sales for each device.
Value tree() {
    // The fixed seed makes names, quantities and prices the same on every run, so timings from
    // different runs compare on the same data.
    QRandomGenerator rng(20261215);
    // Read from JSON text: a map this size built key by key would compare every key with every other.
    QByteArray stockJson("{");
    // Each product gets a key like "p000042" for i = 42. Six digits cover every index up to
    // 49,999.
    for (int i = 0; i < kProducts; ++i) {
        // q is bounded(40,000) − 5000, so it runs from −5000 to 34,999 and some products go
        // negative. m is 0, 5000 or 10000. a is false for every 50th product, which is 1,000 of
        // them.
        const ValueMap product{{"n", benchsupport::groceryName(rng, i, false)},
                               {"b", QStringLiteral("622%1").arg(i, 10, 10, QChar(u'0'))},
                               {"q", qint64(rng.bounded(40'000)) - 5000},
                               {"m", qint64(rng.bounded(3)) * 5000},
                               {"p", qint64(100 + rng.bounded(20'000))},
                               {"c", qint64(50 + rng.bounded(10'000))},
                               {"u", "piece"},
                               {"a", i % 50 != 0}};
        // A comma goes before every entry except the first, so the text stays valid JSON.
        if (i > 0) stockJson += ',';
        stockJson += "\"p" + QByteArray::number(i).rightJustified(6, '0') + "\":";
        stockJson += mireld::JsonWriter::write(Value(product));
    }
    stockJson += '}';
    // The whole stock map comes out of one parse of the text built above.
    const Value stock = mireld::JsonReader().read(stockJson);
    ValueMap devices;
    ValueMap sales;
    // Makes devices D0 to D19 with sales s0 to s79 each, 1,600 in all. This is the count salesKey
    // waits for.
    for (int d = 0; d < kDevices; ++d) {
        const QString dev = QStringLiteral("D%1").arg(d);
        devices.insert(dev, ValueMap{{"name", QStringLiteral("كاشير %1").arg(d)}, {"branch", "B"}});
        ValueMap list;
        // Sale numbers are 100000 + d·1000 + i, so device 5, sale 3 gives "105003". Every 17th
        // sale is a return and every 23rd is void; sale 0 is both. Times step one minute per sale,
        // and adding d keeps them apart across devices.
        for (int i = 0; i < 80; ++i)
            list.insert(QStringLiteral("s%1").arg(i),
                        ValueMap{{"no", QString::number(100000 + d * 1000 + i)},
                                 {"ts", qint64(1'760'000'000'000) + i * 60'000 + d},
                                 {"t", qint64(500 + rng.bounded(50'000))},
                                 {"cs", i % 2 ? "منى" : "علي"},
                                 {"k", i % 17 == 0 ? "return" : "sale"},
                                 {"st", i % 23 == 0 ? "void" : "done"},
                                 {"pm", ValueMap{{"0", ValueMap{{"m", "cash"}, {"a", 100}}}}}});
        // Sales are grouped under their device key.
        sales.insert(dev, list);
    }
    // All 50,000 products sit under stock/D0; the other devices have no stock entry.
    return ValueMap{{"shops", ValueMap{{"S", ValueMap{{"devices", devices},
                                                      {"stock", ValueMap{{"D0", stock}}},
                                                      {"sales", sales}}}}}};
}

// Holds everything the signed-in manager needs for the whole process. store must outlive mgr,
// because env.credentials points at it.
struct Phone {
    cloudtest::CloudServer server;
    QTemporaryDir dir;
    platform::MemoryCredentialStore store;
    std::unique_ptr<manager::MgrData> mgr;
};

// Built on the first call and never deleted, so every benchmark after it shares one server and one
// signed-in hub.
Phone& phone() {
    static Phone* p = [] {
        auto* made = new Phone;
        made->server.addAccount(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1"), QStringLiteral("S"));
        made->server.setTree(tree());
        manager::MgrEnv env;
        env.transport = made->server.transport(cloud::FbTimings{});
        env.folder = made->dir.path();
        env.credentials = &made->store;
        made->mgr = std::make_unique<manager::MgrData>(std::move(env));
        // The cloud endpoints are set and awaited before login, which needs them.
        cloudtest::wait(made->mgr->setFirebase(made->server.apiKey(), made->server.dbUrl()));
        (void)cloudtest::wait(made->mgr->login(QStringLiteral("owner@shop.test"), QStringLiteral("secret-1")));
        // Pumps events for up to 10 s until the mirror lists all 20 devices. If the deadline
        // passes, setup goes on with whatever has arrived.
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (made->mgr->mirror().devices().size() < kDevices && Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return made;
    }();
    return *p;
}

using benchsupport::percentile;

// Keystrokes into field, timed to the next paint of list; the rows shown are those of the query.
void typeLastKey(benchmark::State& state, QLineEdit* field, QListView* list, const QString& query) {
    // The viewport is what paints the list, so it is the widget whose next paint ends each timing.
    // It is null when the list was not found.
    std::vector<double> ms = benchsupport::timeLastKey(state, field, list ? list->viewport() : nullptr, query);
    // Rows are counted before the field is cleared, so the counter shows the rows matching the
    // query.
    const int rows = list ? list->model()->rowCount() : 0;
    // Clearing the field and pumping events brings back the full list before the next benchmark
    // types into it.
    if (field) field->clear();
    QApplication::processEvents();
    // With no timings, no counters are reported.
    if (ms.empty()) return;
    state.counters["rows"] = double(rows);
    benchsupport::reportTimes(state, std::move(ms));
}

manager::views::ProductsTab& productsTab() {
    // Built once and shared by productsLoaded and both keystroke benchmarks. Waits up to 60 s for
    // all products and for loading to end.
    static manager::views::ProductsTab* tab = [] {
        auto* t = new manager::views::ProductsTab(*phone().mgr);
        t->resize(412, 892);
        t->show();
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while ((t->products().size() < kProducts || t->loading()) && Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return t;
    }();
    return *tab;
}

// The mirror read again from the cloud and shown.
void productsLoaded(benchmark::State& state) {
    manager::views::ProductsTab& tab = productsTab();
    std::vector<double> ms;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        // load(true) forces a fresh read from the cloud each round. The events pumped afterwards
        // let the list show the result before the clock stops.
        cloudtest::wait(tab.load(true));
        QApplication::processEvents();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    }
    // This shows how many products were actually on screen after the last reload.
    state.counters["products"] = double(tab.products().size());
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}
// Ten reloads only, since each one re-reads the full 50,000-product mirror.
BENCHMARK(productsLoaded)->Iterations(10)->Unit(benchmark::kMillisecond);

void productsKeyName(benchmark::State& state) {
    manager::views::ProductsTab& tab = productsTab();
    // The field and list are found by object name. If no child has that name, findChild gives
    // null, which typeLastKey allows for.
    typeLastKey(state, tab.findChild<QLineEdit*>(QStringLiteral("productsSearch")),
                tab.findChild<QListView*>(QStringLiteral("productsList")), QStringLiteral("شاي"));
}
void productsKeyBarcode(benchmark::State& state) {
    manager::views::ProductsTab& tab = productsTab();
    typeLastKey(state, tab.findChild<QLineEdit*>(QStringLiteral("productsSearch")),
                tab.findChild<QListView*>(QStringLiteral("productsList")), QStringLiteral("622000001234"));
}
// Both searches run 200 keystroke timings, one for a name query and one for a full barcode.
BENCHMARK(productsKeyName)->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(productsKeyBarcode)->Iterations(200)->Unit(benchmark::kMillisecond);

void salesKey(benchmark::State& state) {
    // The sales tab is made on the first call and kept. It waits until the tab is not busy and
    // holds 20 × 80 sales.
    static manager::views::SalesTab* tab = [] {
        auto* t = new manager::views::SalesTab(*phone().mgr);
        t->resize(412, 892);
        t->show();
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while ((t->busy() || t->sales().size() < kDevices * 80) && Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        return t;
    }();
    // This records how many sales were loaded, to check against the expected 1,600.
    state.counters["sales"] = double(tab->sales().size());
    typeLastKey(state, tab->findChild<QLineEdit*>(QStringLiteral("salesSearch")),
                tab->findChild<QListView*>(QStringLiteral("salesList")), QStringLiteral("1050"));
}
// 200 keystroke timings, the same count as the product searches.
BENCHMARK(salesKey)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

// Running and reporting are left to the shared widget benchmark runner.
int main(int argc, char** argv) {
    return benchsupport::runWidgetBenchmarks(argc, argv);
}
