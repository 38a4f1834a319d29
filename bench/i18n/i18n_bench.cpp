// What translation costs: tr in each language, trf, and building the table at first use.
#include "core/i18n.h"
#include "core/ids.h"
#include "core/text_table.h"

#include <benchmark/benchmark.h>

#include <QFile>

namespace {

QByteArray builtInTableData() {
    QFile f(QStringLiteral(":/tovra/core/text_table.jsonl"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every key of the table in turn, so lookups do not all hit one hot slot.
const QStringList& keys() {
    return i18n::TextTable::instance().keys();
}

// Argument 0: Arabic (no lookup at all); 1: English (one hash lookup).
void BM_TrEveryKey(benchmark::State& state) {
    i18n::setAppLang(state.range(0) ? QStringLiteral("en") : QStringLiteral("ar"));
    const QStringList& k = keys();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(i18n::tr(k[i]));
        i = (i + 1) % k.size();
    }
    i18n::setAppLang(QStringLiteral("ar"));
}
BENCHMARK(BM_TrEveryKey)->Arg(0)->Arg(1);

void BM_TrEnglishMiss(benchmark::State& state) {
    i18n::setAppLang(QStringLiteral("en"));
    const QString text = QStringLiteral("a text that has no row in the table");
    for (auto _ : state) benchmark::DoNotOptimize(i18n::tr(text));
    i18n::setAppLang(QStringLiteral("ar"));
}
BENCHMARK(BM_TrEnglishMiss);

void BM_TrfTwoArgs(benchmark::State& state) {
    i18n::setAppLang(QStringLiteral("en"));
    const QString text = QStringLiteral("{0} invoices, {1} each");
    for (auto _ : state) benchmark::DoNotOptimize(i18n::trf(text, {QStringLiteral("12.50"), 3}));
    i18n::setAppLang(QStringLiteral("ar"));
}
BENCHMARK(BM_TrfTwoArgs);

// The one-time cost paid by the first English tr of the process.
void BM_BuildTable(benchmark::State& state) {
    const QByteArray data = builtInTableData();
    for (auto _ : state) benchmark::DoNotOptimize(i18n::TextTable::fromJsonLines(data));
    state.counters["rows"] = double(i18n::TextTable::fromJsonLines(data).rowCount());
}
BENCHMARK(BM_BuildTable)->Unit(benchmark::kMillisecond);

void BM_UuidV7(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::uuidV7(1797238800000));
}
BENCHMARK(BM_UuidV7);

void BM_ShortId(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(core::shortId());
}
BENCHMARK(BM_ShortId);

}  // namespace

BENCHMARK_MAIN();
