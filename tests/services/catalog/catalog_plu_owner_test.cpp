// Which product a scale PLU rings up, as the product editor asks before saving one.
#include "catalog_test_support.h"

namespace {

using catalogtest::CatalogFixture;
using data::Product;

using PluOwnerTest = CatalogFixture;

TEST_F(PluOwnerTest, NamesAnotherHolderAsTheIndexPadsIt) {
    loadProducts({Product{.id = "a", .name = "Cheese", .plu = "00012", .weighted = true},
                  Product{.id = "b", .name = "Olives", .plu = "7", .weighted = true, .active = false},
                  Product{.id = "c", .name = "Long", .plu = "123456"}});
    struct Case {
        QString plu, exceptId;
        std::optional<QString> owner;
    };
    const Case cases[] = {
        {"00012", "", "Cheese"},      {"12", "", "Cheese"},  // padded to five, as a scale label reads it
        {"00012", "a", std::nullopt},                        // its own PLU
        {"00007", "a", "Olives"},                            // stopped products hold their PLU
        {"123456", "", "Long"},       {"23456", "", std::nullopt},  // a longer PLU is taken whole
        {"", "", std::nullopt},       {"99999", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plu.toStdString() + "/" + c.exceptId.toStdString());
        EXPECT_EQ(catalog->pluOwner(c.plu, c.exceptId), c.owner);
    }
}

}  // namespace
