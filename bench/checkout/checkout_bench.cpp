// The counter's speed over a shop of 50,000 products, on the offscreen platform (target: under
// one frame, 16 ms): from the scanner's Enter in the checkout's code field to the line built in
// the cart, and a scanner's whole burst (digits and Enter queued at once) to the first frame
// that paints the new line, each with carts of a few and of 60 lines. Prints median and 99th
// percentile.
#include "core/scale_barcode.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/product.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "mireld/mireld_transaction.h"
#include "platform/secret_box.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/services.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/fixed_session.h"
#include "ui/checkout/pos_screen.h"
#include "ui/shell/shop_context.h"

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <optional>
#include <vector>

namespace {

constexpr int kProducts = 50'000;

QString ean13(qint64 twelve) {
    const QString first = QString::number(twelve);
    return first + QString::number(*core::ean13CheckDigit(first));
}

struct Counter {
    QTemporaryDir dir;
    std::unique_ptr<platform::SecretBox> box;
    ui::FixedSession session{data::AppUser{.id = "u1", .name = "bench", .role = "owner"}};
    std::unique_ptr<services::Services> services;
    std::unique_ptr<ui::ShopContext> shop;
    std::unique_ptr<ui::PosScreen> screen;
    QStringList barcodes;
};

Counter& counter() {
    static Counter* c = [] {
        auto* made = new Counter;
        const QString data = made->dir.filePath("data");
        made->box = platform::makeKeyFileSecretBox(made->dir.filePath("key/secret.key"));
        {
            auto db = data::Db::openAt(data, mireld::databaseFactoryIo());
            QRandomGenerator rng(20261214);
            const char* kinds[] = {"شاي", "سكر",  "رز",   "مكرونة", "زيت",
                                   "لبن", "جبنة", "عصير", "بسكويت", "صابون"};
            const char* brands[] = {"العروسة", "الضحى",  "جهينة",   "دومتي",
                                    "كريستال", "ريحانة", "المراعي", "بيتي"};
            db->main().transaction([&](mireld::MireldTransaction& txn) {
                for (int i = 0; i < kProducts; ++i) {
                    data::Product p;
                    p.id = QStringLiteral("p%1").arg(i, 6, 10, QChar(u'0'));
                    p.name = QString::fromUtf8(kinds[rng.bounded(10)]) + u' ' +
                             QString::fromUtf8(brands[rng.bounded(8)]) + u' ' + QString::number(i);
                    p.barcode = ean13(622'000'000'000LL + i);
                    p.price = 100 + rng.bounded(20'000);
                    p.cost = p.price / 2;
                    data::dbPut(txn, data::st("products"), p.id, p.toMap());
                    data::dbPut(txn, data::st("levels"), p.id,
                                mireld::ValueMap{{"id", p.id}, {"qty", qint64(100'000)}});
                    if (i % 97 == 0) made->barcodes.append(p.barcode);
                }
            });
            db->close();
        }
        made->services = services::Services::init({data, nullptr, made->box.get()});
        services::Services& s = *made->services;
        s.settings->set(QStringLiteral("scanBeep"), false);
        made->shop = std::make_unique<ui::ShopContext>(ui::shopContextOf(s, made->session));
        made->screen = std::make_unique<ui::PosScreen>(*made->shop);
        made->screen->resize(1280, 800);
        made->screen->show();
        QApplication::processEvents();
        return made;
    }();
    return *c;
}

// One scan: the code typed as a scanner types it, then Enter timed until the cart shows it.
void scanLines(benchmark::State& state) {
    Counter& c = counter();
    QLineEdit* field = c.screen->codeField();
    const int cartSize = int(state.range(0));
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        if (c.services->checkout->cart().lines().size() >= cartSize) {
            c.services->checkout->cart().clear();
            QApplication::processEvents();
        }
        const QString code = c.barcodes[qsizetype(i++ % size_t(c.barcodes.size()))];
        QTest::keyClicks(field, code);
        const qsizetype before = c.services->checkout->cart().lines().size();
        const auto t0 = std::chrono::steady_clock::now();
        QTest::keyClick(field, Qt::Key_Return);
        const auto t1 = std::chrono::steady_clock::now();
        if (c.services->checkout->cart().lines().size() == before)
            state.SkipWithError("the scan added no line");
        ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
        QApplication::processEvents();  // the catalogue's deferred rebuild, outside the timing
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(scanLines)->Arg(5)->Arg(60)->Iterations(400)->Unit(benchmark::kMillisecond);

// Notes when a row of the cart is first painted after being armed: the frame that shows the
// scanned line.
class PaintWatch final : public QObject {
  public:
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> armedAt, paintedAt;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (armedAt && !paintedAt && event->type() == QEvent::Paint &&
            object->objectName() == QLatin1String("cartLine"))
            paintedAt = Clock::now();
        return false;
    }
};

// A scanner's whole burst: the digits and Enter queued at once, as a scanner faster than the
// screen hands them over, timed from the queueing to the first frame that paints the new line.
// Each keystroke runs the live search and the burst detector as typing does.
void scanBurstShown(benchmark::State& state) {
    Counter& c = counter();
    QLineEdit* field = c.screen->codeField();
    const int cartSize = int(state.range(0));
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    std::vector<double> ms;
    size_t i = 0;
    for (auto _ : state) {
        if (c.services->checkout->cart().lines().size() >= cartSize) {
            c.services->checkout->cart().clear();
            QApplication::processEvents();
        }
        field->clear();
        QApplication::processEvents();
        const QString code = c.barcodes[qsizetype(i++ % size_t(c.barcodes.size()))];
        const qsizetype before = c.services->checkout->cart().lines().size();
        watch.armedAt.reset();
        watch.paintedAt.reset();
        const auto t0 = PaintWatch::Clock::now();
        for (QChar ch : code) {
            QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_0 + ch.digitValue(),
                                                             Qt::NoModifier, QString(ch)));
            QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, Qt::Key_0 + ch.digitValue(),
                                                             Qt::NoModifier, QString(ch)));
        }
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
        QCoreApplication::postEvent(field, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        watch.armedAt = t0;
        const auto deadline = t0 + std::chrono::seconds(5);
        while (!watch.paintedAt && PaintWatch::Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        if (c.services->checkout->cart().lines().size() == before || !watch.paintedAt) {
            state.SkipWithError("the burst showed no new line");
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(*watch.paintedAt - t0).count());
        QApplication::processEvents();
    }
    qApp->removeEventFilter(&watch);
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
    state.counters["max_ms"] = ms.back();
}
BENCHMARK(scanBurstShown)->Arg(5)->Arg(60)->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
