// What a return moves back of a sale's loyalty points: its share of the points spent (by the
// points' part of the refund) and of those earned (by the whole refund), the parts before it
// counted, never more than is left, also after returns an older build stored moved too many.
#include "services/pricing/sale_points.h"

#include <gtest/gtest.h>

namespace {

using data::Payment;
using services::PointsBack;

// A return that refunded money, points of it in points, and moved spent and earned points back.
data::Sale returned(qint64 money, qint64 points, qint64 spent, qint64 earned) {
    data::Sale r;
    r.kind = QStringLiteral("return");
    r.payments = {Payment{QStringLiteral("points"), points, {}}, Payment{QStringLiteral("cash"), money - points, {}}};
    r.total = money;
    r.pointsSpent = spent;
    r.pointsEarned = earned;
    return r;
}

TEST(SalePointsTest, EachReturnMovesItsShareOfWhatIsLeft) {
    // 49.00 in points (490 points) and 31.00 cash; 80 points earned.
    data::Sale sale;
    sale.payments = {Payment{QStringLiteral("points"), 4900, {}}, Payment{QStringLiteral("cash"), 3100, {}}};
    sale.total = 8000;
    sale.pointsEarned = 80;
    const struct {
        const char* name;
        QList<data::Sale> before;
        qint64 refund, pointsRefund;
        PointsBack back;
    } cases[] = {
        {"a quarter, a quarter of the points", {}, 2000, 1225, {122, 20}},
        {"the next quarter catches up", {returned(2000, 1225, 122, 20)}, 2000, 1225, {123, 20}},
        {"the rest gives back all that is left",
         {returned(2000, 1225, 122, 20), returned(2000, 1225, 123, 20)}, 4000, 2450, {245, 40}},
        {"a refund without points gives none back", {}, 2000, 0, {0, 20}},
        {"a piaster takes back the point the goods kept no longer earn", {}, 1, 0, {0, 1}},
        {"an older return gave back and took back more than the sale moved", {returned(2000, 1225, 600, 90)}, 2000,
         1225, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        services::SaleReturns before;
        for (const data::Sale& r : c.before) before.add(r);
        EXPECT_EQ(services::pointsBack(sale, 490, before, c.refund, c.pointsRefund), c.back);
    }
}

TEST(SalePointsTest, ARecordStoredBeforeReadsItsPointsAtTodaysValue) {
    const struct {
        const char* name;
        const char* kind;
        qint64 paid, kept, value, moved;
    } cases[] = {
        {"kept on the record", "sale", 3500, 350, 5, 350},
        {"a sale: a part of a point counts whole", "sale", 3505, data::Sale::kPointsNotKept, 10, 351},
        {"a return: a part of a point is left out", "return", 3505, data::Sale::kPointsNotKept, 10, 350},
        {"a value of 0", "sale", 3500, data::Sale::kPointsNotKept, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        data::Sale s;
        s.kind = QString::fromLatin1(c.kind);
        s.payments = {Payment{QStringLiteral("points"), c.paid, {}}};
        s.pointsSpent = c.kept;
        EXPECT_EQ(services::pointsMoved(s, c.value), c.moved);
    }
}

}  // namespace
