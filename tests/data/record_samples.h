/*
 * Builds one fixed record of each type for the record tests, each function returning a fresh value
 * made with designated initializers, so a caller may change its copy freely. The stored-form test
 * pins the JSON line of every record built here and of its lenient rereads, so changing any
 * literal here means changing the matching expected lines there. Numeric fields that belong
 * together are kept arithmetically consistent, so the samples also read as plausible records.
 */
#pragma once
// One record of each type with every field different from its default and from the record's
// other fields, so that a key read into the wrong member, or a default written for a value,
// shows in any test that writes and reads them.
#include <QString>

#include "data/app_user.h"
#include "data/cash_move.h"
#include "data/category.h"
#include "data/customer.h"
#include "data/expense.h"
#include "data/ledger_entry.h"
#include "data/product.h"
#include "data/promo.h"
#include "data/purchase.h"
#include "data/sale.h"
#include "data/shift.h"
#include "data/stock_move.h"
#include "data/supplier.h"

namespace record_samples {

using namespace Qt::Literals::StringLiterals;

// The note holds a double quote, which the pinned line writes escaped as \" while the Arabic text
// stays unescaped. altBarcodes has two entries so their order is checked, and the careless
// rereading turns them into ["7","",""].
inline data::Product product() {
    return {.id = u"p-1"_s,
            .name = u"جبنة رومي"_s,
            .barcode = u"6221000000017"_s,
            .altBarcodes = {u"111"_s, u"222"_s},
            .plu = u"00042"_s,
            .categoryId = u"cat-1"_s,
            .unit = u"kg"_s,
            .weighted = true,
            .price = 18550,
            .cost = 14000,
            .taxRateBps = 1400,
            .minStock = 2500,
            .packSize = 12000,
            .cartonBarcode = u"16221000000014"_s,
            .trackExpiry = true,
            .shelfLifeDays = 21,
            .active = false,
            .trend = true,
            .supplierId = u"sup-9"_s,
            .note = u"ثلاجة \"٢\""_s,
            .createdAt = 1765700000000,
            .updatedAt = 1765790000000};
}

inline data::Category category() {
    // The color is written as the unsigned decimal 4279383126. After the careless writer adds a
    // half, it reads back as 4279383127.
    return {.id = u"c-1"_s, .name = u"ألبان"_s, .color = 0xFF123456, .sort = 3};
}

// active is false against a default of true, so an older writer that drops the key at position
// five shows as active true on reread.
inline data::Customer customer() {
    return {.id = u"cu-1"_s,
            .name = u"أم أحمد"_s,
            .phone = u"01000000000"_s,
            .address = u"شارع ٩"_s,
            .creditLimit = 50000,
            .active = false,
            .note = u"n"_s,
            .createdAt = 1765700000000};
}

inline data::Supplier supplier() {
    // active and note sit at positions four and five, so the older writer keeps the 0 written for
    // active and drops note.
    return {.id = u"s-1"_s,
            .name = u"شركة النيل"_s,
            .phone = u"02"_s,
            .address = u"العبور"_s,
            .active = false,
            .note = u"n"_s};
}

inline data::Promo promo() {
    // The type differs from "percent_off", the text every lenient read yields once the type is
    // lost (older drops it at position two, careless nulls it). value 7 rereads as 8 after the
    // careless half.
    return {.id = u"pr-1"_s,
            .name = u"٢ + ١"_s,
            .type = u"buy_x_get_y"_s,
            .productId = u"prod"_s,
            .categoryId = u"cat"_s,
            .value = 7,
            .buyQty = 2000,
            .getQty = 1000,
            .getPct = 5000,
            .threshold = 20000,
            .from = 1765000000000,
            .to = 1766000000000,
            .active = false};
}

inline data::AppUser user() {
    // perms is listed explicitly and differs from the role-based list that a default-constructed
    // AppUser writes. failed 2 rereads as 3 after the careless half.
    return {.id = u"u-1"_s,
            .name = u"منى"_s,
            .role = u"manager"_s,
            .pinHash = u"ab12"_s,
            .pinSalt = u"k3m9"_s,
            .perms = {u"sell"_s, u"refund"_s},
            .maxDiscountBps = 1000,
            .active = false,
            .failed = 2,
            .lockedUntil = 1765700060000};
}

// Every number is offset by n and every id is suffixed with n, so the two lines of sale() differ
// and a line read into the wrong slot shows. For example, saleLine(1) gives qty 1251 and barcode
// "622100001".
inline data::SaleLine saleLine(qint64 n) {
    return {.productId = u"prod-"_s + QString::number(n),
            .name = u"فول مدمس"_s,
            .barcode = u"62210000"_s + QString::number(n),
            .unit = u"kg"_s,
            .weighted = true,
            .qty = 1250 + n,
            .unitPrice = 3000 + n,
            .gross = 3750 + n,
            .discount = 250 + n,
            .net = 3500 + n,
            .taxRateBps = 1400 + n,
            .tax = 430 + n,
            .unitCost = 2100 + n,
            .promoId = u"promo-"_s + QString::number(n),
            .promoName = u"خصم"_s};
}

inline data::Sale sale() {
    // The amounts agree: subtotal 7000 minus invoiceDiscount 100 and rounding 5 gives total 6895,
    // and paid 7000 (cash 5000 plus card 2000) leaves change 105. pricesIncludeTax is not set
    // here, yet the pinned line writes it as true. pointsSpent 7 differs from its written default
    // of -1.
    return {.id = u"sa-1"_s,
            .no = u"D1-000042"_s,
            .kind = u"return"_s,
            .ts = 1765700000000,
            .shiftId = u"sh-1"_s,
            .deviceId = u"dev-1"_s,
            .cashierId = u"u-1"_s,
            .cashierName = u"منى"_s,
            .customerId = u"cu-1"_s,
            .customerName = u"أم أحمد"_s,
            .lines = {saleLine(1), saleLine(2)},
            .payments = {{.method = u"cash"_s, .amount = 5000, .ref = u"r1"_s},
                         {.method = u"card"_s, .amount = 2000, .ref = u"r2"_s}},
            .subtotal = 7000,
            .invoiceDiscount = 100,
            .tax = 860,
            .rounding = -5,
            .total = 6895,
            .paid = 7000,
            .change = 105,
            .cost = 4200,
            .pointsEarned = 6,
            .refSaleId = u"sa-0"_s,
            .refSaleNo = u"D1-000041"_s,
            .status = u"void"_s,
            .voidReason = u"خطأ"_s,
            .note = u"n"_s,
            .printed = true,
            .pointsSpent = 7};
}

inline data::Shift shift() {
    // variance -1000 equals countedCash 120000 minus expectedCash 121000. The negative value
    // checks that signed numbers survive both spaced text and the careless half.
    return {.id = u"sh-1"_s,
            .deviceId = u"dev-1"_s,
            .cashierId = u"u-1"_s,
            .cashierName = u"منى"_s,
            .openedAt = 1765700000000,
            .openingCash = 50000,
            .closedAt = 1765730000000,
            .countedCash = 120000,
            .expectedCash = 121000,
            .variance = -1000,
            .closeNote = u"عجز"_s,
            .closedBy = u"u-2"_s};
}

inline data::StockMove stockMove() {
    // qty is negative, and -2500 plus a half rereads as -2500, not -2499.
    return {.id = u"sm-1"_s,
            .ts = 1765700000000,
            .productId = u"p-1"_s,
            .productName = u"جبنة"_s,
            .type = u"adjust"_s,
            .qty = -2500,
            .unitCost = 14000,
            .ref = u"ref"_s,
            .reason = u"تالف"_s,
            .userName = u"منى"_s};
}

inline data::Purchase purchase() {
    // total 183000 equals 12000×14000/1000 plus 6000×2500/1000, that is 168000 plus 15000. The
    // lines list sits at position five, which the older writer drops.
    return {.id = u"pu-1"_s,
            .no = u"P-000007"_s,
            .ts = 1765700000000,
            .supplierId = u"s-1"_s,
            .supplierName = u"شركة النيل"_s,
            .lines = {{.productId = u"p-1"_s,
                       .name = u"جبنة"_s,
                       .qty = 12000,
                       .unitCost = 14000,
                       .expiry = 1766000000000},
                      {.productId = u"p-2"_s, .name = u"شاي"_s, .qty = 6000, .unitCost = 2500, .expiry = 0}},
            .total = 183000,
            .paid = 100000,
            .paidFromDrawer = true,
            .note = u"n"_s,
            .userName = u"منى"_s};
}

inline data::LedgerEntry ledgerEntry() {
    // The negative amount -5000 becomes -4999.5 in the careless writer and reads back as -5000.
    return {.id = u"le-1"_s,
            .ts = 1765700000000,
            .partyId = u"cu-1"_s,
            .partyName = u"أم أحمد"_s,
            .kind = u"payment"_s,
            .amount = -5000,
            .ref = u"sa-1"_s,
            .note = u"n"_s};
}

inline data::Expense expense() {
    // fromDrawer is false against a default of true. The category is a named text, unlike the
    // Arabic text a lenient read supplies when the key is missing or not text.
    return {.id = u"ex-1"_s,
            .ts = 1765700000000,
            .category = u"كهرباء"_s,
            .amount = 35000,
            .note = u"n"_s,
            .shiftId = u"sh-1"_s,
            .fromDrawer = false,
            .userName = u"منى"_s};
}

inline data::CashMove cashMove() {
    // The amount is negative. This record appears only in the written-line test, not in the
    // rereads.
    return {.id = u"cm-1"_s,
            .ts = 1765700000000,
            .shiftId = u"sh-1"_s,
            .type = u"drop"_s,
            .amount = -20000,
            .ref = u"r"_s,
            .note = u"n"_s,
            .userName = u"منى"_s};
}

}  // namespace record_samples
