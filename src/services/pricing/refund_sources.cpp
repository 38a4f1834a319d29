/*
 * Splits a sale's payments into money, account and points, takes off what earlier returns gave
 * back, and uses what is left to pick a refund's starting method, to route a refund amount across
 * the sources, and to refuse a refund that asks a source for more than remains.
 */
#include "services/pricing/refund_sources.h"

#include "core/i18n.h"
#include "core/money.h"

namespace services {

namespace {

// The payments' sums by source.
RefundSources sumsOf(const QList<data::Payment>& payments) {
    RefundSources out;
    for (const data::Payment& p : payments) {
        // Any method that is neither credit nor points counts as money, so a new money method
        // needs no change here.
        if (p.method == u"credit")
            out.credit += p.amount;
        else if (p.method == u"points")
            out.points += p.amount;
        else
            out.money += p.amount;
    }
    return out;
}

}  // namespace

RefundSources RefundSources::left(const data::Sale& sale, const SaleReturns& returned) {
    const RefundSources paid = sumsOf(sale.payments);
    const RefundSources back = sumsOf(returned.payments);
    // Money put onto the account beyond the account's part came out of the money.
    const qint64 moneyOnAccount = qMax<qint64>(0, back.credit - paid.credit);
    return {qMax<qint64>(0, paid.money - sale.change - back.money - moneyOnAccount),
            qMax<qint64>(0, paid.credit - back.credit), qMax<qint64>(0, paid.points - back.points)};
}

QString RefundSources::firstMethod(const data::Sale& sale) const {
    const data::Payment* most = nullptr;
    for (const data::Payment& p : sale.payments) {
        // Whatever is left of the account and points goes back there in any route: the method
        // takes the rest, which only money or the account can take.
        if (p.method == u"points" || (p.method != u"credit" && money <= 0)) continue;
        // The comparison is strict, so on equal amounts the earlier payment is kept.
        if (!most || p.amount > most->amount) most = &p;
    }
    if (most) return most->method;
    return points > 0 ? QStringLiteral("points") : QStringLiteral("cash");
}

QList<data::Payment> RefundSources::route(qint64 amount, const QString& method) const {
    QList<data::Payment> out;
    const auto add = [&out](const QString& m, qint64 a) {
        if (a <= 0) return;
        for (data::Payment& p : out)
            if (p.method == m) {
                p.amount += a;
                return;
            }
        out.append(data::Payment{m, a, {}});
    };
    // Example: amount 100 with 30 credit and 20 points left gives credit 30, points 20 and 50 in
    // method; an amount of 40 gives credit 30 and 10 in method.
    const qint64 toAccount = qBound<qint64>(0, amount, credit);
    const qint64 toPoints = qBound<qint64>(0, amount - toAccount, points);
    add(QStringLiteral("credit"), toAccount);
    add(QStringLiteral("points"), toPoints);
    add(method, amount - toAccount - toPoints);
    return out;
}

QString RefundSources::refusal(const QList<data::Payment>& payments) const {
    const RefundSources asked = sumsOf(payments);
    if (asked.money > money)
        return i18n::trf(QStringLiteral("الفاتورة اتدفع منها نقدي أو كارت {0} بس — الباقي يرجع لحساب العميل أو لنقاطه"),
                         {core::fmtMoney(money)});
    // The account can take back its own part plus any money not asked for in money, as left does
    // for refunds onto the account.
    if (asked.credit > credit + money - asked.money)
        return i18n::trf(QStringLiteral("المرتجع على الحساب أكبر من اللي الفاتورة خدته آجل أو نقدي ({0})"),
                         {core::fmtMoney(credit + money - asked.money)});
    if (asked.points > points)
        return i18n::trf(QStringLiteral("المرتجع بالنقاط أكبر من اللي اتدفع بالنقاط ({0})"),
                         {core::fmtMoney(points)});
    return {};
}

}  // namespace services
