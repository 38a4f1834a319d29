// Rendering a 40-line receipt at 80 mm, as the till does after every sale: the whole image with
// PNG encoding, and the drawing alone. Prints the median and the 99th percentile of single
// renders; the till must not wait, so the aim is under 15 ms.
#include "services/print/block_renderer.h"
#include "services/print/blocks.h"
#include "services/print/logo_images.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace print;

template <typename T, typename... Args>
BlockPtr make(Args&&... args) {
    return std::make_shared<const T>(std::forward<Args>(args)...);
}

Blocks receipt(int lines) {
    const QList<double> weights = {4, 1.3, 1.7, 2};
    const QList<TextAlign> aligns = {TextAlign::start, TextAlign::center, TextAlign::end, TextAlign::end};
    const QStringList names = {QStringLiteral("بيبسي ١ لتر"), QStringLiteral("رز مصري فاخر ٥ كيلو"),
                               QStringLiteral("Nescafé Gold 95g"), QStringLiteral("جبنة رومي قديمة"),
                               QStringLiteral("زيت عباد الشمس كريستال ٨٠٠ مل")};
    Blocks blocks = {
        make<LogoBlock>(56),
        make<TextBlock>(QStringLiteral("سوبر ماركت النور"), 30, true),
        make<TextBlock>(QStringLiteral("١٢ شارع التحرير، الدقي — ٠١٠٠١٢٣٤٥٦٧"), 18),
        make<TextBlock>(QStringLiteral("فاتورة ضريبية مبسطة"), 22, true, TextAlign::center, true),
        make<RowBlock>(QStringLiteral("رقم الفاتورة"), QStringLiteral("01-1-000123"), 20),
        make<RowBlock>(QStringLiteral("التاريخ"), QStringLiteral("2026-12-14 14:30"), 20),
        make<DividerBlock>(true),
        make<ColsBlock>(QStringList{QStringLiteral("الصنف"), QStringLiteral("الكمية"),
                                    QStringLiteral("السعر"), QStringLiteral("الإجمالي")},
                        weights, aligns, 19, true),
    };
    for (int i = 0; i < lines; ++i)
        blocks.push_back(make<ColsBlock>(
            QStringList{names[i % names.size()], QString::number(1 + i % 3),
                        QStringLiteral("%1.50").arg(10 + i), QStringLiteral("%1.50").arg(20 + i)},
            weights, aligns, 20));
    blocks.push_back(make<DividerBlock>());
    blocks.push_back(make<RowBlock>(QStringLiteral("الإجمالي"), QStringLiteral("1,234.50"), 26, true));
    blocks.push_back(make<RowBlock>(QStringLiteral("نقدي"), QStringLiteral("1,300.00"), 20));
    blocks.push_back(make<RowBlock>(QStringLiteral("الباقي"), QStringLiteral("65.50"), 20));
    blocks.push_back(
        make<TextBlock>(QStringLiteral("ألف ومئتان وأربعة وثلاثون جنيهًا وخمسون قرشًا فقط لا غير"), 17));
    blocks.push_back(make<BarcodeBlock>(QStringLiteral("01-1-000123"), QStringLiteral("code39"), 54));
    blocks.push_back(make<QrBlock>(QStringLiteral("TOVRA|01-1-000123|123450|1765715400000"), 130));
    blocks.push_back(make<TextBlock>(QStringLiteral("توفرا — كل قرش محسوب"), 16));
    blocks.push_back(make<SpaceBlock>(18));
    return blocks;
}

double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    const size_t at = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[at];
}

template <typename F>
void timed(benchmark::State& state, F&& render) {
    std::vector<double> ms;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        render();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["median_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
}

void BM_Receipt40LinesPng(benchmark::State& state) {
    const Blocks blocks = receipt(40);
    timed(state, [&] { benchmark::DoNotOptimize(BlockRenderer::renderOne(blocks, 576, 1)); });
    state.counters["height_px"] = BlockRenderer::renderImage(blocks, 576, 1).height();
}
BENCHMARK(BM_Receipt40LinesPng)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_Receipt40LinesDrawOnly(benchmark::State& state) {
    const Blocks blocks = receipt(40);
    timed(state, [&] { benchmark::DoNotOptimize(BlockRenderer::renderImage(blocks, 576, 1)); });
}
BENCHMARK(BM_Receipt40LinesDrawOnly)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_Receipt40LinesPng58mm(benchmark::State& state) {
    const Blocks blocks = receipt(40);
    timed(state, [&] { benchmark::DoNotOptimize(BlockRenderer::renderOne(blocks, 384, 2.0 / 3.0)); });
}
BENCHMARK(BM_Receipt40LinesPng58mm)->Unit(benchmark::kMillisecond)->Iterations(300);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    LogoBlock::preload(QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
