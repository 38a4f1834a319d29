#pragma once
// What a payment may be made of, and the rules a typed payment must keep before it is posted:
// the whole total paid, change given only out of the cash, credit within the customer's limit,
// points within what the customer holds and in whole points. The payment dialog shows the first
// broken rule on its confirm key instead of letting the engine refuse the posting.
#include "data/customer.h"
#include "data/sale.h"
#include "services/pricing/payment_sum.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace services {

// What is known of the sale and the shop when a payment is asked; fixed while it is asked.
struct PaymentTerms {
    qint64 total = 0;
    std::optional<data::Customer> customer{};  // as stored when asked; none: walk-in
    bool canCredit = false;                    // the user holds "credit"
    bool pointsEnabled = false;
    qint64 balance = 0;      // the customer's balance now
    qint64 points = 0;       // the customer's points now
    qint64 pointValue = 10;  // piasters per point
    QString currency = QStringLiteral("ج.م");
};

// The method keys this sale may be paid with, in display order: cash, card and wallet always;
// credit for an active customer with a credit limit when the user may sell on credit; points when
// points are on and the customer holds some.
QStringList offeredMethods(const PaymentTerms& terms);

// A method the sale would take but the user's rights keep back, and the words that say why.
struct WithheldMethod {
    QString method;
    QString why;
};

// The methods offeredMethods leaves out for the user alone, in display order: credit for an
// active customer with a credit limit when the user may not sell on credit (perm::refusalText).
QList<WithheldMethod> withheldMethods(const PaymentTerms& terms);

// The message of the first rule the payments break, or none when they may be posted. payments
// holds an amount for any of the offered methods (a method left out counts 0). The first rule
// is that each amount and their sum stay within core::kMaxAmount.
std::optional<QString> paymentProblem(const PaymentTerms& terms, const QList<data::Payment>& payments);

}  // namespace services
