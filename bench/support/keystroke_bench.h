#pragma once
// What the search-field benchmarks share (offscreen, Google Benchmark): one key typed into a
// field timed to the frame that paints the updated list, the figures they print, their main,
// and the grocery names their generated catalogues carry.
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRandomGenerator>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <vector>

namespace benchsupport {

// Notes the first paint of the watched widget after being armed.
class PaintWatch final : public QObject {
  public:
    QObject* target = nullptr;
    std::optional<std::chrono::steady_clock::time_point> paintedAt;
    bool armed = false;
    bool eventFilter(QObject* object, QEvent* event) override {
        if (armed && !paintedAt && object == target && event->type() == QEvent::Paint)
            paintedAt = std::chrono::steady_clock::now();
        return false;
    }
};

inline double percentile(std::vector<double>& ms, double q) {
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(double(ms.size()) * q))];
}

// Median, 99th percentile and worst of the times, as the run's counters.
inline void reportTimes(benchmark::State& state, std::vector<double> ms) {
    if (ms.empty()) return;
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = ms.back();
}

// One keystroke an iteration: the field holds the query less its last character; that
// character is queued as a key press, and the time runs to the frame that paints viewport.
// The times in ms; the run is marked failed when a key did not repaint within 5 s.
inline std::vector<double> timeLastKey(benchmark::State& state, QLineEdit* field, QWidget* viewport,
                                       const QString& query) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    if (!field || !viewport) {
        state.SkipWithError("no search field or list");
        return ms;
    }
    field->setFocus();
    PaintWatch watch;
    watch.target = viewport;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        field->setText(query.chopped(1));
        field->end(false);
        QApplication::processEvents();
        watch.paintedAt.reset();
        watch.armed = true;
        const QChar last = query.back();
        const auto t0 = Clock::now();
        QCoreApplication::postEvent(
            field, new QKeyEvent(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(last)));
        QCoreApplication::postEvent(
            field, new QKeyEvent(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(last)));
        const auto deadline = t0 + std::chrono::seconds(5);
        while (!watch.paintedAt && Clock::now() < deadline)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        watch.armed = false;
        if (!watch.paintedAt || field->text() != query) {
            state.SkipWithError("the key did not repaint the list");
            break;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(*watch.paintedAt - t0).count());
    }
    qApp->removeEventFilter(&watch);
    return ms;
}

// The brand of category c (0..7) of a generated catalogue.
inline QString groceryBrand(int c) {
    static const char* const brands[] = {"العروسة", "الضحى", "جهينة", "دومتي", "كريستال", "ريحانة", "المراعي", "بيتي"};
    return QString::fromUtf8(brands[c % 8]);
}

// A grocery's product name, the same for a seed on every run: kind, brand, with sizes a size,
// and the number i.
inline QString groceryName(QRandomGenerator& rng, int i, bool sizes) {
    static const char* const kinds[] = {"شاي", "سكر", "رز", "مكرونة", "زيت", "لبن", "جبنة", "عصير", "بسكويت", "صابون"};
    static const char* const sizeNames[] = {"٢٥٠ جم", "١ كيلو", "لتر", "٥٠٠ مل", "كبير", "صغير"};
    QString name = QString::fromUtf8(kinds[rng.bounded(10)]);
    name += u' ' + groceryBrand(int(rng.bounded(8)));
    if (sizes) name += u' ' + QString::fromUtf8(sizeNames[rng.bounded(6)]);
    return name + u' ' + QString::number(i);
}

// The main of a widget benchmark: the offscreen platform, the load average, then every
// benchmark, its line written as each ends (also into a pipe, which would otherwise hold them
// all until the end).
inline int runWidgetBenchmarks(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFile load(QStringLiteral("/proc/loadavg"));
    if (load.open(QIODevice::ReadOnly)) std::printf("load average: %s", load.readAll().constData());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace benchsupport
