// Rendering a 40-line receipt at 80 mm, as the till does after every sale: the whole image with
// PNG encoding (the preview), the drawing alone, and the PDF a printer is sent; and a long A4
// report made into its PDF. Prints the median and the 99th percentile of single renders; the
// till must not wait, so the aim is under 15 ms.
#include "platform/pdf_writer.h"
#include "services/print/block_renderer.h"
#include "services/print/blocks.h"
#include "services/print/logo_images.h"
#include "services/print/paper_geometry.h"

#include <benchmark/benchmark.h>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

namespace {

using namespace print;

// Wraps a new const T in a shared pointer and returns it as BlockPtr, so one Blocks list can hold
// blocks of different kinds; the arguments go straight to T's constructor.
template <typename T, typename... Args>
BlockPtr make(Args&&... args) {
    return std::make_shared<const T>(std::forward<Args>(args)...);
}

// Builds the receipt the benchmarks draw. The top part is a logo, shop name, address, title, two
// invoice rows, a divider and a bold column heading. Then come `lines` item rows, and after them a
// divider, three total rows, the amount in words, a barcode, a QR code, a footer and trailing
// space.
Blocks receipt(int lines) {
    // Relative widths of the four columns, shared by the heading and every item row so the rows
    // line up under it; the first column gets 4 of the 9 shares, about 44% of the width.
    const QList<double> weights = {4, 1.3, 1.7, 2};
    const QList<TextAlign> aligns = {TextAlign::start, TextAlign::center, TextAlign::end, TextAlign::end};
    // Item rows cycle through these five names, so the text mixes Arabic and Latin script.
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
    // Row i takes name i mod 5, quantity 1 + i mod 3, and prices that grow with i. For example,
    // row 7 gets the third name, quantity 2, price 17.50 and total 27.50.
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
    blocks.push_back(make<TextBlock>(QStringLiteral("توفرا — كل توفرا محسوب"), 16));
    blocks.push_back(make<SpaceBlock>(18));
    return blocks;
}

// Sorts a copy of the samples and returns the one at rank p, with the rank rounded to the nearest
// index. With 300 samples and p = 0.99 the index is 0.99 × 299 + 0.5 = 296.51, truncated to 296.
// std::min keeps the index at the last sample for any p of 1 or more.
double percentile(std::vector<double> samples, double p) {
    std::sort(samples.begin(), samples.end());
    const size_t at = std::min(samples.size() - 1, size_t(p * double(samples.size() - 1) + 0.5));
    return samples[at];
}

// Runs render once per benchmark iteration and times only that call with steady_clock, in
// milliseconds. The median and 99th percentile of those single runs become counters after the
// loop.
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
    // DoNotOptimize keeps the render from being dropped, since its result is otherwise unused.
    timed(state, [&] { benchmark::DoNotOptimize(BlockRenderer::renderOne(blocks, 576, 1)); });
    // The height is taken from one extra render after the timed loop, so it adds nothing to the
    // timings.
    state.counters["height_px"] = BlockRenderer::renderImage(blocks, 576, 1).height();
}
// A fixed 300 iterations gives 300 samples, so the 99th percentile is the 297th smallest.
BENCHMARK(BM_Receipt40LinesPng)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_Receipt40LinesDrawOnly(benchmark::State& state) {
    const Blocks blocks = receipt(40);
    // Same receipt and width as the PNG benchmark but renderImage alone, so the gap between the
    // two is the cost of what renderOne adds to the drawing.
    timed(state, [&] { benchmark::DoNotOptimize(BlockRenderer::renderImage(blocks, 576, 1)); });
}
BENCHMARK(BM_Receipt40LinesDrawOnly)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_Receipt40LinesPng58mm(benchmark::State& state) {
    const Blocks blocks = receipt(40);
    // The scale 2/3 equals 384/576, so the layout shrinks in step with the narrower width.
    timed(state, [&] { benchmark::DoNotOptimize(BlockRenderer::renderOne(blocks, 384, 2.0 / 3.0)); });
}
BENCHMARK(BM_Receipt40LinesPng58mm)->Unit(benchmark::kMillisecond)->Iterations(300);

// A roll page as the print service makes it: 8 dots per millimetre, centred on 80 mm.
platform::RasterPage rollPage(const QImage& image) {
    // The page is 80 mm wide and as tall as the image in millimetres. With kDotsPerMm at 8, as the
    // comment above says, a 2,000-pixel image gives a 250 mm page; imagePlacement then positions
    // the image on that page.
    const platform::PageFormat format = platform::PageFormat::mm(80, image.height() / double(kDotsPerMm));
    return {image, format, imagePlacement(QStringLiteral("t80"), format, image.width(), image.height())};
}

// Builds a report of a bold title followed by `rows` four-column rows whose first column takes
// half the width. For example, row 5 reads "صنف رقم 5", 5, 15.25, 35.75.
Blocks report(int rows) {
    Blocks blocks = {make<TextBlock>(QStringLiteral("تقرير المبيعات"), 30, true)};
    const QList<double> weights = {3, 1, 1, 1};
    const QList<TextAlign> aligns = {TextAlign::start, TextAlign::end, TextAlign::end, TextAlign::end};
    for (int i = 0; i < rows; ++i)
        blocks.push_back(make<ColsBlock>(
            QStringList{QStringLiteral("صنف رقم %1").arg(i), QString::number(i),
                        QStringLiteral("%1.25").arg(i * 3), QStringLiteral("%1.75").arg(i * 7)},
            weights, aligns, 20));
    return blocks;
}

// The page images read back from PNG bytes, as printing did before it drew straight into the
// PDF: the reference the two below are measured against.
void BM_Receipt40LinesPdfViaPng(benchmark::State& state) {
    const Blocks blocks = receipt(40);
    timed(state, [&] {
        // Decoding happens inside the timed span, so the PNG round trip is part of the
        // measurement.
        const QImage image = QImage::fromData(BlockRenderer::renderOne(blocks, 576, 1), "PNG");
        benchmark::DoNotOptimize(platform::PdfWriter::write({rollPage(image)}));
    });
}
BENCHMARK(BM_Receipt40LinesPdfViaPng)->Unit(benchmark::kMillisecond)->Iterations(300);

// Renders the 150-row report onto pages 1240 pixels wide, scaled by 1240/576 (about 2.15) from the
// 576-dot layout, and writes them as one A4 PDF. pageCount is rewritten each iteration and
// reported once after the loop.
void BM_ReportA4PdfViaPng(benchmark::State& state) {
    const Blocks blocks = report(150);
    int pageCount = 0;
    timed(state, [&] {
        QList<platform::RasterPage> pages;
        for (const QByteArray& png : BlockRenderer::renderPages(blocks, 1240, 1240.0 / 576))
            pages.append({QImage::fromData(png, "PNG"), platform::PageFormat::a4(), {}});
        pageCount = int(pages.size());
        benchmark::DoNotOptimize(platform::PdfWriter::write(pages));
    });
    state.counters["pages"] = pageCount;
}
BENCHMARK(BM_ReportA4PdfViaPng)->Unit(benchmark::kMillisecond)->Iterations(40);

// The one-bit drawings straight into the PDF, as printing does now.
void BM_Receipt40LinesPdf(benchmark::State& state) {
    const Blocks blocks = receipt(40);
    timed(state, [&] {
        benchmark::DoNotOptimize(
            platform::PdfWriter::write({rollPage(BlockRenderer::renderBits(blocks, 576, 1))}));
    });
}
BENCHMARK(BM_Receipt40LinesPdf)->Unit(benchmark::kMillisecond)->Iterations(300);

void BM_ReportA4Pdf(benchmark::State& state) {
    const Blocks blocks = report(150);
    timed(state, [&] {
        QList<platform::RasterPage> pages;
        // Same page size and scale as the PNG-based report benchmark, so the two timings compare
        // directly.
        for (const QImage& image : BlockRenderer::renderPageBits(blocks, 1240, 1240.0 / 576))
            pages.append({image, platform::PageFormat::a4(), {}});
        benchmark::DoNotOptimize(platform::PdfWriter::write(pages));
    });
}
BENCHMARK(BM_ReportA4Pdf)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace

int main(int argc, char** argv) {
    // Sets the Qt platform to offscreen only when the variable is unset or empty, so the
    // benchmarks run without a display; a value already set is kept.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // The QGuiApplication must exist before any rendering, since Qt needs it for fonts and
    // painting.
    QGuiApplication app(argc, argv);
    // Called once before any benchmark runs, so whatever it does falls outside every timed span.
    LogoBlock::preload(QString());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
