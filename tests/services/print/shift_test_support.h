#pragma once
// Mona's morning shift, closed at the receipts' sale time: sales, two returns, a void, a
// customer's payment, a withdrawal, an expense and a drop to the safe; counted 15.50 short.
#include "receipt_test_support.h"
#include "services/history/shift_summary.h"

namespace shifttest {

inline services::ShiftSummary morning() {
    const qint64 closed = receipttest::kSaleTs;
    services::ShiftSummary s;
    s.shift = {.id = "sh1",
               .deviceId = "P1",
               .cashierId = "u1",
               .cashierName = "منى",
               .openedAt = closed - 8 * 3'600'000LL,
               .openingCash = 50000,
               .closedAt = closed,
               .countedCash = 153025,
               .expectedCash = 154575,
               .variance = -1550,
               .closeNote = "نقص فكة"};
    s.salesCount = 42;
    s.salesTotal = 385075;
    s.returnsCount = 2;
    s.returnsTotal = 12000;
    s.voidsCount = 1;
    s.voidsTotal = 4500;
    s.discount = 2550;
    s.byMethod["cash"] = 253575;
    s.byMethod["card"] = 119500;
    s.cashByType["opening"] = 50000;
    s.cashByType["sale"] = 241575;
    s.cashByType["cust_payment"] = 5000;
    s.cashByType["withdraw"] = -20000;
    s.cashByType["drop"] = -110000;
    s.cashByType["expense"] = -12000;
    s.expectedCash = 154575;
    return s;
}

}  // namespace shifttest
