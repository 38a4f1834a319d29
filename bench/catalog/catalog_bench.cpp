// What the counter feels of the catalogue on a supermarket's 50,000 products with Arabic
// names: the load at start-up, one scan per scanner read (barcode, carton, weight and price
// labels, a miss), one search per keystroke (one to three words, with and without a category,
// a common word that fills the page early and a rare one that visits every product), and one
// product save with its index update. Each timed call is measured alone; the figures are the
// median and the 99th percentile in microseconds.
#include "core/scale_barcode.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/settings/app_settings.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <vector>

using data::Product;

namespace {

constexpr int kProducts = 50'000;
constexpr int kCategories = 40;

const char16_t* const kKinds[] = {u"زيت",  u"أرز",    u"شاي",   u"سكر",    u"مكرونة", u"جبنة",   u"لبن",
                                  u"عصير", u"بسكويت", u"شيبسي", u"صابون",  u"شامبو",  u"مناديل", u"تونة",
                                  u"فول",  u"عدس",    u"قهوة",  u"كاكاو",  u"زبادي",  u"بيض",    u"خل",
                                  u"ملح",  u"صلصة",   u"مربى",  u"عسل",    u"كيك",    u"ويفر",   u"مياه",
                                  u"كولا", u"دقيق",   u"سمنة",  u"لانشون", u"بطاطس",  u"خبز",    u"توست"};
const char16_t* const kBrands[] = {u"عافية", u"كريستال", u"الضحى",  u"الأسرة", u"جهينة",    u"المراعي",
                                   u"دومتي", u"العروسة", u"ليبتون", u"ريجينا", u"الملكة",   u"هاينز",
                                   u"كوكي",  u"بيتي",    u"فاين",   u"زيرو",   u"برسيل",    u"تايد",
                                   u"نستله", u"الوادي",  u"صافولا", u"حلواني", u"أمريكانا", u"فارم",
                                   u"النيل", u"الشرق",   u"الفجر",  u"السنبلة"};
const char16_t* const kTraits[] = {u"كلاسيك",     u"لايت", u"بالفراولة", u"بالشوكولاتة",
                                   u"سادة",       u"حار",  u"بالليمون",  u"خالي الدسم",
                                   u"كامل الدسم", u"فاخر", u"اقتصادي",   u"طبيعي"};
const char16_t* const kSizes[] = {u"250 جم", u"500 جم", u"1 كجم",   u"1.5 لتر",
                                  u"1 لتر",  u"6 قطع",  u"عبوة 12", u"كبير"};

template <typename T, size_t N>
QString pick(QRandomGenerator& rng, const T (&list)[N]) {
    return QString::fromUtf16(list[rng.bounded(quint32(N))]);
}

QString ean13(qint64 twelve) {
    const QString head = QStringLiteral("%1").arg(twelve, 12, 10, QChar(u'0'));
    return head + QString::number(*core::ean13CheckDigit(head));
}

struct Shop {
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<data::Db> db;
    std::unique_ptr<platform::SecretBox> box;
    std::unique_ptr<services::AppSettings> settings;
    std::unique_ptr<services::Catalog> catalog;
    QStringList barcodes, cartons;
    QStringList weighedPlus;  // PLUs of weighed products priced above 0
    QStringList categoryIds;
};

// The generated shop in a new temporary folder under parent (the system's when empty).
std::unique_ptr<Shop> makeShop(const QString& parent) {
    auto made = std::make_unique<Shop>();
    Shop& out = *made;
    out.dir = parent.isEmpty() ? std::make_unique<QTemporaryDir>()
                               : std::make_unique<QTemporaryDir>(parent + "/tovra-bench-XXXXXX");
    out.db = data::Db::openAt(out.dir->filePath("data"), mireld::databaseFactoryIo());
    out.box = platform::makeKeyFileSecretBox(out.dir->filePath("key/secret.key"));
    out.settings = services::AppSettings::load(*out.db, *out.box);
    QRandomGenerator rng(20261214);
    for (int c = 0; c < kCategories; ++c) out.categoryIds.append(QStringLiteral("cat-%1").arg(c));
    out.db->main().transaction([&](mireld::MireldTransaction& txn) {
        for (int i = 0; i < kProducts; ++i) {
            Product p{.id = QStringLiteral("p%1").arg(i, 6, 10, QChar(u'0')),
                      .name = pick(rng, kKinds) + u' ' + pick(rng, kBrands) + u' ' + pick(rng, kTraits) +
                              u' ' + pick(rng, kSizes),
                      .barcode = ean13(622'000'000'000LL + i),
                      .categoryId = out.categoryIds[int(rng.bounded(kCategories))],
                      .price = 100 + rng.bounded(20'000),
                      .cost = 80 + rng.bounded(15'000),
                      .minStock = rng.bounded(4) ? 0 : 5000,
                      .active = rng.bounded(50) != 0,
                      .createdAt = 1,
                      .updatedAt = 1};
            if (i % 20 == 0) {  // one in twenty is weighed and has a PLU
                p.weighted = true;
                p.plu = QString::number(i / 20 + 1);
                if (p.active)
                    out.weighedPlus.append(QStringLiteral("%1").arg(i / 20 + 1, 5, 10, QChar(u'0')));
            } else if (i % 7 == 0) {
                p.packSize = 12'000;
                p.cartonBarcode = ean13(623'000'000'000LL + i);
                if (p.active) out.cartons.append(p.cartonBarcode);
            }
            if (i % 11 == 0) p.altBarcodes = {ean13(624'000'000'000LL + i)};
            if (p.active) out.barcodes.append(p.barcode);
            data::dbPut(txn, data::st("products"), p.id, p.toMap());
            data::dbPut(txn, data::st("levels"), p.id,
                        mireld::ValueMap{{"id", p.id}, {"qty", qint64(rng.bounded(100'000))}});
        }
    });
    out.catalog = std::make_unique<services::Catalog>(*out.db, *out.settings, platform::Clock::instance());
    out.catalog->load();
    return made;
}

Shop& shop() {
    static const std::unique_ptr<Shop> s = makeShop({});
    return *s;
}

// The same shop in memory-backed files (/dev/shm): a save's cost without the disk's flush,
// which on a busy or slow disk dominates and is the database engine's, not the catalogue's.
Shop& memoryShop() {
    static const std::unique_ptr<Shop> s = makeShop(QStringLiteral("/dev/shm"));
    return *s;
}

// Times each call alone and reports its median and 99th percentile in microseconds.
template <typename Fn>
void timed(benchmark::State& state, Fn&& fn) {
    std::vector<double> us;
    us.reserve(size_t(state.max_iterations));
    size_t i = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        fn(i++);
        const auto t1 = std::chrono::steady_clock::now();
        us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, size_t(double(us.size()) * 0.99))];
    state.counters["max_us"] = us.back();
}

void BM_Load(benchmark::State& state) {
    Shop& s = shop();
    timed(state, [&](size_t) { s.catalog->load(); });
    state.counters["products"] = double(s.catalog->products().size());
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond)->Iterations(10);

enum class Code { Barcode, Carton, WeightLabel, PriceLabel, Miss };

void BM_Scan(benchmark::State& state) {
    Shop& s = shop();
    const auto kind = Code(state.range(0));
    QStringList codes;
    for (int i = 0; i < 1000; ++i) {
        switch (kind) {
            case Code::Barcode:
                codes.append(s.barcodes[(i * 7919) % s.barcodes.size()]);
                break;
            case Code::Carton:
                codes.append(s.cartons[(i * 7919) % s.cartons.size()]);
                break;
            case Code::WeightLabel:
            case Code::PriceLabel: {
                const QString plu = s.weighedPlus[(i * 31) % s.weighedPlus.size()];
                const bool price = kind == Code::PriceLabel;
                codes.append(core::buildScaleBarcode(price, plu, u"21", 250 + i, u"20"));
                break;
            }
            case Code::Miss:
                codes.append(ean13(999'000'000'000LL + i));
                break;
        }
    }
    int found = 0;
    timed(state, [&](size_t i) {
        const auto r = s.catalog->scan(codes[qsizetype(i % size_t(codes.size()))]);
        found += r.has_value();
        benchmark::DoNotOptimize(r);
    });
    state.counters["found_pct"] = 100.0 * found / double(state.iterations());
}
BENCHMARK(BM_Scan)
    ->ArgName("barcode0_carton1_weight2_price3_miss4")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(20'000);

// Queries of one, two and three words: common words fill a page of 60 early, rare ones (a
// barcode's digits, a word no product has) make the search visit every product.
const char16_t* const kQueries[] = {
    u"زيت",
    u"زيت عافيه",
    u"زيت عافيه لتر",  // common
    u"62200004",
    u"كاكاو ليبتون",
    u"كاكاو ليبتون فاخر",  // rare
    u"غير موجود",
    u"",  // none, and the blank query
};

void BM_Search(benchmark::State& state) {
    Shop& s = shop();
    const QString query = QString::fromUtf16(kQueries[state.range(0)]);
    const bool byCategory = state.range(1) != 0;
    qsizetype hits = 0;
    timed(state, [&](size_t i) {
        const QString category = byCategory ? s.categoryIds[qsizetype(i % kCategories)] : QString();
        const auto r = s.catalog->search(query, category);
        hits = r.size();
        benchmark::DoNotOptimize(r);
    });
    state.SetLabel(query.toStdString());
    state.counters["hits"] = double(hits);
}
BENCHMARK(BM_Search)
    ->ArgNames({"query", "category"})
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6, 7}, {0, 1}})
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300);

// One product save as the editor makes it: a new name and barcode (the indexes change), or a
// new price (they do not). With the database commit and its device flush.
void BM_SaveProduct(benchmark::State& state) {
    Shop& s = state.range(1) ? memoryShop() : shop();
    const bool renamed = state.range(0) != 0;
    QRandomGenerator rng(5);
    timed(state, [&](size_t i) {
        const QString id = QStringLiteral("p%1").arg(rng.bounded(kProducts), 6, 10, QChar(u'0'));
        Product p = s.catalog->products().value(id);
        if (renamed) {
            p.name = QStringLiteral("صنف معدل %1 ").arg(i) + p.name;
            p.barcode = ean13(625'000'000'000LL + qint64(i));
        } else {
            p.price += 25;
        }
        s.catalog->saveProduct(p);
    });
}
BENCHMARK(BM_SaveProduct)
    ->ArgNames({"renamed", "shm"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
