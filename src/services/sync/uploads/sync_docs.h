#pragma once
// The documents a linked computer writes into its shop's cloud tree, built from the shop's own
// records: the compact sale, the recent-sale entry of the live document, the open shift, the
// day summary, a stock entry, an expiry batch, a shift, a debtor and an expense. The shared
// ones are the typed documents the phone reads (cloud_documents.h); none reads storage or the
// clock.
//
// hashOf is what the sync compares to decide whether a document changed since it last went
// up: a hash of the value's compact JSON text, kept in memory only.
#include "mireld/value.h"
#include "services/sync/vocabulary/cloud_documents.h"

#include <QByteArray>
#include <QString>

namespace data {
struct Customer;
struct Expense;
struct Product;
struct Sale;
struct Shift;
}  // namespace data

namespace services {

struct PeriodReport;
struct ShiftSummary;

class SyncDocs {
  public:
    // sales/<dev>/<id>: every line and payment, keyed "l0", "p0", ...
    static cloud::SaleDoc compactSale(const data::Sale& sale);
    // An entry of the live document's recent sales: the first six lines and how many more.
    static cloud::RecentSaleDoc recentEntry(const data::Sale& sale);
    // The live document's open shift with its running totals.
    static cloud::OpenShiftDoc openShift(const ShiftSummary& summary);
    // A day's summary; today's carries the hours and the top products as well.
    static cloud::DayDoc day(const PeriodReport& report, const QString& dayKey, bool withDetail);
    // A day of the backfill counts when it sold, took a return or paid an expense.
    static bool dayHadActivity(const PeriodReport& report);
    // stock/<dev>/<product id>; level in thousandths.
    static cloud::StockDoc stockEntry(const data::Product& product, qint64 level);
    // One batch of expiry/<dev>; product is null when the product is gone.
    static cloud::ExpiryDoc expiryEntry(const mireld::ValueMap& batch, const data::Product* product);
    static cloud::ShiftDoc shiftEntry(const data::Shift& shift);
    static cloud::DebtorDoc debtor(const data::Customer& customer, qint64 balance);
    static cloud::ExpenseDoc expense(const data::Expense& expense);
    // The batch id with . # $ [ ] / : replaced by "_", none of which the cloud takes in a key.
    static QString batchKey(const QString& batchId);

    // A 64-bit FNV-1a hash of the compact JSON text of value.
    static qint64 hashOf(const mireld::Value& value);
    // The same hash of JSON text already written.
    static qint64 hashOfJson(const QByteArray& json);
};

}  // namespace services
