#include "services/services.h"

#include "core/dates.h"
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "mireld/mireld_database.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/checkout/beep.h"
#include "services/checkout/checkout.h"
#include "services/history/reports.h"
#include "services/history/stock_moves.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/print/blocks.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "services/store_names.h"
#include "services/sync/link/cloud_sync_service.h"

#include <QDebug>
#include <algorithm>

namespace services {

Services::~Services() {
    // Postings have left the open months' newest stock moves stale beside their ledgers: they
    // are made current from the ledgers in memory, so that the next start lists them unread.
    if (db) StockMoves(*db).keepOpenMonths();
}

namespace {

QString dataDirOf(const StartOptions& options) {
    return options.dataDir.isEmpty() ? data::Db::defaultDir() : options.dataDir;
}

mireld::DatabaseFactoryIo& factoryOf(const StartOptions& options) {
    return options.factory ? *options.factory : mireld::databaseFactoryIo();
}

}  // namespace

std::unique_ptr<Services> Services::init(const StartOptions& options) {
    auto s = std::make_unique<Services>();
    s->clock = options.clock ? options.clock : &platform::Clock::instance();
    const platform::Clock& clock = *s->clock;
    // 1. The data folder, its sub-folders and the main database.
    s->db = data::Db::openAt(dataDirOf(options), factoryOf(options), &clock);
    // Whether the newest ledgers hold postings a crash cut short is read from their files on a
    // worker meanwhile: the engine's recovery (4.) asks it once the catalogue is loaded.
    QStringList newest = s->db->months();
    s->db->startLedgerScan(newest.mid(std::max<qsizetype>(0, newest.size() - Engine::kRecoveredMonths)),
                           stores::kPending);
    // The counter's first sale needs this month's ledger: it is opened on a worker meanwhile too.
    s->db->openLedgerAhead(core::monthKey(s->clock->nowMs()));
    // 2. The settings.
    s->settings = options.box ? AppSettings::load(*s->db, *options.box) : AppSettings::load(*s->db);
    // 3. The catalogue: products, categories, promotions, people, levels and balances.
    s->catalog = std::make_unique<Catalog>(*s->db, *s->settings, clock);
    s->catalog->load();
    // 4. The posting engine; it first finishes the postings a crash cut short.
    s->engine = std::make_unique<Engine>(*s->db, *s->settings, *s->catalog, clock);
    s->engine->init();
    s->checkout = std::make_unique<Checkout>(*s->settings, *s->catalog, *s->engine, clock);
    // 5. The users.
    s->auth = std::make_unique<Auth>(*s->db, clock);
    s->auth->load();
    // 6. The print service; it contacts no printer until something prints.
    s->print = std::make_unique<print::PrintService>(*s->settings);
    // 7. The receipt's built-in image and the shop's own logo; never fails.
    print::LogoBlock::preload(s->settings->shopLogo());
    // 8. The scan beeps.
    // 9. The reports (they read sales from the ledgers; the engine joins them when built).
    s->reports = std::make_unique<Reports>(*s->db, *s->catalog);
    // 10. The cloud sync, not started here.
    s->sync = std::make_unique<CloudSyncService>(*s->db, *s->settings, *s->engine, *s->catalog, *s->reports, *s->auth);
    // 11. The retired manager-login settings, and a cloud password an earlier build kept in the clear.
    clearLegacySettings(*s->db, *s->settings);
    sealClearCloudPassword(*s->db, *s->settings);
    // 12. Today's backup, once a day, copied on a worker while the shop face comes up; a
    // failed one is tried again at the next start.
    s->db->startDailyBackupIfNeeded();
    return s;
}

std::optional<QString> languageUnopened(const StartOptions& options) {
    try {
        const std::optional<mireld::ValueMap> settings =
            data::Db::settingsUnopened(dataDirOf(options), factoryOf(options).fileSystem());
        const mireld::Value* lang = settings ? settings->find(setting::kLang.keyView()) : nullptr;
        if (lang && lang->isText()) return lang->asText();
    } catch (const std::exception& e) {
        qWarning().noquote() << "The data folder could not be found:" << e.what();
    }
    return std::nullopt;
}

bool clearLegacySettings(data::Db& db, AppSettings& settings) {
    if (settings.get(setting::kMgrLogin).isEmpty() && settings.get(setting::kMgrPass).isEmpty()) return false;
    settings.setMany(
        SettingsChange().clear(setting::kMgrLogin).clear(setting::kMgrPass).clear(setting::kMgrRecAt));
    db.main().compact();
    return true;
}

}  // namespace services
