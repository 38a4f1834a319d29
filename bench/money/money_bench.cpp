// Cost of the text forms that run for every line of every list and every printed line.
#include "core/arabic_search.h"
#include "core/arabic_words.h"
#include "core/money.h"
#include "core/scale_barcode.h"

#include <benchmark/benchmark.h>

namespace {

// Adding 7 each time keeps a new amount going into every call.
void BM_fmtMoney(benchmark::State& state) {
    qint64 amount = 123456789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::fmtMoney(amount));
        amount += 7;
    }
}
BENCHMARK(BM_fmtMoney);

void BM_fmtQty(benchmark::State& state) {
    qint64 qty = 1250;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::fmtQty(qty));
        qty += 3;
    }
}
BENCHMARK(BM_fmtQty);

// Arg 0 parses the ASCII text. Arg 1 parses the same figure typed with Arabic-Indic digits and the
// Arabic decimal separator.
void BM_parseMoney(benchmark::State& state) {
    const QString typed = state.range(0) ? QString::fromUtf16(u"\u0661,\u0662\u0663\u0664\u066B\u0665\u0666")
                                         : QStringLiteral("1,234.56");
    for (auto _ : state) benchmark::DoNotOptimize(core::parseMoney(typed));
    state.SetLabel(state.range(0) ? "Arabic-Indic" : "ASCII");
}
BENCHMARK(BM_parseMoney)->Arg(0)->Arg(1);

// The time advances one hour per call, so the day key changes every 24 iterations.
void BM_dayKey(benchmark::State& state) {
    qint64 ms = 1'782'864'000'000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(core::dayKey(ms));
        ms += 3'600'000;
    }
}
BENCHMARK(BM_dayKey);

void BM_normalizeArabic(benchmark::State& state) {
    // A typical product name: hamza forms, teh marbuta, a diacritic, digits and Latin.
    const QString name = QString::fromUtf16(
        u"\u0645\u064A\u0627\u0647 \u0623\u0645\u0644 \u0645\u0639\u062F\u0646\u064A\u0651\u0629 "
        u"\u0661\u066B\u0665 \u0644\u062A\u0631 Water");
    for (auto _ : state) benchmark::DoNotOptimize(core::normalizeArabic(name));
    // Bytes counted are characters × sizeof(QChar), which is two bytes each.
    state.SetBytesProcessed(state.iterations() * name.size() * qint64(sizeof(QChar)));
}
BENCHMARK(BM_normalizeArabic);

void BM_tafqeet(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::tafqeet(123456));
}
BENCHMARK(BM_tafqeet);

// The barcode is built once outside the loop, so only parsing is timed.
void BM_scaleBarcode(benchmark::State& state) {
    const QString price = QStringLiteral("21");
    const QString weight = QStringLiteral("20");
    const QString code = core::buildScaleBarcode(false, u"42", price, 1250, weight);
    for (auto _ : state) benchmark::DoNotOptimize(core::parseScaleBarcode(code, price, weight));
}
BENCHMARK(BM_scaleBarcode);

}  // namespace

// All six text-form benchmarks run from this one main.
BENCHMARK_MAIN();
