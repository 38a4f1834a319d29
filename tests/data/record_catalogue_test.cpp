// Catalogue, party and user records: map form, key order, lenient reading and round trips.
#include <gtest/gtest.h>

#include "data/app_user.h"
#include "data/category.h"
#include "data/customer.h"
#include "data/product.h"
#include "data/promo.h"
#include "data/supplier.h"
#include "platform/clock.h"
#include "record_round_trip.h"
#include "record_samples.h"

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using namespace Qt::Literals::StringLiterals;
using data::AppUser;
using data::Category;
using data::Customer;
using data::Product;
using data::Promo;
using data::Supplier;

namespace {

using record_test::expectRoundTrip;
using record_test::keyList;

// Each list gives, in order, the keys the record's map is expected to carry; a field added,
// dropped or moved in a toMap must be mirrored here.
const QStringList kProductKeys = keyList(
    "id name barcode altBarcodes plu categoryId unit weighted price cost taxRateBps minStock packSize "
    "cartonBarcode trackExpiry shelfLifeDays active trend supplierId note createdAt updatedAt");
const QStringList kCategoryKeys = keyList("id name color sort");
const QStringList kCustomerKeys = keyList("id name phone address creditLimit active note createdAt");
const QStringList kSupplierKeys = keyList("id name phone address active note");
const QStringList kPromoKeys =
    keyList("id name type productId categoryId value buyQty getQty getPct threshold from to active");
const QStringList kUserKeys =
    keyList("id name role pinHash pinSalt perms maxDiscountBps active failed lockedUntil");

TEST(CatalogueRecords, RoundTripsKeepEveryFieldAndTheKeyOrder) {
    expectRoundTrip(record_samples::product(), kProductKeys);
    expectRoundTrip(record_samples::category(), kCategoryKeys);
    expectRoundTrip(record_samples::customer(), kCustomerKeys);
    expectRoundTrip(record_samples::supplier(), kSupplierKeys);
    expectRoundTrip(record_samples::promo(), kPromoKeys);
    expectRoundTrip(record_samples::user(), kUserKeys);
}

// Default records must survive the round trip too. The stock user takes its role's permission
// list, while the cashier is given an explicitly empty one, which must read back empty rather than
// as the cashier role's list.
TEST(CatalogueRecords, RoundTripsOfDefaultRecords) {
    expectRoundTrip(Product{.id = u"p"_s, .name = u"n"_s}, kProductKeys);
    expectRoundTrip(Category{}, kCategoryKeys);
    expectRoundTrip(Customer{.id = u"c"_s, .name = u"n"_s}, kCustomerKeys);
    expectRoundTrip(Supplier{}, kSupplierKeys);
    expectRoundTrip(Promo{}, kPromoKeys);
    expectRoundTrip(AppUser{.id = u"u"_s, .name = u"n"_s, .role = u"stock"_s}, kUserKeys);
    expectRoundTrip(AppUser{.id = u"u"_s, .name = u"n"_s, .role = u"cashier"_s, .perms = {}}, kUserKeys);
}

TEST(CatalogueRecords, WrittenValuesHaveTheirStoredTypes) {
    const ValueMap m = record_samples::product().toMap();
    // price is written as a plain integer (18550, no decimal point), weighted as a bool,
    // altBarcodes as a list of texts and createdAt as a 64-bit integer.
    EXPECT_EQ(m[u"price"], Value(18550));
    EXPECT_EQ(m[u"weighted"], Value(true));
    EXPECT_EQ(m[u"altBarcodes"], Value(ValueList{Value(u"111"_s), Value(u"222"_s)}));
    EXPECT_EQ(m[u"createdAt"], Value(1765700000000LL));
    // The default category colour 0xFF0F766E does not fit a signed 32-bit int, so it is written as
    // the 64-bit integer 4279203438.
    EXPECT_EQ(Category{}.toMap()[u"color"], Value(4279203438LL));
}

// The service that creates a record stamps its times (Catalog::newProduct); a record made
// anywhere else, a test's or a screenshot's, is the same whatever the clock says.
TEST(CatalogueRecords, NewProductsAndCustomersNeverReadTheClock) {
    // The clock is pinned to a distinctive time, so a createdAt or updatedAt taken from it would
    // show as 1765711111111 instead of 0.
    platform::FixedClock clock(1765711111111);
    platform::ScopedClock pin(clock);
    const Product p{.id = u"p"_s, .name = u"n"_s};
    EXPECT_EQ(p.createdAt, 0);
    EXPECT_EQ(p.updatedAt, 0);
    // A createdAt given by the caller is kept as is, and updatedAt is not filled in from it.
    const Product given{.id = u"p"_s, .name = u"n"_s, .createdAt = 5};
    EXPECT_EQ(given.createdAt, 5);
    EXPECT_EQ(given.updatedAt, 0);
    EXPECT_EQ((Customer{.id = u"c"_s, .name = u"n"_s}.createdAt), 0);
}

TEST(CatalogueRecords, EmptyMapsReadAsTheReadDefaults) {
    platform::FixedClock clock(1765711111111);
    platform::ScopedClock pin(clock);
    // In these read defaults unit is piece and active is true; every other text, list, flag and
    // number checked here is empty, false or 0.
    const Product p = Product::fromMap({});
    EXPECT_TRUE(p.id.isEmpty() && p.name.isEmpty() && p.barcode.isEmpty() && p.plu.isEmpty());
    EXPECT_TRUE(p.categoryId.isEmpty() && p.cartonBarcode.isEmpty() && p.supplierId.isEmpty() &&
                p.note.isEmpty());
    EXPECT_TRUE(p.altBarcodes.isEmpty());
    EXPECT_EQ(p.unit, u"piece"_s);
    EXPECT_TRUE(p.active);
    EXPECT_FALSE(p.weighted || p.trackExpiry || p.trend);
    EXPECT_EQ(p.price + p.cost + p.taxRateBps + p.minStock + p.packSize + p.shelfLifeDays, 0);
    // A stored product without times reads them as 0, not as now.
    EXPECT_EQ(p.createdAt, 0);
    EXPECT_EQ(p.updatedAt, 0);

    // Category reads colour 0xFF0F766E and sort 0 when they are absent, Customer reads active
    // true, and an empty Supplier or Promo reads exactly as its default-constructed value.
    EXPECT_TRUE(Category::fromMap({}) == (Category{.color = 0xFF0F766E, .sort = 0}));
    EXPECT_EQ(Category::fromMap({}).color, 4279203438);
    EXPECT_TRUE(Customer::fromMap({}) == (Customer{.active = true, .createdAt = 0}));
    EXPECT_TRUE(Supplier::fromMap({}) == Supplier{});
    EXPECT_TRUE(Supplier::fromMap({}).active);

    const Promo promo = Promo::fromMap({});
    // An empty promo reads as a percent_off promo with getPct 10000.
    EXPECT_EQ(promo.type, u"percent_off"_s);
    EXPECT_EQ(promo.getPct, 10000);
    EXPECT_TRUE(promo.active);
    EXPECT_TRUE(promo == Promo{});

    // An empty user map reads as role cashier with maxDiscountBps 500 and no permissions, whereas
    // constructing an AppUser with role cashier fills in that role's list.
    const AppUser u = AppUser::fromMap({});
    EXPECT_EQ(u.role, u"cashier"_s);
    EXPECT_EQ(u.maxDiscountBps, 500);
    EXPECT_TRUE(u.active);
    EXPECT_TRUE(u.perms.isEmpty());  // role defaults are for new users only
    EXPECT_EQ(u.failed, 0);
    EXPECT_EQ(u.lockedUntil, 0);
}

// Each case is a stored map with the price, active flag and alternate barcodes expected after
// reading; fields a case leaves out must come out as the read defaults (price 0, active true, no
// barcodes).
struct ProductCase {
    const char* what;
    ValueMap stored;
    qint64 price;
    bool active;
    QStringList altBarcodes;
};

TEST(CatalogueRecords, StoredValuesOfOtherTypesAreCoerced) {
    // Reals round half away from zero (12.5 to 13, -12.5 to -13). A text counts only as a whole
    // integer, so 15.0 gives 0, and null gives the default. Any non-zero number makes active true,
    // but a text, even false, is ignored and active stays true. A single barcode text is no list
    // and gives none, while a list gives each element's text form.
    const ProductCase cases[] = {
        {"real price rounds up", {{u"price"_s, Value(12.5)}}, 13, true, {}},
        {"negative real rounds away from zero", {{u"price"_s, Value(-12.5)}}, -13, true, {}},
        {"price held as text", {{u"price"_s, Value(u"1500"_s)}}, 1500, true, {}},
        {"price text with a fraction", {{u"price"_s, Value(u"15.0"_s)}}, 0, true, {}},
        {"price text that is no number", {{u"price"_s, Value(u"abc"_s)}}, 0, true, {}},
        {"price null", {{u"price"_s, Value()}}, 0, true, {}},
        {"active 0", {{u"active"_s, Value(0)}}, 0, false, {}},
        {"active 2", {{u"active"_s, Value(2)}}, 0, true, {}},
        {"active as the text false", {{u"active"_s, Value(u"false"_s)}}, 0, true, {}},
        {"active null", {{u"active"_s, Value()}}, 0, true, {}},
        {"barcodes held as one text", {{u"altBarcodes"_s, Value(u"123"_s)}}, 0, true, {}},
        {"barcodes of mixed types",
         {{u"altBarcodes"_s, Value(ValueList{Value(123), Value(u"456"_s)})}},
         0,
         true,
         {u"123"_s, u"456"_s}},
    };
    for (const ProductCase& c : cases) {
        const Product p = Product::fromMap(c.stored);
        EXPECT_EQ(p.price, c.price) << c.what;
        EXPECT_EQ(p.active, c.active) << c.what;
        EXPECT_EQ(p.altBarcodes, c.altBarcodes) << c.what;
    }
}

TEST(CatalogueRecords, ForeignKeysAndTextsWhereNumbersBelongNeverFail) {
    // One map of misplaced values is fed to four record readers; each reads only its own keys and
    // ignores the rest.
    const ValueMap foreign{{u"name"_s, Value(42)},        {u"extra"_s, Value(u"x"_s)},
                           {u"unit"_s, Value()},          {u"sort"_s, Value(2.5)},
                           {u"color"_s, Value(u"red"_s)}, {u"creditLimit"_s, Value(u" 700 "_s)},
                           {u"id"_s, Value(ValueList{})}, {u"getPct"_s, Value(true)}};
    const Product p = Product::fromMap(foreign);
    // name and id take the text form of the stored value, so 42 gives 42 and an empty list gives
    // []; a null unit falls back to piece, and the unknown key extra is not written back.
    EXPECT_EQ(p.name, u"42"_s);
    EXPECT_EQ(p.unit, u"piece"_s);
    EXPECT_EQ(p.id, u"[]"_s);
    EXPECT_FALSE(p.toMap().contains(u"extra"));
    const Category c = Category::fromMap(foreign);
    // sort 2.5 rounds to 3, and the text red is no number, so colour keeps its default. The text "
    // 700 " is trimmed to 700, and the bool in getPct is not read as a number, which leaves 10000.
    EXPECT_EQ(c.sort, 3);
    EXPECT_EQ(c.color, 0xFF0F766E);
    EXPECT_EQ(Customer::fromMap(foreign).creditLimit, 700);
    EXPECT_EQ(Promo::fromMap(foreign).getPct, 10000);
}

struct RoleCase {
    QString role;
    QStringList perms;
};

TEST(AppUserRecord, NewUsersGetTheirRolesPermissions) {
    // allPermKeys must list 21 keys, first sell and last managerFace; removeDuplicates returning 0
    // shows there are no repeats.
    QStringList all = data::allPermKeys();
    ASSERT_EQ(all.size(), 21);
    EXPECT_EQ(all.first(), u"sell"_s);
    EXPECT_EQ(all.last(), u"managerFace"_s);
    EXPECT_EQ(all.removeDuplicates(), 0);
    // Owner and manager get every key, while cashier and stock get their three keys in this order.
    // The role is compared case-sensitively, so Owner, an unknown role and an empty one get none.
    const RoleCase cases[] = {
        {u"owner"_s, all},
        {u"manager"_s, all},
        {u"cashier"_s, {u"sell"_s, u"openDrawer"_s, u"customers"_s}},
        {u"stock"_s, {u"products"_s, u"stock"_s, u"purchases"_s}},
        {u"Owner"_s, {}},
        {u"guest"_s, {}},
        {u""_s, {}},
    };
    for (const RoleCase& c : cases) {
        const AppUser u{.id = u"u"_s, .name = u"n"_s, .role = c.role};
        EXPECT_EQ(u.perms, c.perms) << c.role.toStdString();
    }
    // Given permissions win over the role's list.
    EXPECT_EQ((AppUser{.id = u"u"_s, .name = u"n"_s, .role = u"owner"_s, .perms = {u"sell"_s}}.perms),
              QStringList{u"sell"_s});
}

TEST(AppUserRecord, EachNewUserHasItsOwnList) {
    AppUser a{.id = u"a"_s, .name = u"n"_s, .role = u"manager"_s};
    // Removing refund from a's list must leave b's list and allPermKeys untouched, so each new
    // user holds a separate list.
    a.perms.removeAll(u"refund"_s);
    const AppUser b{.id = u"b"_s, .name = u"n"_s, .role = u"manager"_s};
    EXPECT_TRUE(b.perms.contains(u"refund"_s));
    EXPECT_TRUE(data::allPermKeys().contains(u"refund"_s));
}

TEST(AppUserRecord, OwnersMayDoEverythingOthersWhatTheyAreGranted) {
    const AppUser owner{.id = u"o"_s, .name = u"n"_s, .role = u"owner"_s, .perms = {}};
    const AppUser cashier{.id = u"c"_s, .name = u"n"_s, .role = u"cashier"_s};
    const AppUser manager{.id = u"m"_s, .name = u"n"_s, .role = u"manager"_s, .perms = {u"sell"_s}};
    // An owner with an empty perms list can still do every key and even an unknown one. Other
    // users are limited to their list, so the manager given only sell cannot reach settings.
    for (const QString& key : data::allPermKeys()) EXPECT_TRUE(owner.can(key)) << key.toStdString();
    EXPECT_TRUE(owner.can(u"anything"_s));
    EXPECT_TRUE(cashier.can(u"sell"_s));
    EXPECT_FALSE(cashier.can(u"refund"_s));
    EXPECT_TRUE(manager.can(u"sell"_s));
    EXPECT_FALSE(manager.can(u"settings"_s));
    // A manager read from a map without perms gets no role list and cannot even sell.
    EXPECT_FALSE(AppUser::fromMap({{u"role"_s, Value(u"manager"_s)}}).can(u"sell"_s));
}

}  // namespace
