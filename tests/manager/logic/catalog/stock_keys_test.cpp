// Product ids that hold characters no cloud key may hold go up from a real shop computer and
// come back on the phone as they were, through the loopback cloud that refuses such keys.
#include "../../shop_phone_fixture.h"
#include "core/i18n.h"
#include "manager/logic/catalog/catalog.h"

#include <map>

namespace stock_keys_test {

using manager::MProduct;

class StockKeysTest : public mgrtest::ShopPhoneTest {
  protected:
    // Every product the phone reads, by id.
    std::map<QString, MProduct> phoneProducts() {
        std::map<QString, MProduct> out;
        for (const MProduct& p : manager::_products(cloudtest::wait(_mgr->reads().stock(QStringLiteral("D1"), true))))
            out.emplace(p.id(), p);
        return out;
    }
    // The upload went through: the cloud took the whole merge.
    void expectUploaded(const char* when) {
        EXPECT_EQ(_sync->status(), i18n::tr(QStringLiteral("متصل بموبايل المدير"))) << when;
    }
};

TEST_F(StockKeysTest, IdsWithCharactersTheCloudRefusesInKeysReachThePhoneAsTheyAre) {
    const QStringList odd{QStringLiteral("a.b"), QStringLiteral("c$d"), QStringLiteral("e#f"), QStringLiteral("g[h"),
                          QStringLiteral("i]j"), QStringLiteral("k/l"), QStringLiteral("m\x01n"), QStringLiteral("o%2Ep")};
    for (const QString& id : odd) _catalog->saveProduct(shoptest::product(id, 1500, 900));

    // The first upload of a run replaces the whole stock node.
    push(false, true);
    expectUploaded("whole stock");
    EXPECT_FALSE(cloud(QStringLiteral("shops/S/stock/D1/p1")).isNull());  // a plain id keeps its key
    std::map<QString, MProduct> seen = phoneProducts();
    EXPECT_EQ(qsizetype(seen.size()), odd.size() + 1);
    for (const QString& id : odd) {
        ASSERT_TRUE(seen.count(id)) << id.toStdString();
        EXPECT_EQ(seen.at(id).price(), 1500) << id.toStdString();
    }

    // Later uploads change and remove single rows by their keys.
    data::Product changed = _catalog->products().value(QStringLiteral("a.b"));
    changed.price = 2500;
    _catalog->saveProduct(changed);
    _catalog->purgeProducts({QStringLiteral("k/l")});
    push(false, true);
    expectUploaded("changed rows");
    seen = phoneProducts();
    EXPECT_EQ(seen.at(QStringLiteral("a.b")).price(), 2500);
    EXPECT_EQ(seen.count(QStringLiteral("k/l")), 0u);
    EXPECT_EQ(qsizetype(seen.size()), odd.size());
}

}  // namespace
