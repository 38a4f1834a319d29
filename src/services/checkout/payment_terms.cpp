/*
 * Decides which payment methods a sale may use and whether a set of payments settles it.
 * offeredMethods builds the method list from the terms, and withheldMethods names credit when the
 * customer takes credit but the seller lacks the right. paymentProblem keeps only payments in
 * offered methods, then returns the first refusal or none.
 */
#include "services/checkout/payment_terms.h"

#include "core/i18n.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "core/rounding.h"
#include "services/people/auth.h"

namespace services {

namespace {

// An empty method sums every payment; any other sums only that method's.
qint64 paidWith(const QList<data::Payment>& payments, QStringView method = {}) {
    qint64 sum = 0;
    for (const data::Payment& p : payments)
        if (method.isEmpty() || p.method == method) sum += p.amount;
    return sum;
}

// Whether the customer may buy on credit, whoever sells.
bool customerTakesCredit(const PaymentTerms& t) {
    return t.customer && t.customer->active && t.customer->creditLimit > 0;
}

}  // namespace

QStringList offeredMethods(const PaymentTerms& t) {
    QStringList m{QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("wallet")};
    if (customerTakesCredit(t) && t.canCredit) m << QStringLiteral("credit");
    if (t.customer && t.pointsEnabled && t.points > 0) m << QStringLiteral("points");
    return m;
}

QList<WithheldMethod> withheldMethods(const PaymentTerms& t) {
    if (customerTakesCredit(t) && !t.canCredit) return {{QStringLiteral("credit"), perm::refusalText(perm::kCredit)}};
    return {};
}

std::optional<QString> paymentProblem(const PaymentTerms& t, const QList<data::Payment>& payments) {
    const QStringList offered = offeredMethods(t);
    // A payment in a method not offered is dropped rather than refused, so it counts toward
    // nothing and the total may read as short.
    QList<data::Payment> counted;
    for (const data::Payment& p : payments)
        if (offered.contains(p.method)) counted.append(p);
    // Past the limit nothing below is asked: its sums could not be trusted.
    if (!paymentSum(counted))
        return core::aboveMoneyLimit();
    const qint64 paid = paidWith(counted);
    if (paid < t.total) return i18n::trf(QStringLiteral("لسه ناقص {0}"), {core::fmtMoney(t.total - paid)});
    const qint64 change = paid - t.total;
    // Change must come out of cash: total 100 paid 80 card + 50 cash gives change 30, covered; 150
    // card alone gives change 50 against 0 cash, refused.
    if (paidWith(counted, u"cash") < change) return i18n::tr(QStringLiteral("الباقي أكبر من النقدي"));
    if (offered.contains(u"credit")) {
        const qint64 credit = paidWith(counted, u"credit");
        // The customer's balance plus this credit is checked: balance 400, credit 200, limit 500
        // is refused.
        if (credit > 0 && t.balance + credit > t.customer->creditLimit)
            return i18n::trf(QStringLiteral("تجاوز حد الآجل ({0})"), {core::fmtMoney(t.customer->creditLimit)});
    }
    if (offered.contains(u"points")) {
        const qint64 points = paidWith(counted, u"points");
        if (points > core::pointsWorth(t.points, t.pointValue))
            return i18n::tr(QStringLiteral("نقاط العميل مش كفاية"));
        // Points pay only in whole points: at a point value of 25, paying 60 is refused.
        if (t.pointValue > 0 && points % t.pointValue != 0)
            return i18n::trf(QStringLiteral("النقاط بتتدفع بالنقطة الكاملة (النقطة بـ {0})"),
                             {core::fmtMoney(t.pointValue)});
    }
    return std::nullopt;
}

}  // namespace services
