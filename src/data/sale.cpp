#include "data/sale.h"

#include "data/lenient.h"

namespace data {

mireld::ValueMap SaleLine::toMap() const {
    return {
        {"productId", productId}, {"name", name},       {"barcode", barcode},       {"unit", unit},
        {"weighted", weighted},   {"qty", qty},         {"unitPrice", unitPrice},   {"gross", gross},
        {"discount", discount},   {"net", net},         {"taxRateBps", taxRateBps}, {"tax", tax},
        {"unitCost", unitCost},   {"promoId", promoId}, {"promoName", promoName},
    };
}

SaleLine SaleLine::fromMap(const mireld::ValueMap& m) {
    return SaleLine{
        .productId = _s(m[u"productId"]),
        .name = _s(m[u"name"]),
        .barcode = _s(m[u"barcode"]),
        .unit = _s(m[u"unit"], QStringLiteral("piece")),
        .weighted = _b(m[u"weighted"]),
        .qty = _i(m[u"qty"]),
        .unitPrice = _i(m[u"unitPrice"]),
        .gross = _i(m[u"gross"]),
        .discount = _i(m[u"discount"]),
        .net = _i(m[u"net"]),
        .taxRateBps = _i(m[u"taxRateBps"]),
        .tax = _i(m[u"tax"]),
        .unitCost = _i(m[u"unitCost"]),
        .promoId = _s(m[u"promoId"]),
        .promoName = _s(m[u"promoName"]),
    };
}

mireld::ValueMap Payment::toMap() const {
    return {
        {"method", method},
        {"amount", amount},
        {"ref", ref},
    };
}

Payment Payment::fromMap(const mireld::ValueMap& m) {
    return Payment{
        .method = _s(m[u"method"]),
        .amount = _i(m[u"amount"]),
        .ref = _s(m[u"ref"]),
    };
}

mireld::ValueMap Sale::toMap() const {
    return {
        {"id", id},
        {"no", no},
        {"kind", kind},
        {"ts", ts},
        {"shiftId", shiftId},
        {"deviceId", deviceId},
        {"cashierId", cashierId},
        {"cashierName", cashierName},
        {"customerId", customerId},
        {"customerName", customerName},
        {"lines", mapsOf(lines)},
        {"payments", mapsOf(payments)},
        {"subtotal", subtotal},
        {"invoiceDiscount", invoiceDiscount},
        {"tax", tax},
        {"rounding", rounding},
        {"total", total},
        {"paid", paid},
        {"change", change},
        {"cost", cost},
        {"pointsEarned", pointsEarned},
        {"refSaleId", refSaleId},
        {"refSaleNo", refSaleNo},
        {"status", status},
        {"voidReason", voidReason},
        {"note", note},
        {"printed", printed},
    };
}

Sale Sale::fromMap(const mireld::ValueMap& m) {
    return Sale{
        .id = _s(m[u"id"]),
        .no = _s(m[u"no"]),
        .kind = _s(m[u"kind"], QStringLiteral("sale")),
        .ts = _i(m[u"ts"]),
        .shiftId = _s(m[u"shiftId"]),
        .deviceId = _s(m[u"deviceId"]),
        .cashierId = _s(m[u"cashierId"]),
        .cashierName = _s(m[u"cashierName"]),
        .customerId = _s(m[u"customerId"]),
        .customerName = _s(m[u"customerName"]),
        .lines = recordsOf<SaleLine>(m[u"lines"]),
        .payments = recordsOf<Payment>(m[u"payments"]),
        .subtotal = _i(m[u"subtotal"]),
        .invoiceDiscount = _i(m[u"invoiceDiscount"]),
        .tax = _i(m[u"tax"]),
        .rounding = _i(m[u"rounding"]),
        .total = _i(m[u"total"]),
        .paid = _i(m[u"paid"]),
        .change = _i(m[u"change"]),
        .cost = _i(m[u"cost"]),
        .pointsEarned = _i(m[u"pointsEarned"]),
        .refSaleId = _s(m[u"refSaleId"]),
        .refSaleNo = _s(m[u"refSaleNo"]),
        .status = _s(m[u"status"], QStringLiteral("done")),
        .voidReason = _s(m[u"voidReason"]),
        .note = _s(m[u"note"]),
        .printed = _b(m[u"printed"]),
    };
}

qint64 Sale::amountBy(const QString& method) const {
    qint64 sum = 0;
    for (const Payment& p : payments) {
        if (p.method == method) sum += p.amount;
    }
    return sum;
}

}  // namespace data
