// Every earlier return of a sale is found by the next return and by a void, whatever time the
// till's clock stamped on it: put back an hour (a wrong daylight setting put right), put back
// across the start of a month, or months on; also a return stored before the returns were
// indexed, and after a restart.
#include "data/sale.h"
#include "one_product_shop.h"
#include "services/pricing/return_plan.h"

namespace {

using data::Payment;
using data::Sale;
using shoptest::cairo;

class ReturnsOfASaleTest : public shoptest::OneProductShop {
  protected:
    // One piece of A (20.00) paid in cash, then its return stamped moved from the sale's time.
    std::pair<Sale, Sale> soldAndReturned(const char* saleAt, qint64 moved) {
        _clock.set(cairo(saleAt));
        const Sale sale = sell();
        _clock.set(cairo(saleAt) + moved);
        const Sale ret = _engine->commitReturn(_actor, {services::ReturnPlan::part(sale.lines[0], 1000)},
                                               {Payment{QStringLiteral("cash"), 2000, {}}}, _shift, {}, sale);
        _clock.advance(60'000);
        return {sale, ret};
    }
    // The same piece asked back again, and the sale voided whole: both refused, nothing paid.
    void expectNothingMoreComesBack(const Sale& sale) {
        EXPECT_EQ(_engine->returnedQtyFor(sale), (QHash<QString, qint64>{{QStringLiteral("A"), 1000}}));
        const qint64 stock = level();
        EXPECT_EQ(refusal([&] {
                      _engine->commitReturn(_actor, {services::ReturnPlan::part(sale.lines[0], 1000)},
                                            {Payment{QStringLiteral("cash"), 2000, {}}}, _shift, {}, sale);
                  }),
                  QStringLiteral("الكمية المرتجعة من «صنف A» أكبر من المتاح (0)"));
        Sale shown = sale;
        EXPECT_EQ(refusal([&] { _engine->voidSale(shown, QStringLiteral("غلط"), _actor, _shift); }),
                  QStringLiteral("الفاتورة عليها مرتجع — كمّل بالمرتجع"));
        EXPECT_EQ(level(), stock);
    }
};

TEST_F(ReturnsOfASaleTest, EveryEarlierReturnIsFoundWhateverTheClockStampedOnIt) {
    const struct {
        const char* name;
        const char* saleAt;
        qint64 moved;  // the clock, from the sale to its return
        const char* returnMonth;
    } cases[] = {
        {"the clock put back an hour", "2026-03-05T10:00:00", -3'600'000, "2026-03"},
        {"put back across the month's start", "2026-04-01T00:30:00", -3'600'000, "2026-03"},
        {"put back a year", "2026-05-05T10:00:00", -365LL * 86'400'000, "2025-05"},
        {"months on", "2026-06-05T10:00:00", 100LL * 86'400'000, "2026-09"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [sale, ret] = soldAndReturned(c.saleAt, c.moved);
        EXPECT_EQ(core::monthKey(ret.ts), c.returnMonth);
        expectNothingMoreComesBack(sale);
        restart();
        expectNothingMoreComesBack(sale);
    }
}

// A folder an older build kept: its returns are in the ledgers only. They are indexed once, at
// the first look, and found from then on.
TEST_F(ReturnsOfASaleTest, AReturnStoredBeforeTheIndexIsFoundToo) {
    const auto [sale, ret] = soldAndReturned("2026-04-01T00:30:00", -3'600'000);
    const auto [other, otherRet] = soldAndReturned("2026-03-10T10:00:00", 0);
    for (const Sale& s : {sale, other})
        data::dbDel(_db->main(), data::st(QStringLiteral("sale_returns")), s.id);
    data::dbDel(_db->main(), data::st(QStringLiteral("meta")), QStringLiteral("saleReturnsFilled"));
    restart();
    expectNothingMoreComesBack(sale);
    expectNothingMoreComesBack(other);
    EXPECT_EQ(mainAll(QStringLiteral("sale_returns")).size(), 2);
}

}  // namespace
