#pragma once
// The names of the stores, in one table: the services name a store only through these, so a
// store cannot be written under one spelling and read under another. Screens name none.
#include <QString>

namespace services::stores {

// The main database.
inline const QString kSettings = QStringLiteral("settings");
inline const QString kMeta = QStringLiteral("meta");
inline const QString kProducts = QStringLiteral("products");
inline const QString kCategories = QStringLiteral("categories");
inline const QString kPromos = QStringLiteral("promos");
inline const QString kCustomers = QStringLiteral("customers");
inline const QString kSuppliers = QStringLiteral("suppliers");
inline const QString kUsers = QStringLiteral("users");
// This device's approval lock, apart from "users", whose every record loads as a user.
inline const QString kAuth = QStringLiteral("auth");
inline const QString kShifts = QStringLiteral("shifts");
inline const QString kLevels = QStringLiteral("levels");
inline const QString kBatches = QStringLiteral("batches");
inline const QString kCustBal = QStringLiteral("cust_bal");
inline const QString kSupBal = QStringLiteral("sup_bal");
inline const QString kInvoiceIndex = QStringLiteral("invoice_index");
// The returns of each sale returned: sale id -> {id, returns: [{id, ts}]} (see ReturnsIndex).
inline const QString kSaleReturns = QStringLiteral("sale_returns");
inline const QString kOutbox = QStringLiteral("outbox");
// Remote commands carried out, with their answers (kept 30 days).
inline const QString kRemoteCmds = QStringLiteral("remote_cmds");
// The days of business changes whose cloud summary has not gone up since the day ended:
// "yyyy-MM-dd" -> {id}.
inline const QString kDaysToSend = QStringLiteral("days_to_send");
inline const QString kApplied = QStringLiteral("applied");
inline const QString kSeq = QStringLiteral("seq");
// Products an import wrote whose opening stock could not be booked: id -> {id}.
inline const QString kOpeningsOwed = QStringLiteral("openings_owed");

// Each month ledger.
inline const QString kPending = QStringLiteral("pending");
inline const QString kSales = QStringLiteral("sales");
inline const QString kStockMoves = QStringLiteral("stock_moves");
inline const QString kCashMoves = QStringLiteral("cash_moves");
inline const QString kExpenses = QStringLiteral("expenses");
inline const QString kPurchases = QStringLiteral("purchases");
inline const QString kCustLedger = QStringLiteral("cust_ledger");
inline const QString kSupLedger = QStringLiteral("sup_ledger");
inline const QString kAudit = QStringLiteral("audit");

}  // namespace services::stores
