/*
 * Converts sales, their lines and their payments to and from value maps through three field
 * tables, with lines and payments read as nested records. Sale::fromMap adds one step past its
 * table: the pricing flag comes from the stored key when that is readable, else from the figures.
 * amountBy totals the payments of one method.
 */
#include "data/sale.h"

#include "data/record_fields.h"

namespace data {

namespace {

constexpr std::tuple kSaleLineFields{
    field(u"productId", &SaleLine::productId),   field(u"name", &SaleLine::name),
    field(u"barcode", &SaleLine::barcode),       field(u"unit", &SaleLine::unit),
    field(u"weighted", &SaleLine::weighted),     field(u"qty", &SaleLine::qty),
    field(u"unitPrice", &SaleLine::unitPrice),   field(u"gross", &SaleLine::gross),
    field(u"discount", &SaleLine::discount),     field(u"net", &SaleLine::net),
    field(u"taxRateBps", &SaleLine::taxRateBps), field(u"tax", &SaleLine::tax),
    field(u"unitCost", &SaleLine::unitCost),     field(u"promoId", &SaleLine::promoId),
    field(u"promoName", &SaleLine::promoName),
};

constexpr std::tuple kPaymentFields{
    field(u"method", &Payment::method),
    field(u"amount", &Payment::amount),
    field(u"ref", &Payment::ref),
};

constexpr std::tuple kSaleFields{
    field(u"id", &Sale::id),
    field(u"no", &Sale::no),
    field(u"kind", &Sale::kind),
    field(u"ts", &Sale::ts),
    field(u"shiftId", &Sale::shiftId),
    field(u"deviceId", &Sale::deviceId),
    field(u"cashierId", &Sale::cashierId),
    field(u"cashierName", &Sale::cashierName),
    field(u"customerId", &Sale::customerId),
    field(u"customerName", &Sale::customerName),
    field(u"lines", &Sale::lines),
    field(u"payments", &Sale::payments),
    field(u"subtotal", &Sale::subtotal),
    field(u"invoiceDiscount", &Sale::invoiceDiscount),
    field(u"tax", &Sale::tax),
    field(u"rounding", &Sale::rounding),
    field(u"total", &Sale::total),
    field(u"paid", &Sale::paid),
    field(u"change", &Sale::change),
    field(u"cost", &Sale::cost),
    field(u"pointsEarned", &Sale::pointsEarned),
    field(u"refSaleId", &Sale::refSaleId),
    field(u"refSaleNo", &Sale::refSaleNo),
    field(u"status", &Sale::status),
    field(u"voidReason", &Sale::voidReason),
    field(u"note", &Sale::note),
    field(u"printed", &Sale::printed),
    field(u"pricesIncludeTax", &Sale::pricesIncludeTax),
    field(u"pointsSpent", &Sale::pointsSpent),
};

}  // namespace

mireld::ValueMap SaleLine::toMap() const {
    return writeFields(*this, kSaleLineFields);
}

SaleLine SaleLine::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kSaleLineFields);
}

mireld::ValueMap Payment::toMap() const {
    return writeFields(*this, kPaymentFields);
}

Payment Payment::fromMap(const mireld::ValueMap& m) {
    return readFields(m, kPaymentFields);
}

mireld::ValueMap Sale::toMap() const {
    return writeFields(*this, kSaleFields);
}

// readFields fills pricesIncludeTax from the key when it reads as a bool; otherwise it leaves the
// default true, which the next lines may replace.
Sale Sale::fromMap(const mireld::ValueMap& m) {
    Sale s = readFields(m, kSaleFields);
    // A stored flag that is present and readable as a bool wins over what the figures say.
    const mireld::Value* kept = m.find(u"pricesIncludeTax");
    if (kept == nullptr || _b(*kept, true) != _b(*kept, false)) s.pricesIncludeTax = s.figuresIncludeTax();
    return s;
}

bool Sale::figuresIncludeTax() const {
    // E.g. subtotal 1000, discount 0, tax 140, rounding 0. A total of 1140 equals 1000 - 0 + 140
    // and says tax added on top (false); a total of 1000 differs and says inside (true).
    if (tax == 0) return true;
    qint64 paid = 0, lines = 0;
    // Figures that do not fit in 64 bits are no sale's: they say nothing either way.
    if (__builtin_sub_overflow(total, rounding, &paid) ||
        __builtin_sub_overflow(subtotal, invoiceDiscount, &lines) ||
        __builtin_add_overflow(lines, tax, &lines))
        return true;
    return paid != lines;
}

qint64 Sale::amountBy(const QString& method) const {
    qint64 sum = 0;
    for (const Payment& p : payments) {
        // Payments with the same method are added together; the match is exact on the key text.
        if (p.method == method) sum += p.amount;
    }
    return sum;
}

}  // namespace data
