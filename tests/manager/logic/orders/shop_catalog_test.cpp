// The phone's sales and product edits carried out by a real shop computer: its sync service
// over a temporary data folder, linked to the same loopback cloud as the phone's hub.
#include "../../shop_phone_fixture.h"
#include "core/i18n.h"
#include "manager/logic/catalog/catalog.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "services/sync/vocabulary/order_documents.h"

namespace shop_catalog_test {

using manager::Cart;
using manager::CmdResult;
using manager::MProduct;
using manager::ProductForm;
using mireld::Value;
using mireld::ValueMap;

class MgrShopCatalog : public mgrtest::ShopPhoneTest {
  protected:
    MgrShopCatalog() : ShopPhoneTest(12) {}

    CmdResult send(const QString& type, const ValueMap& args, const QString& id = {}) {
        return cloudtest::wait(_mgr->commands().send(QStringLiteral("D1"), type, args, 25, id));
    }
    ValueMap saleArgs(const Cart& cart, const char* pay) {
        return cart.order(QString::fromLatin1(pay), manager::displayLogin(_mgr->email())).toMap();
    }
    QList<data::Sale> shopSales() {
        const qint64 now = _clock.nowMs();
        return _engine->salesBetween(now - 86'400'000, now + 86'400'000);
    }
    MProduct mirrored(const QString& id) {
        push(false, true);
        return MProduct(id, cloud(QStringLiteral("shops/S/stock/D1/") + id).asMap());
    }
};

TEST_F(MgrShopCatalog, ATwelveLineCardSaleIsRecordedInTheOpenShiftInCartOrder) {
    const data::Shift shift = openShift();
    const QStringList order{"p3", "p1", "p12", "p2", "p11", "p10", "p4", "p9", "p5", "p8", "p6", "p7"};
    Cart cart;
    for (const QString& id : order) cart.add(id);
    cart.add(QStringLiteral("p12"));  // a second piece stays on its first line
    const CmdResult r = send(QStringLiteral("mobile_sale"), saleArgs(cart, "card"));
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    ASSERT_TRUE(r.answered);

    const QList<data::Sale> sales = shopSales();
    ASSERT_EQ(sales.size(), 1);
    const data::Sale& sale = sales.first();
    EXPECT_EQ(sale.shiftId, shift.id);
    EXPECT_EQ(r.data.value(u"no").asText(), sale.no);
    ASSERT_EQ(sale.lines.size(), 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(sale.lines[i].productId, order[i]) << i;
    EXPECT_EQ(sale.lines[2].qty, 2000);
    ASSERT_EQ(sale.payments.size(), 1);
    EXPECT_EQ(sale.payments.first().method, QStringLiteral("card"));
    EXPECT_EQ(sale.total, 13 * 1000);
}

TEST_F(MgrShopCatalog, AStoppedProductOrNoShiftIsRefusedAndNothingIsSold) {
    Cart cart;
    cart.add(QStringLiteral("p1"));
    CmdResult r = send(QStringLiteral("mobile_sale"), saleArgs(cart, "cash"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.answered);  // the shop's refusal, not a time-out

    openShift();
    data::Product p = _catalog->products().value(QStringLiteral("p1"));
    p.active = false;
    _catalog->saveProduct(p);
    r = send(QStringLiteral("mobile_sale"), saleArgs(cart, "cash"));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.answered);
    EXPECT_TRUE(shopSales().isEmpty());
}

TEST_F(MgrShopCatalog, ASaleWhoseAnswerWasMissedAndIsSentAgainIsMadeOnce) {
    openShift();
    Cart cart;
    cart.add(QStringLiteral("p2"), 3000);
    const ValueMap args = saleArgs(cart, "cash");
    manager::RetryId retry(_mgr->clock());

    _missAnswers = 1;
    const QString id = retry.idFor(QStringLiteral("D1"), QStringLiteral("mobile_sale"), args, _mgr->serverNow());
    const CmdResult first = send(QStringLiteral("mobile_sale"), args, id);
    EXPECT_FALSE(first.ok);
    EXPECT_FALSE(first.answered);  // timed out: the owner may try again
    if (first.answered) retry.settled(id);
    ASSERT_EQ(shopSales().size(), 1);  // it was carried out all the same

    _waitForAnswers = true;
    const QString again = retry.idFor(QStringLiteral("D1"), QStringLiteral("mobile_sale"), args, _mgr->serverNow());
    EXPECT_EQ(again, id);
    const CmdResult second = send(QStringLiteral("mobile_sale"), args, again);
    ASSERT_TRUE(second.ok) << second.msg.toStdString();
    EXPECT_EQ(shopSales().size(), 1);
    EXPECT_EQ(second.data.value(u"no").asText(), shopSales().first().no);
    if (second.answered) retry.settled(again);

    // The same cart once more after an answer is a new sale.
    const CmdResult third = send(QStringLiteral("mobile_sale"), args,
                                 retry.idFor(QStringLiteral("D1"), QStringLiteral("mobile_sale"), args, _mgr->serverNow()));
    EXPECT_TRUE(third.ok) << third.msg.toStdString();
    EXPECT_EQ(shopSales().size(), 2);
}

TEST_F(MgrShopCatalog, ANewProductWithACategoryReachesTheCatalogueAndTheStockMirror) {
    _catalog->saveCategory(data::Category{QStringLiteral("c1"), QStringLiteral("ألبان")});
    const CmdResult info = send(QStringLiteral("catalog_info"), {});
    ASSERT_TRUE(info.ok);
    const ValueMap cats = info.data.value(u"cats").asMap();
    ASSERT_TRUE(cats.contains(u"c1"));

    ProductForm form = ProductForm::from(std::nullopt, QStringLiteral("٦٢٢٠٠١"));
    form.name = QStringLiteral("  لبن  ");
    form.price = QStringLiteral("١٢٫٥");
    form.cost = QStringLiteral("10");
    form.qty = QStringLiteral("2.5");
    form.minStock = QStringLiteral("1");
    form.unit = QStringLiteral("kg");
    form.categoryId = QStringLiteral("c1");
    ASSERT_FALSE(form.problem().has_value());
    const CmdResult r = send(QStringLiteral("upsert_product"), form.upsertArgs(std::nullopt));
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    const QString id = r.data.value(u"id").asText();
    const data::Product* p = _catalog->products().find(id);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->name, QStringLiteral("لبن"));
    EXPECT_EQ(p->barcode, QStringLiteral("622001"));
    EXPECT_EQ(p->price, 1250);
    EXPECT_EQ(p->categoryId, QStringLiteral("c1"));
    EXPECT_TRUE(p->weighted);
    EXPECT_EQ(_catalog->levelOf(id), 2500);

    const MProduct seen = mirrored(id);
    EXPECT_EQ(seen.name(), QStringLiteral("لبن"));
    EXPECT_EQ(seen.qty(), 2500);
    EXPECT_EQ(seen.min(), 1000);
    EXPECT_TRUE(seen.weighted());
}

// A shortfall typed as a new product's quantity is refused with its reason, and nothing is added.
TEST_F(MgrShopCatalog, ANewProductWithANegativeQuantityIsRefusedAndNotAdded) {
    ProductForm form = ProductForm::from(std::nullopt, QStringLiteral("622009"));
    form.name = QStringLiteral("Dates");
    form.price = QStringLiteral("15");
    form.qty = QStringLiteral("-5");
    ASSERT_FALSE(form.problem().has_value());
    const qsizetype before = _catalog->products().size();
    const CmdResult r = send(QStringLiteral("upsert_product"), form.upsertArgs(std::nullopt));
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.answered);  // the shop's refusal, not a time-out
    EXPECT_EQ(r.msg, i18n::tr(QStringLiteral("الرصيد الافتتاحي مينفعش يكون بالسالب")));
    EXPECT_EQ(_catalog->products().size(), before);
    EXPECT_FALSE(_catalog->barcodeIndex().contains(QStringLiteral("622009")));
}

TEST_F(MgrShopCatalog, EditingKeepsAnEmptiedCostAndSendsTheCountOnlyWhenItChanged) {
    const MProduct before = mirrored(QStringLiteral("p1"));
    ASSERT_EQ(before.cost(), 700);
    ProductForm form = ProductForm::from(before);
    EXPECT_EQ(form.qty, QStringLiteral("50"));
    EXPECT_EQ(form.price, QStringLiteral("10"));
    form.name = QStringLiteral("Tea gold");
    form.cost.clear();
    const ValueMap upsert = form.upsertArgs(before);
    EXPECT_FALSE(upsert.contains(u"cost"));
    EXPECT_FALSE(upsert.contains(u"qty"));
    EXPECT_FALSE(upsert.contains(u"categoryId"));
    EXPECT_FALSE(form.adjustArgs(before).has_value());  // quantity unchanged: only the upsert
    ASSERT_TRUE(send(QStringLiteral("upsert_product"), upsert).ok);
    MProduct after = mirrored(QStringLiteral("p1"));
    EXPECT_EQ(after.name(), QStringLiteral("Tea gold"));
    EXPECT_EQ(after.cost(), 700);
    EXPECT_EQ(after.qty(), 50'000);

    form.qty = QStringLiteral("47");
    const std::optional<ValueMap> adjust = form.adjustArgs(after);
    ASSERT_TRUE(adjust.has_value());
    ASSERT_TRUE(send(QStringLiteral("adjust_stock"), *adjust).ok);
    EXPECT_EQ(mirrored(QStringLiteral("p1")).qty(), 47'000);

    // Stop, then resume.
    ASSERT_TRUE(send(QStringLiteral("set_active"), ValueMap{{"productId", "p1"}, {"active", false}}).ok);
    EXPECT_FALSE(mirrored(QStringLiteral("p1")).active());
    ASSERT_TRUE(send(QStringLiteral("set_active"), ValueMap{{"productId", "p1"}, {"active", true}}).ok);
    EXPECT_TRUE(mirrored(QStringLiteral("p1")).active());
}

// A void of an invoice the shop does not hold voids nothing, and is answered so: not done.
TEST_F(MgrShopCatalog, AVoidFromThePhoneVoidsTheShopsSale) {
    const data::Shift shift = openShift();
    const data::Sale sale = sell(shift, {QStringLiteral("p1")});
    const CmdResult missing = send(QStringLiteral("void_sale"), ValueMap{{"no", "01-P9-000777"}, {"reason", "typo"}});
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.definite());
    EXPECT_EQ(missing.msg, i18n::tr(QStringLiteral("الفاتورة مش موجودة على الجهاز ده")));
    const CmdResult r = send(QStringLiteral("void_sale"), ValueMap{{"no", sale.no}, {"reason", "duplicate"}});
    ASSERT_TRUE(r.ok) << r.msg.toStdString();
    const auto voided = _engine->findSaleByNo(sale.no);
    ASSERT_TRUE(voided.has_value());
    EXPECT_EQ(voided->status, QStringLiteral("void"));
}

// A shift's close and a void go through the memory of unanswered orders: sent again after a lost
// answer they keep their id, so the till answers from its record (said as the earlier send's)
// instead of closing the cashier's new shift or voiding twice. Answered, the order is forgotten:
// sent once more it is a new one.
TEST_F(MgrShopCatalog, AnOrderSentAgainAfterALostAnswerIsAnsweredFromTheTillsRecord) {
    const QString earlier = i18n::tr("ده رد البعتة اللي فاتت ({0})").section(u'(', 0, 0);
    auto shiftOpen = [&] { return _engine->openShiftOf(_settings->deviceId()); };
    auto order = [&](const QString& type, const ValueMap& args) {
        return cloudtest::wait(_mgr->keptOrders().send(QStringLiteral("D1"), type, args));
    };
    // A forced close: the cashier opened a new shift before the owner sent it again.
    openShift();
    const QString close = QString::fromLatin1(cloud::Cmd::closeShift);
    const ValueMap force = cloud::CloseShiftOrderDoc{QString::fromLatin1(cloud::CloseShiftOrderDoc::force)}.toMap();
    _missAnswers = 1;
    EXPECT_TRUE(order(close, force).mayRun);
    ASSERT_FALSE(shiftOpen().has_value());
    const data::Shift fresh = openShift();
    _waitForAnswers = true;
    const CmdResult again = order(close, force);
    EXPECT_TRUE(again.ok) << again.msg.toStdString();
    EXPECT_GT(again.doneAt, 0);
    EXPECT_TRUE(again.msg.contains(earlier)) << again.msg.toStdString();
    ASSERT_TRUE(shiftOpen().has_value());
    EXPECT_EQ(shiftOpen()->id, fresh.id);
    // A void sent again is answered as done, not refused as a sale already voided.
    const data::Sale sale = sell(fresh, {QStringLiteral("p1")});
    const QString voidSale = QString::fromLatin1(cloud::Cmd::voidSale);
    const ValueMap voidArgs = cloud::VoidOrderDoc{sale.no, QStringLiteral("duplicate")}.toMap();
    _missAnswers = 1;
    EXPECT_TRUE(order(voidSale, voidArgs).mayRun);
    _waitForAnswers = true;
    const CmdResult voided = order(voidSale, voidArgs);
    EXPECT_TRUE(voided.ok) << voided.msg.toStdString();
    EXPECT_GT(voided.doneAt, 0);
    // The close was answered: sent once more, it closes the shift open now.
    const CmdResult closed = order(close, force);
    EXPECT_TRUE(closed.ok) << closed.msg.toStdString();
    EXPECT_EQ(closed.doneAt, 0);
    EXPECT_FALSE(shiftOpen().has_value());
}

}  // namespace
