#pragma once
// A shop five years old, written into a data folder through the shop's own record types and
// posting engine, for the start-up and counter benchmarks.
//
// What it holds: 50,000 products in 40 categories with their stock levels, 300 customers and
// 30 suppliers, an owner and a cashier; 300 sales a day for five years. The last twelve months
// are posted one by one through the real engine (two shifts a day, sales of mixed payments,
// returns, voids), so their ledgers, journal, applied marks, invoice index, levels, balances and
// points are exactly what a shop's own postings leave. The older months' ledgers are gone from
// the shop's folder as a shop's archive would be, but the main database keeps what their
// postings left there for ever: an applied mark per posting and an invoice-index entry per sale
// and return, written here in large transactions in the shapes the engine writes (checked
// against the real postings at the end). Sync is taken as linked: the outbox keeps only the last
// day's rows.
//
// Writing skips the device flushes (the files are the same) and forces the folder to the
// device once at the end; the whole takes minutes.
#include <QDate>
#include <QString>
#include <functional>
#include <random>

namespace data {
struct Product;
struct Shift;
}  // namespace data
namespace services {
struct Actor;
class AppSettings;
class Catalog;
class Engine;
}  // namespace services

namespace shopgen {

// Where the shop stands while its year is posted, for a ShopLife to act through the engine.
struct PostingDay {
    services::Engine& engine;
    services::Catalog& catalog;
    services::AppSettings& settings;
    const services::Actor& actor;
    QDate day;
    QDate end;  // the first day not posted
    std::mt19937& rng;
};

// What a shop does beside selling (goods received, expenses, payments, promotions), posted
// through the engine while the generator posts the sales. The benchmarks' shop has none.
class ShopLife {
  public:
    virtual ~ShopLife() = default;
    // The stock of product i (thousandths) before the first posted day.
    virtual qint64 openingLevel(const data::Product& product, int i) = 0;
    // Before the first posted day, the shop's master data saved.
    virtual void begin(PostingDay& at) = 0;
    // Each shift just opened, before its sales.
    virtual void shiftOpened(PostingDay& at, const data::Shift& shift, int half) = 0;
};

struct ShopShape {
    int products = 50'000;
    int categories = 40;
    int customers = 300;
    int suppliers = 30;
    int salesPerDay = 300;
    int years = 5;
    int postedMonths = 12;        // the newest months, posted through the engine
    QDate firstDay{2021, 12, 1};  // the shop's first day of trading
    qint64 creditLimit = 100'000'000;  // every customer's; a credit sale above it is paid in cash
    ShopLife* life = nullptr;          // none: the shop only sells
};

struct GeneratedShop {
    qint64 nowMs = 0;        // the first moment after the five years: the benchmark's "now"
    qint64 olderSales = 0;   // sales and returns of the older months (main database only)
    qint64 postedSales = 0;  // sales posted through the engine
    qint64 postedReturns = 0;
    qint64 postedVoids = 0;
    QString ownerPin;  // the owner's PIN (the cashier has one of its own)
};

// The shop's clock at the end of generation, the same for every run with the same shape.
qint64 shopNow(const ShopShape& shape);
// The product id and barcode of product i, as the generator writes them.
QString productId(int i);
QString productBarcode(int i);

// Writes the shop into dir (which must not hold one yet) with the secret key file keyFile.
// Progress lines go to log. Throws what the engine throws.
GeneratedShop generateShop(const QString& dir, const QString& keyFile, const ShopShape& shape,
                           const std::function<void(const QString&)>& log);

}  // namespace shopgen
