// A customer's account on the five-year shop (bench/shop): the time from opening the account
// page to its ledger painted, the first time (every month ledger opened from its file) and the
// second, for the customer with the most entries and for one with few; and the engine's ledger
// read alone, to show where the time goes. Each month's account entries are kept beside its
// ledger ("<month>.accounts"): the first run on a shop makes them. Target: under 100 ms.
//
//   tovra_customer_account_bench [--shop DIR]
//
// DIR (or TOVRA_SHOP_DIR) holds the generated shop, shared with tovra_shop_bench (made there
// when it holds none, in a child process); without it the shop is made in a temporary folder.
#include "support/five_year_shop.h"

#include "data/db.h"
#include "platform/clock.h"
#include "platform/secret_box.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "services/services.h"
#include "ui/checkout/fixed_session.h"
#include "ui/customers/customer_detail.h"
#include "ui/customers/ledger_view.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/card_list.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

using benchsupport::loadAverage;
using benchsupport::msSince;
using Steady = std::chrono::steady_clock;

struct Opened {
    double ms = 0;
    qsizetype entries = 0;
};

// Opens the account page, waits for its ledger and paints it once.
Opened openAccount(ui::ShopContext& shop, ui::ShiftState& shift, const QString& customerId) {
    const auto start = Steady::now();
    ui::CustomerDetail page(shop, shift, customerId);
    page.resize(1100, 760);
    page.show();
    while (page.loading()) QApplication::processEvents();
    // The painted ledger: the page and its list drawn into a picture, as the screen would.
    (void)page.grab();
    return {msSince(start), page.entries().size()};
}

}  // namespace

int main(int argc, char** argv) {
    QTemporaryDir tmp;
    const auto generated = benchsupport::screenBenchShop(argc, argv, tmp.path());
    if (!generated) return 1;

    QApplication app(argc, argv);
    ui::loadAppFonts();
    ui::TovraTheme::apply(app, ui::TovraTheme::build(QStringLiteral("green"), false));
    platform::FixedClock clock(shopgen::shopNow(shopgen::ShopShape{}));
    platform::ScopedClock pin(clock);
    const auto box = platform::makeKeyFileSecretBox(generated->keyFile);
    auto s = services::Services::init(services::StartOptions{.dataDir = generated->dir, .box = box.get()});
    std::printf("load average before: %s\n", loadAverage().c_str());

    // Balances only grow in the generated shop: the largest is the customer with the most credit
    // sales, the smallest above 0 one with few. The first open of the second already finds the
    // ledgers the first one opened.
    QString most, fewest;
    qint64 top = -1, low = -1;
    for (const auto& slot : s->catalog->customers()) {
        const qint64 b = s->catalog->balanceOf(slot.key);
        if (b > top) top = b, most = slot.key;
        if (b > 0 && (low < 0 || b < low)) low = b, fewest = slot.key;
    }
    std::printf("month ledgers on disk: %lld\n", static_cast<long long>(s->db->months().size()));

    ui::FixedSession session(data::AppUser{.id = "u1", .name = "Owner", .role = "owner"});
    ui::ShopContext shop = ui::shopContextOf(*s, session);
    ui::ShiftState shift(ui::ShiftBook{});
    {
        // The program has painted its shell before any account opens: the process's first paint
        // (fonts and styles loaded) is measured apart, on an account list with no entries.
        const auto start = Steady::now();
        ui::LedgerView first;
        first.setEntries({});
        first.resize(1100, 760);
        first.show();
        (void)first.grab();
        std::printf("the process's first page painted (an empty account list): %.1f ms\n", msSince(start));
    }
    for (const auto& [label, id] : {std::pair{"most entries", most}, std::pair{"few entries", fewest}}) {
        const Opened first = openAccount(shop, shift, id);
        const Opened second = openAccount(shop, shift, id);
        std::printf("account of the customer with %s (%lld entries): opened to the painted ledger in %.1f ms "
                    "the first time, %.1f ms the second\n",
                    label, static_cast<long long>(first.entries), first.ms, second.ms);
    }
    {
        const auto start = Steady::now();
        const qsizetype n = s->engine->customerLedger(most).size();
        std::printf("Engine::customerLedger alone, ledgers cached: %.1f ms for %lld entries\n", msSince(start),
                    static_cast<long long>(n));
    }
    {
        // What a reader of only the account's lines would cost: the scan that answers whether a
        // ledger not open holds a store reads each file and parses only the lines naming it.
        const auto start = Steady::now();
        int holding = 0;
        for (const QString& month : s->db->months()) {
            s->db->releaseLedger(month);
            holding += s->db->ledgerMayHold(month, QStringLiteral("cust_ledger")) ? 1 : 0;
        }
        std::printf("scanning every month ledger's file for its account lines alone: %.1f ms (%d months hold some)\n",
                    msSince(start), holding);
    }
    {
        // And what opening one old month costs, which the ledger read pays for every month.
        const QStringList months = s->db->months();
        const QString month = months.value(months.size() - 4);  // an old month, not kept open
        s->db->releaseLedger(month);
        const auto start = Steady::now();
        (void)s->db->ledgerFor(month);
        std::printf("opening one month ledger (%s) whole: %.1f ms\n", qPrintable(month), msSince(start));
        s->db->releaseLedger(month);
    }
    std::printf("load average after: %s\n", loadAverage().c_str());
    s->db->close();
    return 0;
}
