// A small demo shop for a first look at the counter and the back office: 600 products and a
// whole year of 40 sales a day ending yesterday, every day posted through the engine, with
// what a shop does beside selling (goods received from its suppliers and paid in part, the
// month's expenses, customers buying on credit and paying it off, two promotions, some goods
// running short and some batches near or past their expiry), written into this user's data
// folder (Documents/Tovra) with the secret key where the shop program looks for it, in the
// time zone TZ names (Cairo's when none is set). Prints the owner's PIN at every run: the demo
// keeps it in its data folder ("demo-owner-pin.txt"), so a shop it did not make, which has no
// such file, never has a PIN printed. scripts/run.sh --demo runs it under a home folder of its
// own, so the user's real data folder is never touched.
#include "core/constants.h"
#include "data/app_user.h"
#include "data/category.h"
#include "data/customer.h"
#include "data/product.h"
#include "data/promo.h"
#include "data/purchase.h"
#include "data/shift.h"
#include "data/supplier.h"
#include "platform/folders.h"
#include "services/catalog/catalog.h"
#include "services/posting/engine.h"
#include "shop_generator.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kProducts = 600;
// The demo owner's PIN, beside the demo's data: a throw-away secret of a made-up shop.
const char* const kPinFile = "/demo-owner-pin.txt";
constexpr int kSuppliers = 5;
constexpr int kCustomers = 30;

qint64 dayAt(const QDate& day, int hour) {
    return QDateTime(day, QTime(hour, 0)).toMSecsSinceEpoch();
}

// The demo's year beside the sales. Product i comes from supplier i % kSuppliers; the popular
// fifth of the products sells about fifteen times as fast as the rest.
class DemoLife final : public shopgen::ShopLife {
  public:
    qint64 openingLevel(const data::Product& p, int i) override { return target(p, i); }

    void begin(shopgen::PostingDay& at) override {
        // Receipts and expenses are taken only from one allowed them: the year's go in under the
        // cashier's name with an owner's rights.
        _poster =
            data::AppUser{.id = at.actor.userId, .name = at.actor.name, .role = QStringLiteral("owner")};
        // The goods that spoil keep their batches' expiry dates.
        QList<data::Product> dated;
        for (int i = 0; i < kProducts; ++i) {
            data::Product p = at.catalog.products().value(shopgen::productId(i));
            if (!spoils(p, i)) continue;
            p.trackExpiry = true;
            dated.append(p);
        }
        at.catalog.saveProducts(dated);
        // Two promotions running over the last weeks of the year and on after it.
        const QDate end = at.end;
        const QString aisle = at.catalog.categories().value(QStringLiteral("cat03")).name;
        at.catalog.savePromo(data::Promo{.id = QStringLiteral("promo-aisle"),
                                         .name = QStringLiteral("خصم 10% على ") + aisle,
                                         .type = QStringLiteral("percent_off"),
                                         .categoryId = QStringLiteral("cat03"),
                                         .value = 1000,
                                         .from = dayAt(end.addDays(-45), 0),
                                         .to = dayAt(end.addDays(30), 23)});
        at.catalog.savePromo(data::Promo{.id = QStringLiteral("promo-three-for-two"),
                                         .name = QStringLiteral("اشتري 2 والتالت مجاناً"),
                                         .type = QStringLiteral("buy_x_get_y"),
                                         .productId = shopgen::productId(3),
                                         .buyQty = 2000,
                                         .getQty = 1000,
                                         .getPct = 10000,
                                         .from = dayAt(end.addDays(-20), 0),
                                         .to = dayAt(end.addDays(20), 23)});
    }

    void shiftOpened(shopgen::PostingDay& at, const data::Shift& shift, int half) override {
        if (half != 0) return;
        const QDate day = at.day;
        if (day.dayOfWeek() == Qt::Saturday) receiveGoods(at, shift);
        if (day.dayOfWeek() == Qt::Monday) customersPay(at, shift);
        if (day.day() == 1) monthlyExpenses(at);
        if (day.dayOfWeek() == Qt::Wednesday)
            at.engine.addExpense(&_poster, 5'000 + qint64(at.rng() % 10'000), category(5), true,
                                 QStringLiteral("منظفات للمحل"), shift);
        if (day.day() == 15) paySuppliers(at);
    }

  private:
    data::AppUser _poster;

    static bool popular(int i) { return i < kProducts / 5; }
    // The stock a delivery brings a product back to: two weeks of its sales.
    static qint64 target(const data::Product& p, int i) {
        if (p.weighted) return popular(i) ? 15'000 : 6'000;
        return popular(i) ? 40'000 : 12'000;
    }
    // Goods that spoil: every sixth packed product keeps 45 days.
    static bool spoils(const data::Product& p, int i) { return !p.weighted && i % 6 == 0; }
    // Goods the suppliers stopped delivering seven weeks before the end: they run short.
    static bool stopped(int i) { return i % 40 == 7; }

    static QString category(int n) { return core::kExpenseCategories().value(n); }

    // Each Saturday every supplier brings what has fallen below half its target, paid two
    // thirds on delivery from the safe.
    void receiveGoods(shopgen::PostingDay& at, const data::Shift& shift) {
        const bool late = at.day >= at.end.addDays(-49);
        for (int s = 0; s < kSuppliers; ++s) {
            QList<data::PurchaseLine> lines;
            for (int i = s; i < kProducts; i += kSuppliers) {
                if (late && stopped(i)) continue;
                const data::Product p = at.catalog.products().value(shopgen::productId(i));
                const qint64 level = at.catalog.levelOf(p.id);
                const qint64 want = target(p, i);
                if (level * 2 > want) continue;
                const qint64 qty = (want - std::max<qint64>(level, 0)) / 1000 * 1000 + (p.weighted ? 500 : 0);
                if (qty <= 0) continue;
                lines.append(data::PurchaseLine{.productId = p.id,
                                                .name = p.name,
                                                .qty = qty,
                                                .unitCost = p.cost,
                                                .expiry = spoils(p, i) ? dayAt(at.day.addDays(45), 0) : 0});
            }
            if (lines.isEmpty()) continue;
            qint64 total = 0;
            for (const data::PurchaseLine& l : lines) total += l.qty * l.unitCost / 1000;
            const data::Supplier supplier =
                at.catalog.suppliers().value(QStringLiteral("sup%1").arg(s, 3, 10, QLatin1Char('0')));
            at.engine.receivePurchase(&_poster, lines, total * 2 / 3 / 100 * 100, false, shift, supplier);
        }
    }

    // On Mondays about half the customers who owe pay part or all of it in cash.
    void customersPay(shopgen::PostingDay& at, const data::Shift& shift) {
        for (int c = 0; c < kCustomers; ++c) {
            const data::Customer customer =
                at.catalog.customers().value(QStringLiteral("cust%1").arg(c, 4, 10, QLatin1Char('0')));
            const qint64 owed = at.catalog.balanceOf(customer.id);
            if (owed < 10'000 || at.rng() % 2) continue;
            const qint64 paid = std::min(owed, (owed * (30 + qint64(at.rng() % 71)) / 100 + 500) / 1000 * 1000);
            if (paid > 0)
                at.engine.customerPayment(at.actor, customer, paid, QStringLiteral("cash"), shift);
        }
    }

    void monthlyExpenses(shopgen::PostingDay& at) {
        at.engine.addExpense(&_poster, 600'000, category(0), false, QStringLiteral("إيجار المحل"),
                             std::nullopt);
        at.engine.addExpense(&_poster, 90'000 + qint64(at.rng() % 60'000), category(1), false, {},
                             std::nullopt);
        at.engine.addExpense(&_poster, 900'000, category(2), false, QStringLiteral("مرتبات الشهر"),
                             std::nullopt);
    }

    // Mid-month the shop pays each supplier half of what it owes.
    void paySuppliers(shopgen::PostingDay& at) {
        for (int s = 0; s < kSuppliers; ++s) {
            const data::Supplier supplier =
                at.catalog.suppliers().value(QStringLiteral("sup%1").arg(s, 3, 10, QLatin1Char('0')));
            const qint64 owed = at.catalog.supplierBalance(supplier.id);
            if (owed >= 20'000)
                at.engine.supplierPayment(at.actor, supplier, owed / 2 / 100 * 100, false, std::nullopt);
        }
    }
};

// Keeps the PIN for the next runs, readable by this user alone.
void keepPin(const QString& dir, const QString& pin) {
    QFile file(dir + QLatin1String(kPinFile));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate, QFile::ReadOwner | QFile::WriteOwner) ||
        file.write(pin.toUtf8()) != pin.toUtf8().size())
        std::printf("the PIN could not be kept in %s: note it now\n", qPrintable(file.fileName()));
}

// The PIN the demo kept when it made the shop in dir; nothing for a shop it did not make.
void printKeptPin(const QString& dir) {
    QFile file(dir + QLatin1String(kPinFile));
    if (!file.open(QIODevice::ReadOnly)) {
        std::printf("no owner's PIN kept there: the demo prints only the PIN of a shop it made itself\n");
        return;
    }
    const QString pin = QString::fromUtf8(file.read(64)).trimmed();
    std::printf("owner's PIN (as the demo was made): %s\n", qPrintable(pin));
}

}  // namespace

int main(int argc, char** argv) {
    ::setenv("TZ", "Africa/Cairo", 0);
    tzset();
    QCoreApplication app(argc, argv);
    const platform::Folders& folders = platform::Folders::system();
    const QString dir = folders.documentsDir() + QStringLiteral("/Tovra");
    if (QDir(dir).exists() && !QDir(dir).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        std::printf("demo shop already in %s\n", qPrintable(dir));
        printKeptPin(dir);
        return 0;
    }
    DemoLife life;
    shopgen::ShopShape shape;
    shape.products = kProducts;
    shape.categories = 12;
    shape.customers = kCustomers;
    shape.suppliers = kSuppliers;
    shape.salesPerDay = 40;
    shape.years = 1;
    shape.postedMonths = 13;  // the whole year, its first part-month included
    shape.firstDay = QDate::currentDate().addYears(-1);
    shape.creditLimit = 300'000;
    shape.life = &life;
    const shopgen::GeneratedShop shop = shopgen::generateShop(
        dir, folders.appSupportDir() + QStringLiteral("/secret.key"), shape,
        [](const QString& line) { std::printf("  %s\n", qPrintable(line)); });
    std::printf("demo shop written to %s\nowner's PIN: %s\n", qPrintable(dir),
                qPrintable(shop.ownerPin));
    keepPin(dir, shop.ownerPin);
    return 0;
}
