// A return from a posted sale: what each line offers, the chosen quantities, the prorated
// lines and the refund, and that the engine posts what the plan gives.
#include "services/pricing/return_plan.h"
#include "../shop_fixture.h"
#include "services/back_office/invoice_lookup.h"
#include "services/history/reports.h"

using data::Sale;
using data::SaleLine;
using services::ReturnPlan;

namespace {

SaleLine soldLine(const QString& pid, qint64 qty, qint64 gross, qint64 net, qint64 tax, bool weighted = false) {
    SaleLine l;
    l.productId = pid;
    l.name = QStringLiteral("صنف ") + pid;
    l.qty = qty;
    l.unitPrice = qty ? gross * 1000 / qty : 0;
    l.gross = gross;
    l.net = net;
    l.discount = gross - net;
    l.tax = tax;
    l.weighted = weighted;
    return l;
}

Sale saleWith(QList<SaleLine> lines) {
    Sale s;
    s.id = QStringLiteral("s1");
    s.no = QStringLiteral("01-P1-000001");
    s.lines = std::move(lines);
    for (const SaleLine& l : std::as_const(s.lines)) s.total += l.net;
    return s;
}

// What one earlier return of these lines took back, refunding their nets.
services::SaleReturns earlier(const QList<SaleLine>& lines) {
    Sale r = saleWith(lines);
    r.kind = QStringLiteral("return");
    services::SaleReturns out;
    out.add(r);
    return out;
}

}  // namespace

TEST(ReturnPlanTest, PartProratesNetTaxAndDiscountOverTheLine) {
    // 3 pieces, gross 21.00, net 20.00 after a discount, tax 2.61 inside.
    const SaleLine sold = soldLine("A", 3000, 2100, 2000, 261);
    struct Case {
        qint64 q, gross, net, tax;
    } cases[] = {
        {1000, 700, 667, 87},     // 2000 / 3 = 666.67 -> 667
        {2000, 1400, 1333, 174},  // 4000 / 3 = 1333.33 -> 1333
        {3000, 2100, 2000, 261},  // everything: the line as sold
        {1500, 1050, 1000, 131},  // a half-way quantity: 130.5 rounds away from zero
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.q);
        const SaleLine r = ReturnPlan::part(sold, c.q);
        EXPECT_EQ(r.qty, c.q);
        EXPECT_EQ(r.gross, c.gross);
        EXPECT_EQ(r.net, c.net);
        EXPECT_EQ(r.tax, c.tax);
        EXPECT_EQ(r.discount, c.gross - c.net);
        EXPECT_EQ(r.productId, "A");
        EXPECT_TRUE(r.promoId.isEmpty());
    }
}

TEST(ReturnPlanTest, RefundAddsTheProratedTaxOnlyWhenPricesExcludeIt) {
    Sale sale = saleWith({soldLine("A", 3000, 2000, 2000, 300), soldLine("B", 1000, 1000, 1000, 140)});
    for (bool inclusive : {true, false}) {
        SCOPED_TRACE(inclusive);
        sale.pricesIncludeTax = inclusive;
        ReturnPlan plan(sale, {});
        plan.setQty(0, 1000);
        plan.setQty(1, 1000);
        // Nets 667 + 1000; taxes 100 + 140 paid on top when prices exclude them.
        EXPECT_EQ(plan.total(), inclusive ? 1667 : 1667 + 240);
    }
}

TEST(ReturnPlanTest, AvailabilityTakesWhatWasReturnedFromTheProductsLinesInOrder) {
    // A sold on two lines (2 and 3 pieces), B on one; 3 pieces of A and all of B returned.
    const Sale sale = saleWith({soldLine("A", 2000, 400, 400, 0), soldLine("B", 1000, 100, 100, 0),
                              soldLine("A", 3000, 600, 600, 0)});
    ReturnPlan plan(sale,
                    earlier({ReturnPlan::part(sale.lines[0], 2000), ReturnPlan::part(sale.lines[2], 1000),
                             ReturnPlan::part(sale.lines[1], 1000)}));
    EXPECT_EQ(plan.avail(0), 0);
    EXPECT_EQ(plan.avail(1), 0);
    EXPECT_EQ(plan.avail(2), 2000);
    // Over both lines exactly what is left of A: never less, never more.
    EXPECT_EQ(plan.avail(0) + plan.avail(2), 5000 - 3000);
    plan.setQty(0, 1000);
    EXPECT_EQ(plan.qty(0), 0);
    EXPECT_TRUE(plan.lines().isEmpty());
    EXPECT_EQ(plan.fillAll(2), 2000);
    EXPECT_EQ(plan.total(), 400);
}

TEST(ReturnPlanTest, PreselectionAndTypedQuantities) {
    struct Case {
        const char* name;
        SaleLine sold;
        qint64 returned;
        std::optional<int> line;
        qint64 chosen;
    } cases[] = {
        {"2.5 pieces left gives one", soldLine("A", 2500, 250, 250, 0), 0, 0, 1000},
        {"0.5 left gives 0.5", soldLine("A", 2500, 250, 250, 0), 2000, 0, 500},
        {"weighed 1.250 gives it all", soldLine("A", 1250, 300, 300, 0, true), 0, 0, 1250},
        {"nothing left: no line", soldLine("A", 1000, 100, 100, 0), 1000, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The product also on an earlier line that is fully returned: it is passed over.
        ReturnPlan plan(
            saleWith({soldLine("B", 1000, 100, 100, 0), c.sold}),
            c.returned ? earlier({ReturnPlan::part(c.sold, c.returned)}) : services::SaleReturns{});
        const std::optional<int> got = plan.preselect(QStringLiteral("A"));
        EXPECT_EQ(got.has_value(), c.line.has_value());
        if (got) {
            EXPECT_EQ(*got, 1);
        }
        EXPECT_EQ(plan.qty(1), c.chosen);
        EXPECT_EQ(plan.qty(0), 0);
    }
    // 5 typed where 2 are left counts 2; a negative counts 0.
    ReturnPlan plan(saleWith({soldLine("A", 2000, 200, 200, 0)}), {});
    plan.setQty(0, 5000);
    EXPECT_EQ(plan.qty(0), 2000);
    plan.setQty(0, -1000);
    EXPECT_EQ(plan.qty(0), 0);
}

TEST(ReturnPlanTest, LinesFollowTheOrderInWhichTheyWereFirstChosen) {
    ReturnPlan plan(saleWith({soldLine("A", 1000, 100, 100, 0), soldLine("B", 1000, 200, 200, 0),
                              soldLine("C", 1000, 300, 300, 0)}),
                    {});
    plan.setQty(2, 1000);
    plan.setQty(0, 1000);
    plan.setQty(2, 0);
    plan.setQty(2, 1000);
    QStringList order;
    for (const SaleLine& l : plan.lines()) order << l.productId;
    EXPECT_EQ(order, (QStringList{"C", "A"}));
}

TEST(ReturnPlanTest, ReturnWithoutInvoiceAtTheCurrentPrice) {
    data::Product p = shoptest::product(QStringLiteral("A"), 1150, 700, 1500);
    p.unit = QStringLiteral("kg");
    p.weighted = true;
    for (bool inclusive : {true, false}) {
        SCOPED_TRACE(inclusive);
        const SaleLine l = ReturnPlan::lineWithoutInvoice(p, 2000, inclusive);
        EXPECT_EQ(l.gross, 2300);
        EXPECT_EQ(l.net, 2300);
        EXPECT_EQ(l.discount, 0);
        EXPECT_EQ(l.unit, "kg");
        EXPECT_TRUE(l.weighted);
        EXPECT_EQ(l.unitCost, 700);
        // 2300 * 15 / 115 = 300 inside; 2300 * 15 % = 345 on top.
        EXPECT_EQ(l.tax, inclusive ? 300 : 345);
        EXPECT_EQ(ReturnPlan::refundOf({l}, inclusive), inclusive ? 2300 : 2645);
    }
}

class ReturnPostingTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        _settings->setMany({{"roundingEnabled", false}});
        addProduct(shoptest::product(QStringLiteral("A"), 1000, 500, 1400));
        putMain(QStringLiteral("levels"), "A", mireld::ValueMap{{"id", "A"}, {"qty", qint64(50000)}});
        putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
        _catalog->load();
    }
    Sale sell(std::initializer_list<qint64> qtys) {
        QList<services::CartLine> lines;
        int n = 0;
        const data::Product p = _catalog->products().value(QStringLiteral("A"));
        for (qint64 q : qtys) lines.append(services::CartLine{QStringLiteral("L%1").arg(++n), p, q, p.price, 0});
        const services::CartTotals t = services::calcCart(lines, *_settings, {});
        return _engine->commitSale(_actor, t, {{QStringLiteral("cash"), t.total, {}}}, _shift, {});
    }
    Sale post(const ReturnPlan& plan, const Sale& sale) {
        return _engine->commitReturn(_actor, plan.lines(), {{QStringLiteral("cash"), plan.total(), {}}}, _shift,
                                     {}, sale);
    }
    const services::Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
    const data::Shift _shift{.id = QStringLiteral("sh1"), .deviceId = QStringLiteral("P1"), .openedAt = 1};
};

TEST_F(ReturnPostingTest, AProductOnTwoLinesCanBeReturnedWholeAfterAPartialReturn) {
    const Sale sale = sell({2000, 3000});
    ReturnPlan first(sale, _engine->returnsOf(sale));
    first.setQty(1, 3000);
    post(first, sale);
    ReturnPlan rest(sale, _engine->returnsOf(sale));
    EXPECT_EQ(rest.avail(0) + rest.avail(1), 2000);
    rest.fillAll(0);
    rest.fillAll(1);
    const Sale r = post(rest, sale);
    EXPECT_EQ(r.lines.size(), 1);
    EXPECT_EQ(r.total, 2000);
    ReturnPlan none(sale, _engine->returnsOf(sale));
    EXPECT_EQ(none.avail(0) + none.avail(1), 0);
}

TEST_F(ReturnPostingTest, PricesExcludingTaxRefundWhatTheCustomerPaid) {
    _settings->setMany({{"pricesIncludeTax", false}});
    const Sale sale = sell({3000});
    ASSERT_EQ(sale.total, 3420);  // 30.00 and 14 % on top
    ReturnPlan plan(sale, {});
    plan.setQty(0, 1000);
    EXPECT_EQ(plan.total(), 1000 + 140);
    const Sale r = post(plan, sale);
    EXPECT_EQ(r.total, 1140);
    EXPECT_EQ(r.tax, 140);
    EXPECT_EQ(r.rounding, 0);
    // The rest of the sale gives back exactly what is left of what was paid.
    ReturnPlan rest(sale, _engine->returnsOf(sale));
    rest.fillAll(0);
    EXPECT_EQ(post(rest, sale).total, 3420 - 1140);
}

// A return gives back what was paid for its goods under the sale's own pricing: the setting
// turned since (a country chosen, the switch) neither lowers nor raises it, in the plan or in the
// engine's check. Two pieces at 35.00 with 14 % tax.
TEST_F(ReturnPostingTest, AReturnIsPricedAsItsSaleWasWhateverTheSettingSaysNow) {
    addProduct(shoptest::product(QStringLiteral("T"), 3500, 2000, 1400));
    putMain(QStringLiteral("levels"), "T", mireld::ValueMap{{"id", "T"}, {"qty", qint64(50000)}});
    _catalog->load();
    const data::Product p = _catalog->products().value(QStringLiteral("T"));
    struct Case {
        const char* name;
        bool inclusiveAtSale;
        qint64 paid, onePiece;
    } cases[] = {
        {"tax on top at the sale, inside now", false, 7980, 3990},
        {"tax inside at the sale, on top now", true, 7000, 3500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        _settings->setMany({{"pricesIncludeTax", c.inclusiveAtSale}});
        const services::CartTotals t = services::calcCart(
            {services::CartLine{QStringLiteral("L1"), p, 2000, p.price, 0}}, *_settings, {});
        const Sale sold = _engine->commitSale(_actor, t, {{QStringLiteral("cash"), t.total, {}}}, _shift, {});
        ASSERT_EQ(sold.total, c.paid);
        _settings->setMany({{"pricesIncludeTax", !c.inclusiveAtSale}});
        const Sale sale = *_engine->getSaleById(sold.id, sold.ts);
        EXPECT_EQ(sale.pricesIncludeTax, c.inclusiveAtSale);
        ReturnPlan one(sale, _engine->returnsOf(sale));
        one.setQty(0, 1000);
        EXPECT_EQ(one.total(), c.onePiece);
        EXPECT_EQ(refusal([&] {
                      _engine->commitReturn(_actor, one.lines(),
                                            {{QStringLiteral("card"), c.onePiece + 1, {}}}, _shift, {}, sale);
                  }),
                  i18n::trf(QStringLiteral("المبلغ المرتجع أكبر من قيمة الأصناف ({0})"),
                            {core::fmtMoney(c.onePiece)}));
        const Sale first = post(one, sale);
        EXPECT_EQ(first.total, c.onePiece);
        EXPECT_EQ(first.pricesIncludeTax, c.inclusiveAtSale);
        ReturnPlan rest(sale, _engine->returnsOf(sale));
        rest.fillAll(0);
        EXPECT_EQ(post(rest, sale).total, c.paid - c.onePiece);
    }
}

// A return that gave back too little (as an older build did, pricing the return of a sale with
// tax on top as if its prices included it) does not keep the rest of the money from coming back
// with the last goods: the dialog offers what is left of the total and the engine takes it, by
// the same reckoning, and never a piaster more. Two pieces at 35.00 with 14 % tax on top.
TEST_F(ReturnPostingTest, TheLastReturnGivesBackWhatAnEarlierReturnGaveBackShort) {
    _settings->setMany({{"pricesIncludeTax", false}});
    addProduct(shoptest::product(QStringLiteral("T"), 3500, 2000, 1400));
    putMain(QStringLiteral("levels"), "T", mireld::ValueMap{{"id", "T"}, {"qty", qint64(50000)}});
    _catalog->load();
    const data::Product p = _catalog->products().value(QStringLiteral("T"));
    const services::CartTotals t =
        services::calcCart({services::CartLine{QStringLiteral("L1"), p, 2000, p.price, 0}}, *_settings, {});
    const Sale sale = _engine->commitSale(_actor, t, {{QStringLiteral("cash"), t.total, {}}}, _shift, {});
    ASSERT_EQ(sale.total, 7980);
    ReturnPlan first(sale, _engine->returnsOf(sale));
    first.setQty(0, 1000);
    ASSERT_EQ(first.total(), 3990);
    _engine->commitReturn(_actor, first.lines(), {{QStringLiteral("cash"), 3500, {}}}, _shift, {}, sale);

    ReturnPlan last(sale, _engine->returnsOf(sale));
    last.fillAll(0);
    EXPECT_EQ(last.total(), 7980 - 3500);
    EXPECT_EQ(refusal([&] {
                  _engine->commitReturn(_actor, last.lines(), {{QStringLiteral("card"), last.total() + 1, {}}},
                                        _shift, {}, sale);
              }),
              i18n::trf(QStringLiteral("المبلغ المرتجع أكبر من الباقي من الفاتورة ({0})"), {QStringLiteral("44.80")}));
    EXPECT_EQ(refusal([&] { post(last, sale); }), QStringLiteral("<accepted>"));
    EXPECT_EQ(_engine->returnsOf(sale).refunded, sale.total);
}

// A line returned piece by piece gives back the line, not a piaster more: the last piece takes
// what the others left of its gross, net and tax, and the day's sales come back to nothing.
TEST_F(ReturnPostingTest, ALineReturnedPieceByPieceAddsUpToTheLine) {
    addProduct(shoptest::product(QStringLiteral("P"), 700, 300, 1400));
    putMain(QStringLiteral("levels"), "P", mireld::ValueMap{{"id", "P"}, {"qty", qint64(50000)}});
    _catalog->load();
    const data::Product p = _catalog->products().value(QStringLiteral("P"));
    // 3 pieces at 7.00 less 1.00: net 20.00, 14 % inside.
    const services::CartTotals t =
        services::calcCart({services::CartLine{QStringLiteral("L1"), p, 3000, p.price, 100}}, *_settings, {});
    const Sale sale = _engine->commitSale(_actor, t, {{QStringLiteral("cash"), t.total, {}}}, _shift, {});
    const SaleLine& sold = sale.lines[0];
    ASSERT_EQ(sold.net, 2000);
    QList<qint64> refunds;
    services::LineSums back;
    for (int k = 0; k < 3; ++k) {
        ReturnPlan plan(sale, _engine->returnsOf(sale));
        plan.setQty(0, 1000);
        const Sale r = post(plan, sale);
        refunds.append(r.total);
        back += r.lines[0];
    }
    EXPECT_EQ(refunds, (QList<qint64>{667, 667, 666}));
    EXPECT_EQ(back, (services::LineSums{sold.qty, sold.gross, sold.net, sold.tax}));
    const services::PeriodReport day = services::Reports(*_db, *_catalog).period(0, _clock.nowMs());
    EXPECT_EQ(day.salesTotal - day.returnsTotal, 0);
    EXPECT_EQ(day.products.value(QStringLiteral("P")).revenue, 0);
    EXPECT_EQ(day.tax, 0);
}

// The engine counts money as it counts goods, over all the returns of a sale: a part prorated
// once more than what is left of the line, or a refund beyond what is left of the sale's total,
// is refused.
TEST_F(ReturnPostingTest, TheEngineRefusesAmountsBeyondWhatEarlierReturnsLeft) {
    _settings->setMany({{"roundingEnabled", true}, {"roundingStep", 25}});
    const Sale sale = sell({3000});  // 30.00
    const Sale other = sell({1010});  // 10.10, paid 10.00
    ASSERT_EQ(other.total, 1000);
    for (int k = 0; k < 2; ++k)
        _engine->commitReturn(_actor, {ReturnPlan::part(sale.lines[0], 1000)}, {{QStringLiteral("card"), 1000, {}}},
                              _shift, {}, sale);
    // A line as the old proration made it: one piece of a line of three with its net raised
    // by a piaster over what is left.
    SaleLine raised = ReturnPlan::part(sale.lines[0], 1000);
    raised.net += 1;
    raised.discount -= 1;
    struct Case {
        const char* name;
        Sale original;
        SaleLine line;
        qint64 refund;
        QString message;
    } cases[] = {
        {"a net beyond what is left of the line", sale, raised, 1000,
         i18n::trf(QStringLiteral("قيمة المرتجع من «{0}» أكبر من الباقي منها ({1})"),
                   {sale.lines[0].name, QStringLiteral("10.00")})},
        {"the whole of a rounded-down sale at its lines' amount", other, other.lines[0], 1010,
         i18n::trf(QStringLiteral("المبلغ المرتجع أكبر من الباقي من الفاتورة ({0})"), {QStringLiteral("10.00")})},
        {"the whole of it at what was paid", other, other.lines[0], 1000, QStringLiteral("<accepted>")},
        {"nothing is left of it to give back", other, ReturnPlan::part(other.lines[0], 0), 1,
         i18n::trf(QStringLiteral("المبلغ المرتجع أكبر من الباقي من الفاتورة ({0})"), {QStringLiteral("0.00")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(refusal([&] {
                      _engine->commitReturn(_actor, {c.line}, {{QStringLiteral("card"), c.refund, {}}}, _shift, {},
                                            c.original);
                  }),
                  c.message);
    }
}

// The last return of a sale settles its rounding: what comes back in all is what was paid,
// whether the sale was rounded down or up, returned whole or in two parts.
TEST_F(ReturnPostingTest, TheLastReturnOfARoundedSaleGivesBackWhatWasPaid) {
    _settings->setMany({{"roundingEnabled", true}, {"roundingStep", 25}});
    addProduct(shoptest::product(QStringLiteral("B"), 1000, 500, 1400));
    putMain(QStringLiteral("levels"), "B", mireld::ValueMap{{"id", "B"}, {"qty", qint64(50000)}});
    _catalog->load();
    struct Case {
        const char* name;
        qint64 eachQty;  // of A and of B, at 10.00 each
        qint64 paid;
        bool inTwoParts;
        QList<qint64> refunds;
    } cases[] = {
        {"rounded down, whole", 505, 1000, false, {1000}},    // nets 10.10
        {"rounded down, in two parts", 505, 1000, true, {505, 495}},
        {"rounded up, whole", 495, 1000, false, {1000}},      // nets 9.90
        {"rounded up, in two parts", 495, 1000, true, {495, 505}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<services::CartLine> lines;
        for (const char* id : {"A", "B"}) {
            const data::Product p = _catalog->products().value(QString::fromLatin1(id));
            lines.append(services::CartLine{QString::fromLatin1(id), p, c.eachQty, p.price, 0});
        }
        const services::CartTotals t = services::calcCart(lines, *_settings, {});
        const Sale sale = _engine->commitSale(_actor, t, {{QStringLiteral("cash"), t.total, {}}}, _shift, {});
        ASSERT_EQ(sale.total, c.paid);
        QList<qint64> refunds;
        for (const QList<int>& part : c.inTwoParts ? QList<QList<int>>{{0}, {1}} : QList<QList<int>>{{0, 1}}) {
            ReturnPlan plan(sale, _engine->returnsOf(sale));
            for (int i : part) plan.fillAll(i);
            const Sale r = post(plan, sale);
            qint64 nets = 0;
            for (const SaleLine& l : r.lines) nets += l.net;
            EXPECT_EQ(r.rounding, r.total - nets);
            refunds.append(r.total);
        }
        EXPECT_EQ(refunds, c.refunds);
    }
}

TEST_F(ReturnPostingTest, InvoicesAreFoundByCodeNumberOrDigitsAlone) {
    sell({1000});
    const Sale second = sell({1000});
    sell({1000});
    ASSERT_EQ(second.no, "01-P1-000002");
    struct Case {
        QString text;
        QString found;  // empty: none
    } cases[] = {
        {QStringLiteral("TOVRA|01-P1-000002|1140|1772700000000"), second.no},
        {QStringLiteral(" 01-P1-000002 "), second.no},
        {QStringLiteral("2"), second.no},
        {QStringLiteral("٠٠٢"), second.no},
        {QStringLiteral("بيبسي 2 لتر"), {}},
        {QStringLiteral("P1-000002"), {}},
        {QStringLiteral("TOVRA|"), {}},
        {QStringLiteral("   "), {}},
        {QStringLiteral("9"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<Sale> got = services::findInvoice(*_engine, c.text);
        EXPECT_EQ(got ? got->no : QString(), c.found);
    }
    EXPECT_EQ(services::invoiceFromCode(QStringLiteral("TOVRA|X-1")), "X-1");
    EXPECT_EQ(services::invoiceFromCode(QStringLiteral(" 42 ")), "42");
}
