// The one product rule and the one single-product save: every door's refusals with their
// words and order, the counter's limits at their edges, and what a save writes (the product,
// its opening stock, its audit), also when only its opening stock cannot be written.
#include "services/products/catalog_products.h"
#include "../shop_fixture.h"
#include "month_ledger_fault.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/money_limit.h"
#include "data/app_user.h"
#include "data/category.h"

#include <limits>

namespace {

using data::Product;
using services::CatalogProducts;
using services::ProductDoor;
using services::ProductRefusal;
using services::ProductSave;
using Field = services::ProductRefusal::Field;

using shoptest::u8;

// Seeds a department and four products for the cases to collide with, then loads the catalog.
class CatalogProductsTest : public shoptest::ShopFixture {
  protected:
    void SetUp() override {
        ShopFixture::SetUp();
        i18n::setAppLang("ar");
        // c1 is tea's department, used by the bulk add's same-name rule.
        putMain("categories", "c1", data::Category{.id = "c1", .name = u8("مشروبات")}.toMap());
        // Milk holds three codes (main 111, alternate 112, carton 113). Cheese is weighed with
        // scale code 00012, oil is stopped but keeps barcode 555, and tea sits in c1.
        for (const Product& p : {
                 Product{.id = "milk", .name = u8("لبن"), .barcode = "111", .altBarcodes = {"112"}, .price = 4200,
                         .packSize = 12000, .cartonBarcode = "113"},
                 Product{.id = "cheese", .name = u8("جبنة"), .plu = "00012", .unit = "kg", .weighted = true,
                         .price = 24000},
                 Product{.id = "oil", .name = u8("زيت"), .barcode = "555", .price = 9000, .active = false},
                 Product{.id = "tea", .name = u8("شاي"), .categoryId = "c1", .price = 3500},
             })
            putMain("products", p.id, p.toMap());
        // The rows were written straight to the database, so the catalog must reload to see them.
        _catalog->load();
    }
    // Built anew on each call over the fixture's catalog and engine.
    CatalogProducts rule() { return CatalogProducts(*_catalog, *_engine); }
    // A new product with a name and a price of 500, so that only what a case changes can refuse
    // it.
    Product fresh() {
        Product p = _catalog->newProduct(u8("كركديه"));
        p.price = 500;
        return p;
    }
    // The user every save below is made as.
    services::Actor _actor{"u1", u8("سارة")};
};

// Each door's refusals, in the order its form shows the fields and in the words its users know;
// a product's own codes never count, and every limit holds at its edge.
TEST_F(CatalogProductsTest, EveryDoorGetsTheSameRuleInItsOwnWords) {
    // Shared wording for an amount or quantity past its cap, with the cap shown as users see it.
    const QString tooMuch = u8("المبلغ أكبر من المسموح (10,000,000.00)");
    const QString tooMany = u8("الكمية أكبر من المسموح (1000000)");
    struct Case {
        const char* what;
        ProductDoor door;
        std::function<void(Product&, qint64&)> change;
        std::optional<Field> field;  // none: accepted
        QString text{};
        // The product already holding the code, or empty when the refusal names none.
        QString ownerId{};
    };
    // core::kMaxAmount itself is accepted and one more is refused, for price and cost alike.
    const qint64 max = core::kMaxAmount;
    // The opening stock cap holds both for a scanned barcode typed as a quantity and for the most
    // negative qint64, with no overflow letting either through. Import accepts a zero price and a
    // shortfall, which the phone and the editor refuse.
    const Case cases[] = {
        {"a blank name", ProductDoor::Editor, [](Product& p, qint64&) { p.name = "  "; }, Field::Name,
         u8("اكتب اسم الصنف")},
        {"a name past the longest", ProductDoor::Editor,
         [](Product& p, qint64&) { p.name = QString(services::Catalog::kMaxNameLength + 1, u'x'); }, Field::Name,
         u8("الاسم طويل قوي — الحد 120 حرف")},
        {"another's main barcode", ProductDoor::Editor, [](Product& p, qint64&) { p.barcode = "111"; },
         Field::Barcode, u8("الباركود ده مستخدم في: لبن"), "milk"},
        {"another's carton code among the other codes", ProductDoor::Editor,
         [](Product& p, qint64&) { p.altBarcodes = {"9", "113"}; }, Field::AltBarcodes,
         u8("الباركود ده مستخدم في: لبن"), "milk"},
        {"another's alternate code as the carton", ProductDoor::Editor,
         [](Product& p, qint64&) { p.cartonBarcode = "112"; }, Field::CartonBarcode,
         u8("الباركود ده مستخدم في: لبن"), "milk"},
        {"a stopped product's barcode", ProductDoor::Editor, [](Product& p, qint64&) { p.barcode = "555"; },
         Field::Barcode, u8("الباركود ده مستخدم في: زيت"), "oil"},
        {"another's scale code, written short", ProductDoor::Editor,
         [](Product& p, qint64&) {
             p.weighted = true;
             // "12" collides with cheese's 00012, so scale codes match despite missing leading
             // zeros.
             p.plu = "12";
         },
         Field::Plu, u8("كود الميزان ده مستخدم في: جبنة")},
        {"no price", ProductDoor::Editor, [](Product& p, qint64&) { p.price = 0; }, Field::Price,
         u8("اكتب سعر البيع")},
        {"the name before the codes and the price", ProductDoor::Editor,
         [](Product& p, qint64&) {
             p.name.clear();
             // All three fields are wrong, but only the name, first in the editor's form, is
             // reported.
             p.barcode = "111";
             p.price = 0;
         },
         Field::Name, u8("اكتب اسم الصنف")},
        {"the largest price", ProductDoor::Editor, [max](Product& p, qint64&) { p.price = max; }, std::nullopt},
        {"a price past it", ProductDoor::Editor, [max](Product& p, qint64&) { p.price = max + 1; }, Field::Price,
         tooMuch},
        {"a cost past it", ProductDoor::Editor, [max](Product& p, qint64&) { p.cost = max + 1; }, Field::Cost,
         tooMuch},
        {"a negative cost", ProductDoor::Editor, [](Product& p, qint64&) { p.cost = -1; }, Field::Cost,
         u8("التكلفة مينفعش تكون بالسالب")},
        {"a tax above 100 %", ProductDoor::Editor, [](Product& p, qint64&) { p.taxRateBps = 10001; }, Field::Tax,
         u8("الضريبة لازم تكون من 0 لـ 100%")},
        {"a negative reorder level", ProductDoor::Phone, [](Product& p, qint64&) { p.minStock = -1; },
         Field::MinStock, u8("حد الطلب مينفعش يكون بالسالب")},
        {"a reorder level past a million", ProductDoor::Editor,
         [](Product& p, qint64&) { p.minStock = core::kMaxLineQty + 1; }, Field::MinStock, tooMany},
        {"a pack past a million", ProductDoor::Editor,
         [](Product& p, qint64&) { p.packSize = core::kMaxLineQty + 1; }, Field::PackSize, tooMany},
        {"a scanned code as the opening stock", ProductDoor::BulkAdd,
         [](Product&, qint64& opening) { opening = 6221000000011'000; }, Field::Opening, tooMany},
        {"the most negative opening stock", ProductDoor::Import,
         [](Product&, qint64& opening) { opening = std::numeric_limits<qint64>::min(); }, Field::Opening, tooMany},
        {"a million units", ProductDoor::Editor,
         [](Product&, qint64& opening) { opening = core::kMaxLineQty; }, std::nullopt},
        // The quick edit is a price change first of all.
        {"the quick edit's price before its name", ProductDoor::QuickEdit,
         [](Product& p, qint64&) {
             // The quick edit reports the price before the empty name, in its own words.
             p.name.clear();
             p.price = 0;
         },
         Field::Price, u8("اكتب سعر صحيح")},
        // The bulk add's line starts at the scanner.
        {"the bulk add's code before its name", ProductDoor::BulkAdd,
         [](Product& p, qint64&) {
             p.name.clear();
             // 112 is milk's alternate code and is still caught; the bulk add reports it before
             // the empty name.
             p.barcode = "112";
         },
         Field::Barcode, u8("الباركود ده متسجل لـ «لبن» — امسح باركود تاني"), "milk"},
        {"a second live name in the department", ProductDoor::BulkAdd,
         [](Product& p, qint64&) {
             // A second live name in one department is refused only at the bulk add; the next case
             // shows the editor accepting it.
             p.name = u8("شاي");
             p.categoryId = "c1";
         },
         Field::Name, u8("فيه صنف بنفس الاسم في القسم ده")},
        {"the same name elsewhere than the bulk add", ProductDoor::Editor,
         [](Product& p, qint64&) {
             p.name = u8("شاي");
             p.categoryId = "c1";
         },
         std::nullopt},
        {"the phone's missing price", ProductDoor::Phone, [](Product& p, qint64&) { p.price = 0; }, Field::Price,
         u8("سعر البيع لازم يكون أكبر من صفر")},
        {"the phone's taken code, an alternate one too", ProductDoor::Phone,
         [](Product& p, qint64&) { p.barcode = "112"; }, Field::Barcode, u8("الباركود ده متسجّل على «لبن»"),
         "milk"},
        {"a file's product without a price yet", ProductDoor::Import, [](Product& p, qint64&) { p.price = 0; },
         std::nullopt},
        {"a file's shortfall", ProductDoor::Import, [](Product&, qint64& opening) { opening = -2000; },
         std::nullopt},
        {"the phone's negative opening stock", ProductDoor::Phone,
         [](Product&, qint64& opening) { opening = -2000; }, Field::Opening,
         u8("الرصيد الافتتاحي مينفعش يكون بالسالب")},
        {"the editor's too", ProductDoor::Editor, [](Product&, qint64& opening) { opening = -1; },
         Field::Opening, u8("الرصيد الافتتاحي مينفعش يكون بالسالب")},
    };
    // Each case starts from a fresh product and zero opening stock, so no case carries over into
    // the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Product p = fresh();
        qint64 opening = 0;
        c.change(p, opening);
        const std::optional<ProductRefusal> refused = rule().check(p, c.door, opening);
        // An ASSERT, so *c.field is never read when a refusal was not expected; the refusal's text
        // is printed when it differs.
        ASSERT_EQ(refused.has_value(), c.field.has_value()) << (refused ? refused->text.toStdString() : "");
        if (!refused) continue;
        EXPECT_EQ(refused->field, *c.field);
        EXPECT_EQ(refused->text, c.text);
        EXPECT_EQ(refused->ownerId, c.ownerId);
    }
    // A product's own codes never count.
    for (const char* id : {"milk", "cheese", "oil"})
        EXPECT_EQ(rule().check(_catalog->products().value(id), ProductDoor::Editor), std::nullopt) << id;
    // An edit books no opening stock, so none it is handed can refuse it.
    EXPECT_EQ(rule().check(_catalog->products().value("milk"), ProductDoor::Phone, -2000), std::nullopt);
}

// A new product: stored, its opening stock booked, a weighed one numbered, the audit written;
// a refused one writes nothing.
TEST_F(CatalogProductsTest, SavingWritesTheProductItsOpeningStockAndTheAudit) {
    // A weighed new product saved with opening stock 2500 is stored, has its level set and leaves
    // one product_add and one stock_adjust.
    Product p = fresh();
    p.weighted = true;
    p.unit = "kg";
    const ProductSave saved = rule().save(_actor, p, ProductDoor::Editor, 2500);
    ASSERT_EQ(saved.kind, ProductSave::Kind::Saved) << saved.message.toStdString();
    EXPECT_EQ(_catalog->products().value(p.id), saved.product);
    // The saved weighed product comes back with a scale code.
    EXPECT_FALSE(saved.product.plu.isEmpty());
    EXPECT_EQ(_catalog->levelOf(p.id), 2500);
    // Lines of one millisecond are keyed in no particular order: counted, not ordered.
    EXPECT_EQ(auditActions(_clock.nowMs()).count("product_add"), 1);
    EXPECT_EQ(auditActions(_clock.nowMs()).count("stock_adjust"), 1);

    // A save of an existing product ignores the 9000 opening stock: the level stays 2500 and no
    // second stock_adjust appears.
    Product edited = saved.product;
    edited.price = 700;
    ASSERT_EQ(rule().save(_actor, edited, ProductDoor::Editor, 9000).kind, ProductSave::Kind::Saved);
    EXPECT_EQ(_catalog->levelOf(p.id), 2500);  // an edit books no opening stock
    EXPECT_EQ(auditActions(_clock.nowMs()).count("product_edit"), 1);
    EXPECT_EQ(auditActions(_clock.nowMs()).count("stock_adjust"), 1);

    Product quick = _catalog->products().value(p.id);
    quick.price = 800;
    // No opening stock is passed, and the quick edit writes a price_change line beside its own.
    ASSERT_EQ(rule().save(_actor, quick, ProductDoor::QuickEdit).kind, ProductSave::Kind::Saved);
    const QStringList actions = auditActions(_clock.nowMs());
    EXPECT_EQ(actions.count("price_change"), 1);
    EXPECT_EQ(actions.count("product_quick_edit"), 1);

    // Barcode 111 belongs to milk, so this save is refused and leaves the product count and the
    // audit lines unchanged.
    const qsizetype before = _catalog->products().size();
    Product refused = fresh();
    refused.barcode = "111";
    const ProductSave answer = rule().save(_actor, refused, ProductDoor::Editor, 1000);
    EXPECT_EQ(answer.kind, ProductSave::Kind::Refused);
    EXPECT_EQ(answer.refusal->field, Field::Barcode);
    EXPECT_EQ(_catalog->products().size(), before);
    EXPECT_EQ(auditActions(_clock.nowMs()).size(), actions.size());
}

// A product the database cannot take is not saved and says why; a product saved whose opening
// stock the ledger cannot take says that only the stock is missing, so it is not made twice.
TEST_F(CatalogProductsTest, AFailedWriteSaysWhichPartFailed) {
    // Any write to a path ending in main.db fails, so the product itself cannot be stored.
    platform::Fault main;
    main.pathEndsWith = "main.db";
    _fs.add(main);
    const Product lost = fresh();
    const ProductSave failed = rule().save(_actor, lost, ProductDoor::Editor, 1000);
    EXPECT_EQ(failed.kind, ProductSave::Kind::Failed);
    EXPECT_TRUE(failed.message.startsWith(u8("ماتحفظش: "))) << failed.message.toStdString();
    EXPECT_FALSE(_catalog->products().contains(lost.id));
    // The fault is cleared before the next step, so each fault hits only its own save.
    _fs.clear();

    // Only the month's ledger fails now: the product is kept and returned, its level stays 0, and
    // StockFailed says only the stock is missing.
    _fs.add(tovra::testing::monthLedgerFault(_clock.nowMs()));
    const Product kept = fresh();
    const ProductSave half = rule().save(_actor, kept, ProductDoor::BulkAdd, 3000);
    EXPECT_EQ(half.kind, ProductSave::Kind::StockFailed);
    EXPECT_TRUE(half.message.startsWith(u8("الرصيد الافتتاحي ما اتسجلش: "))) << half.message.toStdString();
    EXPECT_EQ(_catalog->products().value(kept.id), half.product);
    EXPECT_EQ(_catalog->levelOf(kept.id), 0);
    _fs.clear();

    // An opening stock the ledger took, whose level waits, is stored: said so, never as missing,
    // or it would be entered a second time.
    shoptest::refuseOnce(*_engine, _fs, shoptest::Refused::Effects);
    const Product waiting = fresh();
    const ProductSave stored = rule().save(_actor, waiting, ProductDoor::Editor, 2000);
    _fs.clear();
    EXPECT_EQ(stored.kind, ProductSave::Kind::StockFailed);
    // The message says the entry is recorded and will finish by itself, so the user does not enter
    // it again.
    EXPECT_EQ(stored.message, u8("اتسجلت ولسه ما اكتملتش (الديسك مليان): هتكمل لوحدها مع العملية الجاية لما "
                                 "الديسك يشتغل، متدخلهاش تاني"));
    EXPECT_EQ(_catalog->levelOf(waiting.id), 0);
    // Recovery applies the waiting entry, and only then does the level reach 2000.
    _engine->retryRecovery();
    EXPECT_EQ(_catalog->levelOf(waiting.id), 2000);
}

// The bulk add decides who may add: a holder of the products right or an owner; anyone else,
// an inactive holder or nobody signed in is refused in the screen's words, and nothing is
// written, not even an internal code drawn.
TEST_F(CatalogProductsTest, TheBulkAddAddsOnlyForWhoMayManageProducts) {
    // The holder has the stock role and the products right; the retired copy is the same user made
    // inactive, which must lose the right.
    const data::AppUser holder{.id = "u1", .name = u8("سارة"), .role = "stock", .perms = {"products"}};
    data::AppUser retired = holder;
    retired.active = false;
    const struct {
        const char* name;
        std::optional<data::AppUser> user;
        bool allowed;
    } cases[] = {
        {"holds the right", holder, true},
        {"an owner", data::AppUser{.id = "o1", .name = u8("عم حسن"), .role = "owner", .perms = {}}, true},
        {"neither", data::AppUser{.id = "c1", .name = u8("منى"), .role = "cashier", .perms = {"sell"}}, false},
        {"an inactive holder", retired, false},
        {"nobody signed in", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qsizetype products = _catalog->products().size();
        const QStringList audits = auditActions(_clock.nowMs());
        // The seq rows are snapshotted so that a refused add is shown to draw no internal code.
        const auto seq = mainAll("seq");
        Product p = fresh();
        // Distinct names keep the same-name rule from refusing the cases that come later.
        p.name = p.name + u' ' + QString::fromUtf8(c.name);  // a name of its own for each case
        // A null user means nobody is signed in.
        const ProductSave answer = rule().addInBulk(c.user ? &*c.user : nullptr, p, 2000, true);
        if (!c.allowed) {
            ASSERT_EQ(answer.kind, ProductSave::Kind::Refused);
            EXPECT_EQ(answer.refusal->text, u8("مفيش صلاحية لإدارة الأصناف"));
            EXPECT_EQ(_catalog->products().size(), products);
            EXPECT_EQ(auditActions(_clock.nowMs()), audits);
            EXPECT_EQ(mainAll("seq"), seq);
            continue;
        }
        ASSERT_EQ(answer.kind, ProductSave::Kind::Saved) << answer.message.toStdString();
        // The allowed add comes back with an internal code beginning 299.
        EXPECT_TRUE(answer.product.barcode.startsWith(u"299")) << answer.product.barcode.toStdString();
        EXPECT_EQ(_catalog->levelOf(answer.product.id), 2000);
        // Compared with the snapshot, so each allowed case adds exactly one product_add.
        EXPECT_EQ(auditActions(_clock.nowMs()).count("product_add"), audits.count("product_add") + 1);
    }
}

}  // namespace
