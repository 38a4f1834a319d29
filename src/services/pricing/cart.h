#pragma once
// services/pricing/: what a sale and a return come to in money (the cart's calculation, what a
// sale's returns took back so far, a return's lines and refund). Nothing here is stored.
//
// The cart calculation: turns the lines the cashier built into money. Each line's gross, its
// best automatic promotion plus its manual discount, the invoice discount (typed, plus the
// invoice-threshold promotions) spread over the lines by largest remainder, the tax of each line
// (inside the price or added to it), the total rounded to the shop's step, the piece count and
// the cost of goods. The screen's totals, the amount the payment dialog asks for and the stored
// sale all come from calcCart, so they cannot disagree.
//
// calcCart is pure: it reads the settings and writes nothing; the promotions' windows are checked
// at the time its caller hands over. It never throws for any line or promotion content.
//
// No sum of a cart wraps: the figures a calculation starts from (each line's amount, manual
// discount and cost, the typed invoice discount) and their sums are held to the money limit
// (core::kMaxAmount) before anything is computed from them, which keeps every product and sum
// made from them far inside 64 bits. A cart past it is said to be so, and nothing else is worked out.
#include "data/app_user.h"
#include "data/product.h"
#include "data/promo.h"
#include "data/sale.h"

#include <QList>
#include <QString>
#include <optional>

namespace services {

class AppSettings;

// A supervisor's approval by PIN of a discount beyond what the one at the till may give alone: who
// approved it and the share of its sum they were shown (basis points), which is all it covers.
struct DiscountApproval {
    data::AppUser by{};
    qint64 shareBps = 0;
};

// One line of a cart: a product as it was when scanned, its quantity (thousandths of the
// product's unit), the price per unit and the manual discount of the whole line (piasters).
struct CartLine {
    QString uid{};
    data::Product product{};
    qint64 qty = 0;
    qint64 unitPrice = 0;
    qint64 discount = 0;
    // The approval of the manual discount beyond what the one at the till may give alone; none
    // when it was given within that. Read by the checkout's rules only.
    std::optional<DiscountApproval> discountApproval{};
};

// The promotion that gives a line its largest discount, and that discount (above 0).
struct PromoHit {
    qint64 discount = 0;
    data::Promo promo{};
};

// The result of the calculation; an empty cart's is all zeros with no lines.
struct CartTotals {
    QList<data::SaleLine> lines{};  // one per cart line, in cart order
    qint64 subtotal = 0;            // sum of the gross amounts
    qint64 discount = 0;            // line discounts plus invoice shares
    qint64 invoiceDiscount = 0;     // typed invoice discount plus threshold promotions, capped
    qint64 tax = 0;
    qint64 rounding = 0;  // total minus the unrounded total
    qint64 total = 0;     // what the customer pays
    qint64 items = 0;     // piece count: a weighed line counts 1
    qint64 cost = 0;      // cost of goods at the products' cost
    bool pricesIncludeTax = true;  // the setting the tax was worked out under
    // A figure of the cart, or a sum of them, passes the money limit: nothing else was worked out
    // (no lines, every amount 0), and the cart cannot be paid as it stands.
    bool aboveMoneyLimit = false;

    bool operator==(const CartTotals&) const = default;

    // The lines' sum after their own discounts (promotions and manual), before the invoice's:
    // what an invoice discount is taken from.
    qint64 afterLineDiscounts() const { return subtotal + invoiceDiscount - discount; }
};

// The promotion of promos (in list order, the first of equal amounts kept) that takes the most
// off the line at time now (ms), or none. Invoice-threshold promotions are not line promotions.
std::optional<PromoHit> bestLinePromo(const CartLine& line, qint64 gross, const QList<data::Promo>& promos,
                                      qint64 now);

// The promotions a calculation may apply, and the time (ms) their windows are checked at: the
// caller's clock, so a sale and the promotions it got agree on when it was made.
struct PromosAt {
    QList<data::Promo> promos;
    qint64 now = 0;
};

// The cart's money. promos may hold every promotion: each one's window is checked against
// promos.now. invoiceDiscountAmount is the typed invoice discount (piasters). A cart whose
// figures pass the money limit answers aboveMoneyLimit and nothing else.
CartTotals calcCart(const QList<CartLine>& lines, const AppSettings& settings, const PromosAt& promos,
                    qint64 invoiceDiscountAmount = 0);

}  // namespace services
