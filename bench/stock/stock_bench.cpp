// The stock destination on the five-year shop of bench/shop (50,000 products, 300 sales a day):
// the balances search, from one keystroke to the repainted list (median and 99th percentile
// over names typed letter by letter), and the moves tab, from showing it to the painted list
// of its last 30 days: the first showing on a shop without the newest moves kept beside its
// ledgers (which makes them), the later ones, and the first showing after a start that followed
// a posting and the program's close (target: under 150 ms).
//
//   tovra_stock_bench [--shop DIR]
//
// DIR holds a shop made by tovra_shop_bench (its main database and month ledgers are copied
// into a temporary folder, so the shop is left as it was); without it one is generated in a
// temporary folder first, which takes minutes.
#include "support/five_year_shop.h"

#include "core/dates.h"
#include "data/app_user.h"
#include "data/db.h"
#include "mireld/database_factory_io.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/back_office/stock_records.h"
#include "services/catalog/catalog.h"
#include "services/history/stock_moves.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"
#include "services/sync/link/sync_service.h"
#include "ui/checkout/fixed_session.h"
#include "ui/shell/shop_context.h"
#include "ui/stock/stock_screen.h"
#include "ui/widgets/card_list.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using benchsupport::msSince;
using Steady = std::chrono::steady_clock;

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

class NoSync final : public services::SyncService {
  public:
    void start() override {}
    void syncNow() override {}
};

// Copies the main database and the month ledgers from..to of the shop in from into to, with
// the newest moves kept beside them.
void copyShop(const QString& from, const QString& to, qint64 fromMs, qint64 toMs) {
    QDir().mkpath(to + QStringLiteral("/ledger"));
    for (const char* name : {"main.db", "main.db.commit"})
        QFile::copy(from + u'/' + QString::fromLatin1(name), to + u'/' + QString::fromLatin1(name));
    const QDate first = QDateTime::fromMSecsSinceEpoch(fromMs).date(), last = QDateTime::fromMSecsSinceEpoch(toMs).date();
    for (QDate m(first.year(), first.month(), 1); m <= last; m = m.addMonths(1)) {
        const QString base = QStringLiteral("/ledger/%1-%2.db").arg(m.year()).arg(m.month(), 2, 10, QChar(u'0'));
        QFile::copy(from + base, to + base);
        QFile::copy(from + base + QStringLiteral(".commit"), to + base + QStringLiteral(".commit"));
        const QString kept = base.chopped(3) + QStringLiteral(".moves");
        if (QFile::exists(from + kept)) QFile::copy(from + kept, to + kept);
    }
}

// The shop face's services over the data folder dir, as the bench's screens need them.
struct Composition {
    Composition(const QString& dir, const platform::SecretBox& box)
        : db(data::Db::openAt(dir, mireld::databaseFactoryIo())),
          settings(services::AppSettings::load(*db, box)),
          catalog(std::make_unique<services::Catalog>(*db, *settings, platform::Clock::instance())),
          engine((catalog->load(), std::make_unique<services::Engine>(*db, *settings, *catalog, platform::Clock::instance()))),
          auth(std::make_unique<services::Auth>(*db, platform::Clock::instance())),
          context{*settings, *auth, owner, *engine, sync} {
        context.catalog = catalog.get();
    }
    ~Composition() { db->close(); }

    std::unique_ptr<data::Db> db;
    std::unique_ptr<services::AppSettings> settings;
    std::unique_ptr<services::Catalog> catalog;
    std::unique_ptr<services::Engine> engine;
    std::unique_ptr<services::Auth> auth;
    NoSync sync;
    ui::FixedSession owner{data::AppUser{.id = "u1", .name = "Owner", .role = "owner"}};
    ui::ShopContext context;
};

// Shows the moves tab times times, each from another tab, to its painted list: the times, ms.
std::vector<double> showMoves(ui::StockScreen& screen, int times) {
    std::vector<double> shows;
    for (int i = 0; i < times; ++i) {
        screen.tabs()->setCurrentIndex(ui::StockScreen::Shortages);
        QApplication::processEvents();
        const auto t = Steady::now();
        screen.tabs()->setCurrentIndex(ui::StockScreen::Moves);
        screen.list(ui::StockScreen::Moves)->view()->viewport()->repaint();
        shows.push_back(msSince(t));
    }
    return shows;
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("TZ", "Africa/Cairo", 0);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    tzset();
    QString shopDir;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--shop") shopDir = QString::fromLocal8Bit(argv[i + 1]);
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    ui::loadAppFonts();
    ui::TovraTheme::apply(app, ui::TovraTheme::build(QStringLiteral("green"), false));

    const shopgen::ShopShape shape;
    const qint64 now = shopgen::shopNow(shape);
    constexpr qint64 kDay = 86'400'000;
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(QStringLiteral("shop"));
    if (!shopDir.isEmpty() && QFileInfo::exists(shopDir + QStringLiteral("/main.db"))) {
        std::printf("shop: %s (main database and the window's ledgers copied)\n", qPrintable(shopDir));
        copyShop(shopDir, dir, now - 30 * kDay, now);
    } else {
        if (!benchsupport::ensureShop(dir, tmp.filePath(QStringLiteral("gen.key")),
                                      {.shape = shape, .inChild = false, .progress = false}))
            return 1;
    }
    platform::FixedClock clock(now);
    platform::ScopedClock clockScope(clock);
    auto box = platform::makeKeyFileSecretBox(tmp.filePath(QStringLiteral("bench.key")));
    const bool keptBefore = QFile::exists(
        dir + QStringLiteral("/ledger/") + core::monthKey(now) + QStringLiteral(".moves"));
    auto shop = std::make_unique<Composition>(dir, *box);
    std::printf("products: %lld; load average %s\n", static_cast<long long>(shop->catalog->products().size()),
                benchsupport::loadAverage().c_str());
    services::Catalog& catalog = *shop->catalog;
    services::Engine& engine = *shop->engine;

    auto screen = std::make_unique<ui::StockScreen>(shop->context);
    screen->resize(1280, 800);
    screen->show();
    QApplication::processEvents();

    // One keystroke: the text changes, the list is searched and set, and the view repaints.
    std::vector<double> keys, searchOnly, paints;
    QLineEdit* search = screen->search();
    auto* view = screen->list(ui::StockScreen::Balances)->view();
    int typed = 0;
    for (const auto& slot : catalog.products()) {
        if (typed >= 40) break;
        if (!slot.value.active || slot.key.size() % 7 != 0) continue;  // a spread of names
        const QString name = slot.value.name.left(12);
        search->clear();
        QApplication::processEvents();
        for (int n = 1; n <= name.size(); ++n) {
            const auto t = Steady::now();
            search->setText(name.left(n));
            const auto painted = Steady::now();
            view->viewport()->repaint();
            keys.push_back(msSince(t));
            paints.push_back(msSince(painted));
            const auto s0 = Steady::now();
            (void)catalog.search(name.left(n), {}, 600);
            searchOnly.push_back(msSince(s0));
        }
        ++typed;
    }
    std::printf("balances search, one keystroke to the repainted list (%zu keystrokes over %d names):\n"
                "  median %.2f ms, p99 %.2f ms, max %.2f ms (target p99 under 16 ms)\n",
                keys.size(), typed, percentile(keys, 0.5), percentile(keys, 0.99), percentile(keys, 1.0));
    std::printf("  of which the catalogue's search alone: median %.2f ms, p99 %.2f ms; the repaint: median %.2f ms,"
                " p99 %.2f ms\n",
                percentile(searchOnly, 0.5), percentile(searchOnly, 0.99), percentile(paints, 0.5),
                percentile(paints, 0.99));

    // The moves tab: from showing it to its painted list. The first showing finds the months'
    // newest moves kept beside their ledgers, or makes them; the later ones find them made.
    const std::vector<double> shows = showMoves(*screen, 16);
    const double first = shows.front();
    const std::vector<double> again(shows.begin() + 1, shows.end());
    std::printf("moves tab, showing it to the painted list of 30 days (%zu moves shown of the window):\n"
                "  first showing (%s) %.1f ms; shown again: median %.1f ms, max %.1f ms (target under 300 ms)\n",
                static_cast<size_t>(screen->moves().size()),
                keptBefore ? "the newest moves kept beside the ledgers" : "makes the newest moves kept beside the ledgers",
                first, percentile(again, 0.5), percentile(again, 1.0));
    {
        std::vector<double> reads;
        for (int i = 0; i < 5; ++i) {
            const auto t = Steady::now();
            (void)services::stockMovesBetween(engine, now - 30 * kDay, now + 1000, 500);
            reads.push_back(msSince(t));
        }
        std::printf("  of which the moves' read alone: median %.1f ms of 5\n", percentile(reads, 0.5));
    }

    // The counter sells on, the program closes (the open month's moves are kept from its ledger
    // in memory, as the composition's end does) and starts again: the first showing then.
    for (const auto& slot : catalog.products()) {
        if (!slot.value.active) continue;
        engine.adjustStock(services::Actor{QStringLiteral("u1"), QStringLiteral("Owner")}, slot.value,
                           QStringLiteral("bench"), 1000);
        break;
    }
    {
        const auto t = Steady::now();
        services::StockMoves(*shop->db).keepOpenMonths();
        std::printf("after a posting, the open months' moves kept at the close: %.1f ms\n", msSince(t));
    }
    screen.reset();
    shop.reset();
    shop = std::make_unique<Composition>(dir, *box);
    screen = std::make_unique<ui::StockScreen>(shop->context);
    screen->resize(1280, 800);
    screen->show();
    QApplication::processEvents();
    const std::vector<double> started = showMoves(*screen, 4);
    std::printf("after a start: first showing %.1f ms (%zu moves; target under 150 ms); shown again: median %.1f ms\n",
                started.front(), static_cast<size_t>(screen->moves().size()),
                percentile(std::vector<double>(started.begin() + 1, started.end()), 0.5));
    std::printf("load average after: %s\n", benchsupport::loadAverage().c_str());
    screen.reset();
    shop.reset();
    return 0;
}
