// A customer's loyalty points go back as the sale moved them: a return gives back its share of
// the points the sale spent and takes back its share of those it earned, a void all of them,
// whatever a point is worth or how many a pound earns by then; returns in parts add up to the
// whole. A sale stored before its points were kept keeps today's reading.
#include "data/customer.h"
#include "data/sale.h"
#include "one_product_shop.h"
#include "services/pricing/return_plan.h"

namespace {

using data::Payment;
using data::Sale;
using mireld::ValueMap;
using services::ReturnPlan;
using shoptest::pay;
using shoptest::product;

class ReturnedPointsTest : public shoptest::OneProductShop {
  protected:
    void SetUp() override {
        OneProductShop::SetUp();
        addProduct(product(QStringLiteral("P"), 1225, 700));
        _customer.creditLimit = 100000;
        putMain(QStringLiteral("customers"), _customer.id, _customer.toMap());
        _catalog->load();
    }
    void startWith(qint64 points) {
        putMain(QStringLiteral("cust_bal"), _customer.id,
                ValueMap{{"id", _customer.id}, {"bal", 0}, {"points", points}});
        _catalog->load();
    }
    Sale sellTo(const QString& productId, qint64 pieces, const QList<Payment>& paid) {
        const data::Product p = _catalog->products().value(productId);
        const services::CartTotals totals = services::calcCart(
            {services::CartLine{QStringLiteral("L1"), p, pieces * 1000, p.price, 0}}, *_settings, {});
        return _engine->commitSale(_actor, totals, paid, _shift, {}, _customer);
    }
    qint64 points() const { return _catalog->pointsOf(_customer.id); }

    data::Customer _customer{.id = QStringLiteral("c1"), .name = QStringLiteral("أم أحمد")};
};

// The points a sale spent, given back by returns in parts or by a void, after the owner changed a
// point's value; the customer had 1000 before the sale.
TEST_F(ReturnedPointsTest, SpentPointsComeBackAsTheyWereSpent) {
    struct Return {
        qint64 pieces;
        QList<Payment> refund;
    };
    const struct {
        const char* name;
        const char* product;
        qint64 pieces;
        QList<Payment> paid;
        qint64 valueAfter;       // a point's value once the sale was made
        QList<Return> returns;   // in turn; none: the sale is voided
        QList<qint64> backEach;  // the points each return gave back
    } cases[] = {
        {"490 spent, four pieces back one by one",
         "P",
         4,
         {pay("points", 4900)},
         10,
         {{1, {pay("points", 1225)}},
          {1, {pay("points", 1225)}},
          {1, {pay("points", 1225)}},
          {1, {pay("points", 1225)}}},
         {122, 123, 122, 123}},
        {"a point's value set to 0",
         "P",
         4,
         {pay("points", 4900)},
         0,
         {{4, {pay("points", 4900)}}},
         {490}},
        {"a point's value raised to 0.15",
         "A",
         2,
         {pay("points", 3500), pay("cash", 500)},
         15,
         {{2, {pay("points", 3500), pay("cash", 500)}}},
         {350}},
        {"part of the points back, then the rest",
         "A",
         2,
         {pay("points", 3500), pay("cash", 500)},
         15,
         {{1, {pay("points", 2000)}}, {1, {pay("points", 1500), pay("cash", 500)}}},
         {200, 150}},
        {"a void after the value halved", "A", 2, {pay("points", 3500), pay("cash", 500)}, 5, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _settings->setMany({{"pointsEnabled", false}, {"pointValue", 10}});
        startWith(1000);
        const Sale sale = sellTo(QString::fromLatin1(c.product), c.pieces, c.paid);
        const qint64 spent = sale.amountBy(QStringLiteral("points")) / 10;
        EXPECT_EQ(sale.pointsSpent, spent);
        EXPECT_EQ(points(), 1000 - spent);
        _settings->setMany({{"pointValue", c.valueAfter}});
        if (c.returns.isEmpty()) {
            Sale shown = sale;
            _engine->voidSale(shown, QStringLiteral("غلط"), _actor, _shift);
            EXPECT_EQ(shown.pointsSpent, spent);
        }
        for (qsizetype i = 0; i < c.returns.size(); ++i) {
            const qint64 before = points();
            const Sale ret =
                _engine->commitReturn(_actor, {ReturnPlan::part(sale.lines[0], c.returns[i].pieces * 1000)},
                                      c.returns[i].refund, _shift, {}, sale);
            EXPECT_EQ(ret.pointsSpent, c.backEach[i]);
            EXPECT_EQ(points() - before, c.backEach[i]);
        }
        EXPECT_EQ(points(), 1000);
        EXPECT_EQ(mainGet(QStringLiteral("cust_bal"), _customer.id)->value(u"points").asInt(), 1000);
    }
}

// The points a sale earned are taken back as it earned them, whatever the rate says by the
// return: one point a pound at the sale, three a pound or points off by the return.
TEST_F(ReturnedPointsTest, EarnedPointsGoBackAsTheyWereEarned) {
    using services::SettingsChange;
    namespace setting = services::setting;
    const struct {
        const char* name;
        qint64 everyPounds;  // at the sale, one point a step of this many pounds
        SettingsChange after;
        QList<qint64> piecesEach;
        QList<qint64> takenEach;
    } cases[] = {
        {"three points a pound by the return",
         1,
         SettingsChange().put(setting::kPointsPerPound, 3),
         {1, 1},
         {20, 20}},
        {"points off by the return", 1, SettingsChange().put(setting::kPointsEnabled, false), {2}, {40}},
        // 13 earned for 40.00: the goods kept after the first piece are worth 6 of them.
        {"earned every 3 pounds, a point a pound by the return",
         3,
         SettingsChange().put(setting::kPointsEveryPounds, 1),
         {1, 1},
         {7, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        _settings->setMany(SettingsChange()
                               .put(setting::kPointsEnabled, true)
                               .put(setting::kPointsEveryPounds, c.everyPounds)
                               .put(setting::kPointsPerPound, 1));
        startWith(0);
        const Sale sale = sellTo(QStringLiteral("A"), 2, {pay("cash", 4000)});
        EXPECT_EQ(points(), sale.pointsEarned);
        EXPECT_EQ(sale.pointsEarned, 40 / c.everyPounds);
        _settings->setMany(c.after);
        for (qsizetype i = 0; i < c.piecesEach.size(); ++i) {
            const Sale ret =
                _engine->commitReturn(_actor, {ReturnPlan::part(sale.lines[0], c.piecesEach[i] * 1000)},
                                      {pay("cash", c.piecesEach[i] * 2000)}, _shift, {}, sale);
            EXPECT_EQ(ret.pointsEarned, c.takenEach[i]);
        }
        EXPECT_EQ(points(), 0);
    }
}

// A sale stored before its points were kept: its void reads them as a point's value says now.
TEST_F(ReturnedPointsTest, ASaleStoredBeforeKeepsTodaysReading) {
    _settings->setMany({{"pointsEnabled", false}, {"pointValue", 10}});
    startWith(1000);
    const Sale sale = sellTo(QStringLiteral("A"), 2, {pay("points", 3500), pay("cash", 500)});
    ValueMap older = sale.toMap();
    older.remove(u"pointsSpent");
    data::dbPut(_db->ledgerAtMs(sale.ts), data::st(QStringLiteral("sales")), sale.id, older);
    _settings->setMany({{"pointValue", 5}});
    Sale shown = Sale::fromMap(older);
    EXPECT_EQ(shown.pointsSpent, Sale::kPointsNotKept);
    _engine->voidSale(shown, QStringLiteral("غلط"), _actor, _shift);
    EXPECT_EQ(points(), 650 + 700);
    EXPECT_EQ(shown.pointsSpent, 700);
}

}  // namespace
