#pragma once
// Where a sale's money came from, so a return's refund goes back there: what the sale never took
// in money (cash, card, wallet) is never paid out in money. The account's part goes back to the
// customer's account and the points' part to the points; money may go back as any money (a card
// sale refunded in cash) or onto the account.
//
// What earlier returns gave back is taken off each source as they gave it: money first from
// money, and a refund onto the account beyond the account's part from money too.
#include "data/sale.h"
#include "services/pricing/sale_returns.h"

#include <QList>
#include <QString>

namespace services {

struct RefundSources {
    qint64 money = 0;   // paid in anything but the account and points, less the change
    qint64 credit = 0;  // on the customer's account
    qint64 points = 0;  // in points

    // What is left of each source of sale once the returns counted in returned gave back theirs.
    static RefundSources left(const data::Sale& sale, const SaleReturns& returned);
    // The method a refund of sale starts at, one that route takes back whole without a
    // refusal: the method the sale took the most in (its first payment's on a tie), leaving out
    // the points (their part goes back to them by itself, and the rest could not) and money
    // while none of it is left; the points when only they are left; cash for a sale without
    // payments.
    QString firstMethod(const data::Sale& sale) const;

    // A refund of amount as it goes back: the account's part to the account, then the points'
    // part to the points, the rest in method; payments of 0 are left out.
    QList<data::Payment> route(qint64 amount, const QString& method) const;
    // Why a refund paid as payments cannot go back that way, in the interface language, or empty:
    // more in money than is left of the money, more onto the account than is left of the account
    // and the money, or more in points than is left of the points.
    QString refusal(const QList<data::Payment>& payments) const;
};

}  // namespace services
