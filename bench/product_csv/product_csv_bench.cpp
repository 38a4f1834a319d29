// A new shop's first import on a catalogue of 50,000 products: 10,000 new lines with opening
// quantities and categories, the same lines again with new prices (every line an update), and
// the export of everything; on the machine's disk, where every device flush waits, and in
// memory-backed storage (/dev/shm), where a flush costs nothing. Prints the seconds of each
// step, its device flushes and the catalogue's change notifications (each rebuilds an open
// products page).
#include "data/category.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "data/product.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/products/product_csv.h"
#include "services/products/product_csv_import.h"
#include "services/settings/app_settings.h"
#include "support/flush_counting_file_system.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>
#include <chrono>

namespace {

// Sizes of the seeded catalogue, of each import file, and of the seeded category set.
constexpr int kProducts = 50'000;
constexpr int kLines = 10'000;
constexpr int kCategories = 40;


// Cycles through eight kind words by i mod 8; for example, i = 12 gives the fifth.
QString kind(int i) {
    static const char16_t* const kinds[] = {u"زيت", u"أرز", u"شاي", u"سكر", u"مكرونة", u"جبنة", u"لبن", u"عصير"};
    return QString::fromUtf16(kinds[i % 8]);
}

// The file: new barcodes, Arabic names, a quantity on every line, one of 40 categories (half of
// them new to the shop), one line in ten weighed.
QString importFile(int pricePiasters) {
    // Starts from the header productCsvHeader returns and adds one line per index; the fields are
    // filled in placeholder order.
    QString text = services::productCsvHeader() + u'\n';
    for (int i = 0; i < kLines; ++i) {
        const bool weighed = i % 10 == 0;
        // Line i = 12 with 1000 piasters gets barcode "69" plus 12 padded to 11 digits, price
        // (1000 + 12) / 100 = 10.12, quantity 13 pieces, and category "قسم 32". Categories run
        // from 20 to 59 while the seed has 0 to 39, so half already exist. A price argument of
        // 1250 keeps every barcode and only moves each price up by 2.50.
        text += QStringLiteral("%1 صنف جديد %2,%3,%4,%5,%6,%7,%8,14.0\n")
                    .arg(kind(i))
                    .arg(i)
                    .arg(QStringLiteral("69%1").arg(i, 11, 10, QChar(u'0')))
                    .arg(QString::number((pricePiasters + i % 500) / 100.0, 'f', 2))
                    .arg(QStringLiteral("7.25"))
                    .arg(weighed ? QStringLiteral("2.500") : QString::number(1 + i % 40))
                    .arg(weighed ? QStringLiteral("kg") : QStringLiteral("piece"))
                    .arg(QStringLiteral("قسم %1").arg(i % kCategories + kCategories / 2));
    }
    return text;
}

// Each iteration builds a fresh database under base, seeds it, builds the services on it, and
// times the three steps. All setup happens before the first step, so none of it is counted.
void run(benchmark::State& state, const QString& base) {
    for (auto _ : state) {
        // QTemporaryDir needs the parent directory to exist; mkpath creates it if it is missing.
        QDir().mkpath(base);
        QTemporaryDir dir(base + QStringLiteral("/tovra-csv-bench-XXXXXX"));
        // Handing the counting file system to the factory routes the database's file access
        // through it, so fs.flushes() can count device flushes.
        benchsupport::FlushCountingFileSystem fs;
        mireld::DatabaseFactoryIo factory(fs);
        auto db = data::Db::openAt(dir.filePath("data"), factory);
        // All 40 categories and the 50,000 products with their levels are written in one
        // transaction.
        db->main().transaction([&](mireld::MireldTransaction& txn) {
            for (int c = 0; c < kCategories; ++c) {
                const QString id = QStringLiteral("c%1").arg(c);
                data::dbPut(txn, data::st("categories"), id,
                            data::Category{.id = id, .name = QStringLiteral("قسم %1").arg(c), .sort = c}.toMap());
            }
            for (int i = 0; i < kProducts; ++i) {
                const data::Product p{.id = QStringLiteral("p%1").arg(i, 6, 10, QChar(u'0')),
                                      .name = kind(i) + QStringLiteral(" قديم %1").arg(i),
                                      .barcode = QStringLiteral("62%1").arg(i, 11, 10, QChar(u'0')),
                                      .categoryId = QStringLiteral("c%1").arg(i % kCategories),
                                      .price = 100 + i % 5000,
                                      .cost = 80 + i % 4000};
                data::dbPut(txn, data::st("products"), p.id, p.toMap());
                // Every seeded product gets a stock level of 5000.
                data::dbPut(txn, data::st("levels"), p.id, mireld::ValueMap{{"id", p.id}, {"qty", 5000}});
            }
        });
        auto box = platform::makeKeyFileSecretBox(dir.filePath("key/secret.key"));
        auto settings = services::AppSettings::load(*db, *box);
        services::Catalog catalog(*db, *settings, platform::Clock::instance());
        catalog.load();
        services::Engine engine(*db, *settings, catalog, platform::Clock::instance());
        engine.init();
        int notifications = 0;
        // Connected after catalog.load(), so only changes made after loading are counted.
        QObject::connect(&catalog, &services::Catalog::changed, [&] { ++notifications; });
        const services::Actor actor{QStringLiteral("u1"), QStringLiteral("owner")};

        const auto key = [](const char* name, const char* figure) {
            return (QString::fromLatin1(name) + u'_' + QString::fromLatin1(figure)).toStdString();
        };
        // Records the time, flush delta and notification delta of fn as counters named like
        // "import_new_s", "import_new_flushes" and "import_new_notices".
        const auto step = [&](const char* name, auto&& fn) {
            const qint64 flushesBefore = fs.flushes();
            const int notificationsBefore = notifications;
            const auto t0 = std::chrono::steady_clock::now();
            fn();
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            state.counters[key(name, "s")] = s;
            state.counters[key(name, "flushes")] = double(fs.flushes() - flushesBefore);
            state.counters[key(name, "notices")] = double(notifications - notificationsBefore);
        };
        // Both files are built before any step starts, so generating the text is not timed.
        const QString first = importFile(1000), again = importFile(1250);
        services::ProductCsvImport result;
        step("import_new", [&] {
            result = services::ProductCsvImporter(catalog, engine, actor, {}).importText(first);
        });
        // The step timings stay recorded; the run is only marked as skipped.
        if (result.count != kLines) state.SkipWithError("the first import did not take every line");
        step("import_again", [&] {
            result = services::ProductCsvImporter(catalog, engine, actor, {}).importText(again);
        });
        if (result.count != kLines) state.SkipWithError("the second import did not take every line");
        int exported = 0;
        step("export", [&] {
            // productCsvBytes runs inside the step, so turning the text into bytes counts toward
            // the export time.
            const auto e = services::exportProductCsv(catalog, true);
            exported = e.count;
            benchmark::DoNotOptimize(services::productCsvBytes(e.text));
        });
        // Read after both imports, so it includes whatever the first import added to the 50,000
        // seeded products.
        state.counters["products"] = double(catalog.products().size());
        state.counters["exported"] = exported;
        // Closes the database before the temporary directory goes out of scope and removes its
        // files.
        db->close();
    }
}

void BM_ProductCsv_Disk(benchmark::State& state) {
    run(state, QDir::tempPath());
}
void BM_ProductCsv_Memory(benchmark::State& state) {
    // Memory-backed storage, where flushes cost nothing, as a contrast to the disk variant.
    run(state, QStringLiteral("/dev/shm"));
}
// One iteration each: every run seeds a 50,000-product database from scratch.
BENCHMARK(BM_ProductCsv_Disk)->Unit(benchmark::kSecond)->Iterations(1);
BENCHMARK(BM_ProductCsv_Memory)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
