#pragma once
// A shop of one product, "A" at 20.00 (cost 12.00), with the open shift of till P1 stored, whose
// every sale is one piece of it, paid in cash unless a test says otherwise: what the start tests
// post before they stop the shop and start it again.
#include "../shop_fixture.h"
#include "services/pricing/cart.h"

namespace shoptest {

class OneProductShop : public ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        _settings->setMany(services::SettingsChange()
                               .put(services::setting::kRoundingEnabled, false)
                               .put(services::setting::kAllowNegativeStock, true));
        addProduct(product(QStringLiteral("A"), 2000, 1200));
        putMain(QStringLiteral("shifts"), _shift.id, _shift.toMap());
    }
    data::Sale sell(const QString& method = QStringLiteral("cash"),
                    const std::optional<data::Customer>& customer = std::nullopt) {
        const data::Product p = _catalog->products().value(QStringLiteral("A"));
        const services::CartTotals totals = services::calcCart(
            {services::CartLine{QStringLiteral("L1"), p, 1000, p.price, 0}}, *_settings, {});
        return _engine->commitSale(_actor, totals, {data::Payment{method, 2000}}, _shift, {}, customer);
    }
    // A's stock, in thousandths.
    qint64 level() {
        return mainGet(QStringLiteral("levels"), QStringLiteral("A"))
            .value_or(mireld::ValueMap())
            .value(u"qty")
            .asInt();
    }

    const services::Actor _actor{QStringLiteral("u1"), QStringLiteral("سارة")};
    const data::Shift _shift{.id = QStringLiteral("sh1"), .deviceId = QStringLiteral("P1"), .openedAt = 1};
};

}  // namespace shoptest
