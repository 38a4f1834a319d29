// What a scanned or typed code gives at the counter: barcode with the carton rule, then a
// scale label through the PLU index, else nothing.
#include "catalog_test_support.h"
#include "core/scale_barcode.h"

namespace {

using catalogtest::CatalogFixture;
using data::Product;

// A scale label's 13 digits with its check digit.
QString label(const char* first12) {
    const QString head = QString::fromLatin1(first12);
    return head + QString::number(*core::ean13CheckDigit(head));
}

class CatalogScanTest : public CatalogFixture {
  protected:
    void SetUp() override {
        CatalogFixture::SetUp();
        loadProducts({
            Product{.id = "water",
                    .name = "Water",
                    .barcode = "6221000000011",
                    .altBarcodes = {"", "777"},
                    .price = 500,
                    .packSize = 12000,
                    .cartonBarcode = "6221000000099"},
            // main and carton code are one and the same
            Product{.id = "juice",
                    .name = "Juice",
                    .barcode = "555",
                    .price = 900,
                    .packSize = 6000,
                    .cartonBarcode = "555"},
            Product{.id = "soap", .name = "Soap", .barcode = "444", .price = 300, .cartonBarcode = "4440"},
            Product{.id = "cheese", .name = "Cheese", .plu = "7", .price = 1250},
            Product{.id = "free", .name = "Free sample", .plu = "00008", .price = 0},
            Product{.id = "old",
                    .name = "Old stock",
                    .barcode = "333",
                    .plu = "9",
                    .price = 100,
                    .active = false},
            // an inactive product whose barcode is also a valid weight label of PLU 00007
            Product{.id = "ghost", .name = "Ghost", .barcode = label("200000701234"), .active = false},
            Product{.id = "long", .name = "Long PLU", .plu = "123456", .price = 100},
        });
    }
};

TEST_F(CatalogScanTest, CodesResolveInOrder) {
    struct Case {
        QString code;
        const char* id;  // nullptr: nothing
        qint64 qty;
        bool weighed;
    };
    const Case cases[] = {
        {"6221000000011", "water", 1000, false},
        {"777", "water", 1000, false},                                // alternate barcode
        {"6221000000099", "water", 12000, false},                     // carton: the pack size
        {"555", "juice", 1000, false},                                // main and carton at once: one unit
        {"4440", "soap", 1000, false},                                // carton with pack size 0: one unit
        {QStringLiteral("  ٦٢٢١٠٠٠٠٠٠٠١١\t"), "water", 1000, false},  // Arabic-Indic digits, blanks
        {QStringLiteral("۷۷۷"), "water", 1000, false},                // extended Arabic-Indic digits
        {label("200000701234"), "cheese", 1234, true},  // stopped product's code falls through to the label
        {label("210000700625"), "cheese", 500, true},   // price label: 625 * 1000 / 1250
        {label("210000700001"), "cheese", 1, true},     // 0.8 rounds up to 1
        {label("210000800500"), nullptr, 0, false},     // price label of a product priced 0
        {label("200000800500"), "free", 500, true},     // its weight label is fine
        {label("200000900500"), nullptr, 0, false},     // PLU of a stopped product
        {label("200001100500"), nullptr, 0, false},     // PLU nobody holds
        {"333", nullptr, 0, false},                     // stopped product, not a label
        {"2000007012340", nullptr, 0, false},           // wrong check digit
        {label("220000700500"), nullptr, 0, false},     // prefix of neither kind
        {"", nullptr, 0, false},
        {"   ", nullptr, 0, false},
        {"999", nullptr, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code.toStdString());
        const auto got = catalog->scan(c.code);
        if (!c.id) {
            EXPECT_FALSE(got.has_value());
            continue;
        }
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(got->product.id, c.id);
        EXPECT_EQ(got->qty, c.qty);
        EXPECT_EQ(got->weighed, c.weighed);
    }
}

TEST_F(CatalogScanTest, ScalePrefixesComeFromTheSettings) {
    settings->setMany({{"scalePricePrefix", "23"}, {"scaleWeightPrefix", "24"}});
    EXPECT_FALSE(catalog->scan(label("200000701234")).has_value());
    const auto weight = catalog->scan(label("240000701234"));
    ASSERT_TRUE(weight.has_value());
    EXPECT_EQ(weight->qty, 1234);
    const auto price = catalog->scan(label("230000702500"));
    ASSERT_TRUE(price.has_value());
    EXPECT_EQ(price->qty, 2000);
}

TEST_F(CatalogScanTest, IndexesFollowMapOrderForSharedCodes) {
    // Two products share a barcode: the one later in the map owns it; a product's own carton
    // code is entered after its main code.
    catalog->load();
    EXPECT_EQ(catalog->pluIndex().value("00007"), "cheese");
    EXPECT_EQ(catalog->pluIndex().value("123456"), "long");
    EXPECT_FALSE(catalog->pluIndex().contains("12345"));
    EXPECT_FALSE(catalog->barcodeIndex().contains(""));
    putProduct(Product{.id = "zz-later", .name = "Later", .barcode = "777", .price = 100});
    catalog->load();
    EXPECT_EQ(catalog->barcodeIndex().value("777"), "zz-later");
    EXPECT_EQ(catalog->scan("777")->product.id, "zz-later");
}

}  // namespace
