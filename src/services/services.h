#pragma once
// The composition root: every long-lived service of the program, built once at start-up in a
// fixed order. Whoever builds it owns it (the program's start, a test's fixture) and hands each
// screen what it needs; it is destroyed before the application object.
//
// Services::init builds them in this order, each step finished before the next: the data
// folder and main database, the settings, the catalogue (loaded), the posting engine (with the
// postings a crash cut short finished), the checkout (an empty cart), the users
// (loaded), the print service (no printer contacted), the receipt images, the scan beeps on or
// off, the reports, the cloud sync
// (not started), the clean-up of the retired manager-login settings (one write and a
// compaction, only when one of them is set), and the daily backup. Any step's
// exception reaches the caller, with what earlier steps wrote left written; the next start runs the same
// steps again.
#include <QString>
#include <memory>
#include <optional>

namespace data {
class Db;
}
namespace mireld {
class DatabaseFactoryIo;
}
namespace platform {
class Clock;
class SecretBox;
}
namespace print {
class PrintService;
}

namespace services {

class AppSettings;
class Auth;
class Catalog;
class Checkout;
class Engine;
class Reports;
class SyncService;

// Where a start looks for its data. The program passes nothing and gets this computer's data
// folder; tests and tools name a folder of their own.
struct StartOptions {
    QString dataDir;                               // empty: Db::defaultDir()
    mireld::DatabaseFactoryIo* factory = nullptr;  // null: the process's factory
    const platform::SecretBox* box = nullptr;      // null: the current user's
    const platform::Clock* clock = nullptr;        // null: the process's; must outlive the services
};

struct Services {
    // The one clock every service stamps and decides by; the composition hands it to each.
    const platform::Clock* clock = nullptr;
    std::unique_ptr<data::Db> db;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<Catalog> catalog;
    std::unique_ptr<Engine> engine;
    std::unique_ptr<Checkout> checkout;  // the sale before it is posted
    std::unique_ptr<Auth> auth;
    std::unique_ptr<print::PrintService> print;
    std::unique_ptr<Reports> reports;
    std::unique_ptr<SyncService> sync;

    ~Services();

    // Builds every service in the order above. Throws whatever a step throws.
    static std::unique_ptr<Services> init(const StartOptions& options = {});
};

// The UI language setting ("lang") of the data folder a start with these options opens, read
// without opening the folder (Db::settingsUnopened): the language a start that failed, the
// folder held by another window, can still speak in. None when the folder does not tell.
// Never throws.
std::optional<QString> languageUnopened(const StartOptions& options);

// The retired manager-login settings: when mgrLogin or mgrPass is set, writes all three keys
// as null in one write and compacts the main database so its file keeps no copy of them.
// Answers whether it did. Failures reach the caller.
bool clearLegacySettings(data::Db& db, AppSettings& settings);

}  // namespace services
