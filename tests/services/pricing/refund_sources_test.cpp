// Where a return's refund goes: what is left of each source of a sale's money after earlier
// returns, the refund routed back to them, and the method a refund starts at.
#include "services/pricing/refund_sources.h"

#include <gtest/gtest.h>

namespace {

using data::Payment;
using services::RefundSources;

Payment by(const char* method, qint64 amount) {
    return Payment{QString::fromLatin1(method), amount, {}};
}

data::Sale paidWith(QList<Payment> payments, qint64 change = 0) {
    data::Sale s;
    s.payments = std::move(payments);
    s.change = change;
    return s;
}

// Returns that gave back each of refunds.
services::SaleReturns gave(const QList<QList<Payment>>& refunds) {
    services::SaleReturns out;
    for (const QList<Payment>& r : refunds) {
        data::Sale ret;
        ret.kind = QStringLiteral("return");
        ret.payments = r;
        out.add(ret);
    }
    return out;
}

TEST(RefundSourcesTest, WhatIsLeftOfEachSourceAndWhereARefundGoes) {
    const struct {
        const char* name;
        data::Sale sale;
        QList<QList<Payment>> earlier;
        RefundSources left;  // money, credit, points
        qint64 amount;
        const char* method;
        QList<Payment> route;
    } cases[] = {
        {"10.00 cash, 60.00 on the account, all in cash", paidWith({by("cash", 1000), by("credit", 6000)}), {},
         {1000, 6000, 0}, 7000, "cash", {by("credit", 6000), by("cash", 1000)}},
        {"the same, a part goes to the account first", paidWith({by("cash", 1000), by("credit", 6000)}), {},
         {1000, 6000, 0}, 1500, "cash", {by("credit", 1500)}},
        {"the same, all onto the account", paidWith({by("cash", 1000), by("credit", 6000)}), {}, {1000, 6000, 0},
         7000, "credit", {by("credit", 7000)}},
        {"after the account's part went back", paidWith({by("cash", 1000), by("credit", 6000)}),
         {{by("credit", 6000)}}, {1000, 0, 0}, 1000, "card", {by("card", 1000)}},
        {"after the cash went onto the account", paidWith({by("cash", 1000), by("credit", 6000)}),
         {{by("credit", 6500)}}, {500, 0, 0}, 500, "cash", {by("cash", 500)}},
        {"700 points", paidWith({by("points", 7000)}), {}, {0, 0, 7000}, 3333, "cash", {by("points", 3333)}},
        {"cash with change, card", paidWith({by("cash", 10000), by("card", 2000)}, 3000), {{by("wallet", 500)}},
         {8500, 0, 0}, 8500, "cash", {by("cash", 8500)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RefundSources left = RefundSources::left(c.sale, gave(c.earlier));
        EXPECT_EQ(left.money, c.left.money);
        EXPECT_EQ(left.credit, c.left.credit);
        EXPECT_EQ(left.points, c.left.points);
        const QList<Payment> routed = left.route(c.amount, QString::fromLatin1(c.method));
        EXPECT_EQ(routed, c.route);
        EXPECT_TRUE(left.refusal(routed).isEmpty()) << left.refusal(routed).toStdString();
    }
}

// The method a refund starts at is what the sale took the most in, as long as a refund of all
// that is left routed that way is taken: the points are passed over while anything else is left
// (a refund's rest in points beyond the points' part is refused), money once none of it is left.
TEST(RefundSourcesTest, TheFirstMethodTakesBackAllThatIsLeft) {
    const struct {
        const char* name;
        data::Sale sale;
        QList<QList<Payment>> earlier;
        const char* method;
    } cases[] = {
        {"cash", paidWith({by("cash", 7000)}), {}, "cash"},
        {"card", paidWith({by("card", 7000)}), {}, "card"},
        {"on the account", paidWith({by("credit", 7000)}), {}, "credit"},
        {"points", paidWith({by("points", 7000)}), {}, "points"},
        {"10.00 cash, 60.00 on the account", paidWith({by("cash", 1000), by("credit", 6000)}), {}, "credit"},
        {"card and cash alike", paidWith({by("card", 3500), by("cash", 3500)}), {}, "card"},
        {"60.00 points, 40.00 cash", paidWith({by("points", 6000), by("cash", 4000)}), {}, "cash"},
        {"60.00 points, 40.00 on the account", paidWith({by("points", 6000), by("credit", 4000)}), {}, "credit"},
        {"points, card and the account", paidWith({by("points", 5000), by("card", 3000), by("credit", 2000)}), {},
         "card"},
        {"points and cash with change", paidWith({by("points", 6000), by("cash", 5000)}, 1000), {}, "cash"},
        {"points and cash, the cash back already", paidWith({by("points", 6000), by("cash", 4000)}),
         {{by("cash", 4000)}}, "points"},
        {"cash and points, the cash back already", paidWith({by("cash", 6000), by("points", 4000)}),
         {{by("cash", 6000)}}, "points"},
        {"cash and the account, the cash back already", paidWith({by("cash", 6000), by("credit", 4000)}),
         {{by("cash", 6000)}}, "credit"},
        {"no payments", paidWith({}), {}, "cash"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RefundSources left = RefundSources::left(c.sale, gave(c.earlier));
        const QString method = left.firstMethod(c.sale);
        EXPECT_EQ(method, c.method);
        const QList<Payment> routed = left.route(left.money + left.credit + left.points, method);
        EXPECT_TRUE(left.refusal(routed).isEmpty()) << left.refusal(routed).toStdString();
    }
}

}  // namespace
