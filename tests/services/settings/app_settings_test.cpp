/*
 * Tests AppSettings against a real database in a temporary folder: each test stores a raw map the
 * way an earlier run would, reloads AppSettings over it, and checks typed reads, writes, change
 * notices and print routes. Reads never convert between types, so a stored value of the wrong type
 * yields the fallback; the one exception is a real read as an integer, which is rounded. Writes
 * store the whole map before the changed signal fires, and a failed write leaves memory and
 * listeners untouched. The cloud password is sealed through the SecretBox on every write, so the
 * database file never holds it as plain text. The tables at the end pin each setting's stored key
 * and default, row by row.
 */
#include "services/settings/app_settings.h"

#include "core/i18n.h"
#include "data/db.h"
#include "data/db_helpers.h"
#include "mireld/database_factory_io.h"
#include "mireld/errors.h"
#include "mireld/mireld_database.h"
#include "platform/secret_box.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <variant>

namespace {

using mireld::Value;
using mireld::ValueList;
using mireld::ValueMap;
using services::AppSettings;
using services::PrintRoute;
namespace setting = services::setting;

// Fixture: each test gets a fresh temporary folder holding both the data directory and the secret
// box's key file, and both are removed with the folder.
class AppSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Opens the data folder under the temporary directory, then loads settings over whatever
        // it holds. For a fresh folder that is nothing.
        _db = data::Db::openAt(_tmp.path() + "/data", mireld::databaseFactoryIo());
        _settings = AppSettings::load(*_db, *_box);
    }
    void TearDown() override {
        // One test closes the main database itself to force a failed write, so closing it again
        // here is skipped in that case.
        if (_db->main().isOpen()) _db->close();
    }
    // Stores a map as if written by an earlier run, and loads the settings over it.
    void storeRaw(const ValueMap& map) {
        // Writes straight through the database and bypasses AppSettings, so nothing is sealed and
        // nothing is notified; a plain cloudPass stays plain, as the last password test relies on.
        // The reload is needed because the previous AppSettings still holds the old map in memory.
        _db->writeSettings(map);
        _settings = AppSettings::load(*_db, *_box);
    }
    // Returns the raw bytes of the main database file, used to prove that nothing was written and
    // that no plain password appears. An absent or unreadable file gives an empty array.
    QByteArray mainBytes() const {
        QFile f(_tmp.path() + "/data/main.db");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Declared first so it is constructed before _box, whose initializer uses its path; members
    // are built in declaration order.
    QTemporaryDir _tmp;
    // Keeps its key file under user/ in the temporary folder. Tests that need a second computer or
    // an unusable key make boxes of their own.
    std::unique_ptr<platform::SecretBox> _box =
        platform::makeKeyFileSecretBox(_tmp.path() + "/user/secret.key");
    std::unique_ptr<data::Db> _db;
    // Declared after _db, so it is destroyed before the database it was loaded from.
    std::unique_ptr<AppSettings> _settings;
};

// Reads with an explicit fallback, reads without one (giving empty text, false or zero) and the
// named getters must all leave the main file byte-for-byte unchanged and create no "app" entry in
// the settings store.
TEST_F(AppSettingsTest, FreshDatabaseGivesDefaultsAndWritesNothing) {
    const QByteArray before = mainBytes();
    EXPECT_EQ(_settings->str(u"deviceId", "P1"), "P1");
    EXPECT_TRUE(_settings->flag(u"printQr", true));
    EXPECT_EQ(_settings->integer(u"roundingStep", 25), 25);
    EXPECT_EQ(_settings->str(u"missing"), QString());
    EXPECT_FALSE(_settings->flag(u"missing"));
    EXPECT_EQ(_settings->integer(u"missing"), 0);
    EXPECT_TRUE(_settings->shopLinks().isEmpty());
    EXPECT_EQ(_settings->deviceId(), "P1");
    EXPECT_EQ(_settings->branch(), "01");
    EXPECT_EQ(_settings->receiptPaper(), "t80");
    EXPECT_EQ(_settings->labelWidthMm(), 50);
    EXPECT_EQ(_settings->storeName(), QStringLiteral("سوبر ماركت توفرا"));
    EXPECT_EQ(mainBytes(), before);
    EXPECT_EQ(data::dbGet(_db->main(), data::st("settings"), "app"), std::nullopt);
}

// Each case stores a key under one type and reads it under another. A value not of the read's type
// yields the fallback, except that a real read as an integer is rounded: 25.5 gives 26, -2.5 gives
// -3 with halves going away from zero, and 1e300, beyond qint64, falls back. intMax comes back
// exact.
TEST_F(AppSettingsTest, TypedReadsNeverConvert) {
    storeRaw(ValueMap{
        {"realStep", 25.5},
        {"negReal", -2.5},
        {"textStep", "25"},
        {"intOne", 1},
        {"boolTrue", true},
        {"textTrue", "true"},
        {"huge", 1e300},
        {"nullKey", nullptr},
        {"text", "abc"},
        {"list", ValueList{1}},
        {"map", ValueMap{{"a", 1}}},
        {"realWhole", 7.0},
        {"intMax", std::numeric_limits<qint64>::max()},
    });
    using Read = std::variant<QString, bool, qint64>;
    // One read per case: the alternative held by fallback chooses str, flag or integer, and
    // expected holds the same alternative.
    struct Case {
        const char* key;
        Read fallback;
        Read expected;
    } cases[] = {
        {"realStep", qint64(25), qint64(26)},
        {"negReal", qint64(0), qint64(-3)},
        {"realWhole", qint64(0), qint64(7)},
        {"textStep", qint64(25), qint64(25)},
        {"textStep", qint64(9), qint64(9)},
        {"boolTrue", qint64(4), qint64(4)},
        {"huge", qint64(4), qint64(4)},
        {"intMax", qint64(0), std::numeric_limits<qint64>::max()},
        {"intOne", true, true},
        {"intOne", false, false},
        {"textTrue", false, false},
        {"boolTrue", false, true},
        {"nullKey", true, true},
        {"intOne", QString("x"), QString("x")},
        {"boolTrue", QString("x"), QString("x")},
        {"list", QString("x"), QString("x")},
        {"map", qint64(3), qint64(3)},
        {"text", QString("x"), QString("abc")},
        {"nullKey", QString("x"), QString("x")},
    };
    // SCOPED_TRACE names the failing key, since several cases share a key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const QString key = QString::fromLatin1(c.key);
        if (const auto* s = std::get_if<QString>(&c.fallback))
            EXPECT_EQ(_settings->str(key, *s), std::get<QString>(c.expected));
        else if (const auto* b = std::get_if<bool>(&c.fallback))
            EXPECT_EQ(_settings->flag(key, *b), std::get<bool>(c.expected));
        else
            EXPECT_EQ(_settings->integer(key, std::get<qint64>(c.fallback)), std::get<qint64>(c.expected));
    }
    // Getters read with their own defaults the same way.
    storeRaw(ValueMap{{"roundingStep", 25.5}, {"printQr", 1}, {"labelWidthMm", "60"}, {"country", 1}});
    // roundingStep stored as 25.5 reads 26 because the getter rounds like integer(). labelWidthMm
    // stored as the text "60" and country stored as the number 1 give their defaults, 50 and "eg".
    EXPECT_EQ(_settings->roundingStep(), 26);
    EXPECT_TRUE(_settings->printQr());
    EXPECT_EQ(_settings->labelWidthMm(), 50);
    EXPECT_EQ(_settings->country(), "eg");
}

// Replacing a value keeps its key where it was, and new keys go to the end in the order they are
// written. A null passed to setMany is stored as null rather than removing the key.
TEST_F(AppSettingsTest, WritesKeepKeyPositionsAndStoreTheWholeMap) {
    storeRaw(ValueMap{{"a", 1}, {"b", 2}, {"c", 3}});
    _settings->set("b", "two");
    EXPECT_EQ(_settings->values().keys(), (QStringList{"a", "b", "c"}));
    _settings->set("d", true);
    _settings->setMany(ValueMap{{"c", nullptr}, {"e", 5}, {"a", 0}});
    const ValueMap expected{{"a", 0}, {"b", "two"}, {"c", nullptr}, {"d", true}, {"e", 5}};
    EXPECT_EQ(_settings->values(), expected);
    // The database holds the same map, and a fresh load returns it, which shows that each write
    // stores the whole map.
    EXPECT_EQ(_db->readSettings(), expected);
    EXPECT_EQ(AppSettings::load(*_db, *_box)->values(), expected);
}

TEST_F(AppSettingsTest, NotifiesAfterEachStoredWrite) {
    int notified = 0;
    QString seen;
    // The slot reads the database, not memory, so seen proves the value was stored before changed
    // was emitted.
    QObject::connect(_settings.get(), &AppSettings::changed, [&] {
        ++notified;
        seen = _db->readSettings().value(u"storeName").asText();
    });
    _settings->set("storeName", "بقالة");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(seen, QStringLiteral("بقالة"));  // stored before listeners hear of it
    // One setMany of two keys emits changed once.
    _settings->setMany(ValueMap{{"a", 1}, {"b", 2}});
    EXPECT_EQ(notified, 2);

    // A failed write: memory keeps the stored map, nobody is told, the caller gets the error.
    _db->main().close();
    EXPECT_THROW(_settings->set("storeName", "x"), mireld::DatabaseException);
    EXPECT_EQ(_settings->storeName(), QStringLiteral("بقالة"));
    EXPECT_EQ(notified, 2);
}

// Defaults depend on the kind. receipt takes receiptPrinter and receiptPaper, shelfLabel takes
// labelPrinter with paper "label", and dayReport takes a4Printer with "a4". debtStatement with no
// a4Printer set uses the receipt printer and receipt paper. An entry under routes overrides only
// the fields that hold the right type: copies 2.0 is a real, so it is refused and copies stays 1,
// and enabled 0 is refused as well. A stored entry still wins when a4Printer was set later.
// Anything under routes that is not a map of maps is ignored.
TEST_F(AppSettingsTest, RoutesWithDefaultsAndOverrides) {
    struct Case {
        const char* name;
        ValueMap stored;
        const char* kind;
        PrintRoute expected;
    } cases[] = {
        {"receipt on 58 mm",
         {{"receiptPaper", "t58"}, {"receiptPrinter", "XP-58"}},
         "receipt",
         {true, "XP-58", 1, "t58"}},
        {"nothing stored", {}, "xReport", {true, "", 1, "t80"}},
        {"labels",
         {{"labelPrinter", "Zebra"}, {"receiptPrinter", "XP"}},
         "shelfLabel",
         {true, "Zebra", 1, "label"}},
        {"day report on A4",
         {{"a4Printer", "HP"}, {"receiptPrinter", "XP"}},
         "dayReport",
         {true, "HP", 1, "a4"}},
        {"statement without A4",
         {{"receiptPrinter", "XP"}, {"receiptPaper", "t58"}},
         "debtStatement",
         {true, "XP", 1, "t58"}},
        {"stored copies only",
         {{"routes", ValueMap{{"receipt", ValueMap{{"copies", 2}}}}}},
         "receipt",
         {true, "", 2, "t80"}},
        {"real copies refused",
         {{"routes", ValueMap{{"receipt", ValueMap{{"copies", 2.0}}}}}},
         "receipt",
         {true, "", 1, "t80"}},
        {"wrong field types",
         {{"routes", ValueMap{{"receipt", ValueMap{{"enabled", 0}, {"printer", 5}, {"paper", true}}}}}},
         "receipt",
         {true, "", 1, "t80"}},
        {"stored before the A4 printer",
         {{"a4Printer", "HP"},
          {"routes",
           ValueMap{{"dayReport",
                     ValueMap{{"enabled", false}, {"printer", "XP"}, {"copies", 1}, {"paper", "t80"}}}}}},
         "dayReport",
         {false, "XP", 1, "t80"}},
        {"routes not a map", {{"routes", "junk"}}, "receipt", {true, "", 1, "t80"}},
        {"entry not a map",
         {{"routes", ValueMap{{"receipt", ValueList{}}}}},
         "receipt",
         {true, "", 1, "t80"}},
    };
    // writeSettings replaces the whole map, so the empty case starts from nothing and no case
    // inherits an earlier one's keys.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        storeRaw(c.stored);
        EXPECT_EQ(_settings->route(QString::fromLatin1(c.kind)), c.expected);
    }
}

// setRoute writes all four fields for its kind and replaces that entry. Entries for other kinds
// stay as stored, even partial ones such as label with only copies.
TEST_F(AppSettingsTest, SetRouteKeepsOtherKinds) {
    storeRaw(ValueMap{
        {"routes", ValueMap{{"label", ValueMap{{"copies", 3}}}, {"receipt", ValueMap{{"copies", 2}}}}}});
    _settings->setRoute("receipt", PrintRoute(false, "XP", 4, "t58"));
    // A kind with no entry yet gets one added after the existing entries.
    _settings->setRoute("test", PrintRoute(true, "", 1, "a4"));
    EXPECT_EQ(
        _db->readSettings().value(u"routes"),
        Value(ValueMap{
            {"label", ValueMap{{"copies", 3}}},
            {"receipt", ValueMap{{"enabled", false}, {"printer", "XP"}, {"copies", 4}, {"paper", "t58"}}},
            {"test", ValueMap{{"enabled", true}, {"printer", ""}, {"copies", 1}, {"paper", "a4"}}},
        }));
    // label's partial entry still overrides only copies; its other fields keep their defaults.
    EXPECT_EQ(_settings->route(u"label").copies, 3);
    EXPECT_EQ(_settings->route(u"receipt"), PrintRoute(false, "XP", 4, "t58"));

    // When routes holds a non-map, setRoute starts a fresh map holding only the kind it writes.
    storeRaw(ValueMap{{"routes", 7}});
    _settings->setRoute("receipt", PrintRoute());
    EXPECT_EQ(_settings->values().value(u"routes").asMap().keys(), QStringList{"receipt"});
}

// cloudLinked needs both cloudShop and cloudEmail to be non-empty text. If either is missing or
// empty, the result is false.
TEST_F(AppSettingsTest, CloudLink) {
    struct Case {
        ValueMap stored;
        bool linked;
    } cases[] = {
        {{}, false},
        {{{"cloudShop", "s1"}}, false},
        {{{"cloudEmail", "a@b.c"}}, false},
        {{{"cloudShop", "s1"}, {"cloudEmail", ""}}, false},
        {{{"cloudShop", "s1"}, {"cloudEmail", "a@b.c"}}, true},
    };
    for (const Case& c : cases) {
        storeRaw(c.stored);
        EXPECT_EQ(_settings->cloudLinked(), c.linked);
    }
    // Only the empty text selects the built-in project (which this build leaves empty).
    storeRaw(ValueMap{{"fbApiKey", " "}, {"fbDbUrl", ""}});
    // A single space is not the empty text, so it is returned exactly as stored.
    EXPECT_EQ(_settings->fbApiKey(), " ");
    EXPECT_EQ(_settings->fbDbUrl(), QString());
    storeRaw(ValueMap{{"fbDbUrl", "https://shop.example.net"}});
    EXPECT_EQ(_settings->fbDbUrl(), "https://shop.example.net");
}

// The password is written through both set and setMany, and also rewritten by an unrelated key's
// write. The file must hold it sealed after every one of these paths.
TEST_F(AppSettingsTest, CloudPasswordNeverStoredInPlainText) {
    const QString pass = QStringLiteral("Zq7-pässwörd-كلمة");
    _settings->set("cloudEmail", "shop@example.net");
    _settings->set("cloudPass", pass);
    _settings->set("storeName", "after");
    _settings->setMany(ValueMap{{"cloudPass", pass}, {"theme", "blue"}});

    // In memory, and through every read path, the password is plain; only the stored form differs.
    EXPECT_EQ(_settings->cloudPass(), pass);
    EXPECT_EQ(_settings->str(u"cloudPass"), pass);
    EXPECT_EQ(_settings->values().value(u"cloudPass"), Value(pass));
    const QByteArray file = mainBytes();
    // The email is found in plain form in the file, which shows the byte search does find stored
    // text. The password is absent as UTF-8, by its prefix, and as Base64.
    EXPECT_TRUE(file.contains("shop@example.net"));
    EXPECT_FALSE(file.contains(pass.toUtf8()));
    EXPECT_FALSE(file.contains("Zq7"));
    EXPECT_FALSE(file.contains(pass.toUtf8().toBase64()));
    EXPECT_NE(_db->readSettings().value(u"cloudPass"), Value(pass));

    // Kept across a restart, and also after the main database is compacted.
    _db->main().compact();
    EXPECT_EQ(AppSettings::load(*_db, *_box)->cloudPass(), pass);
    EXPECT_FALSE(mainBytes().contains(pass.toUtf8()));

    // Clearing it stores the empty text.
    _settings->set("cloudPass", "");
    EXPECT_EQ(AppSettings::load(*_db, *_box)->cloudPass(), QString());
}

TEST_F(AppSettingsTest, PasswordSealedOnAnotherComputerReadsEmptyAndStaysStored) {
    _settings->set("cloudPass", "secret-1");
    const Value sealed = _db->readSettings().value(u"cloudPass");
    // A second key file gives a box that cannot open what the first box sealed.
    auto otherBox = platform::makeKeyFileSecretBox(_tmp.path() + "/other/secret.key");
    auto elsewhere = AppSettings::load(*_db, *otherBox);
    // The sealed value cannot be opened, so it reads as the empty text rather than failing the
    // load.
    EXPECT_EQ(elsewhere->cloudPass(), QString());
    // Another write keeps what could not be opened, so a passing failure loses nothing...
    elsewhere->set("theme", "slate");
    EXPECT_EQ(_db->readSettings().value(u"cloudPass"), sealed);
    EXPECT_EQ(AppSettings::load(*_db, *_box)->cloudPass(), "secret-1");
    // ...until a new password is set.
    elsewhere->set("cloudPass", "secret-2");
    // The new password is sealed with the other box's key, and that box reads it back.
    EXPECT_EQ(AppSettings::load(*_db, *otherBox)->cloudPass(), "secret-2");
}

TEST_F(AppSettingsTest, PasswordThatCannotBeSealedIsNotStored) {
    // A plain file named blocker makes the key path beneath it impossible to create, so this box
    // cannot seal anything.
    QFile blocker(_tmp.path() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto noKey = platform::makeKeyFileSecretBox(_tmp.path() + "/blocker/secret.key");
    auto settings = AppSettings::load(*_db, *noKey);
    int notified = 0;
    QObject::connect(settings.get(), &AppSettings::changed, [&] { ++notified; });
    // set throws services::SecretProtectionError before anything is stored or emitted.
    EXPECT_THROW(settings->set("cloudPass", "secret-3"), services::SecretProtectionError);
    EXPECT_EQ(notified, 0);
    EXPECT_FALSE(mainBytes().contains("secret-3"));
    // The refused password never became current, so an unrelated write still goes through.
    EXPECT_EQ(settings->cloudPass(), QString());
    settings->set("theme", "slate");
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(_db->readSettings().value(u"theme"), Value("slate"));
}

TEST_F(AppSettingsTest, PlainPasswordFromAnEarlierRunIsSealedOnTheNextWrite) {
    // storeRaw bypasses sealing, so the database holds the plain text just as an earlier run left
    // it, and the read returns it unchanged.
    storeRaw(ValueMap{{"cloudPass", "plain-old"}});
    EXPECT_EQ(_settings->cloudPass(), "plain-old");
    // The unrelated write stores the whole map again and seals cloudPass along the way. The stored
    // value stays text but is no longer the plain password.
    _settings->set("theme", "blue");
    const Value stored = _db->readSettings().value(u"cloudPass");
    EXPECT_TRUE(stored.isText());
    EXPECT_NE(stored, Value("plain-old"));
    EXPECT_EQ(AppSettings::load(*_db, *_box)->cloudPass(), "plain-old");
}

// Every setting's stored key and default as the data folders of earlier runs hold them: a key
// renamed or a default changed in the table shows here, row by row.
struct TextRow {
    // The typed setting under test; its keyText must equal key.
    services::TextSetting setting;
    const char* key;
    const char* fallback;  // in Arabic, the language the tests run in
};
struct FlagRow {
    services::FlagSetting setting;
    const char* key;
    bool fallback;
};
struct IntRow {
    services::IntSetting setting;
    const char* key;
    qint64 fallback;
};

// Text settings with their pinned keys and defaults. Non-ASCII defaults are UTF-8 literals, read
// with fromUtf8 in the tests.
const TextRow kTextRows[] = {
    {setting::kStoreName, "storeName", "سوبر ماركت توفرا"},
    {setting::kStorePhone, "storePhone", ""},
    {setting::kStoreAddress, "storeAddress", ""},
    {setting::kTaxNumber, "taxNumber", ""},
    {setting::kCrNumber, "crNumber", ""},
    {setting::kCountry, "country", "eg"},
    {setting::kCurrency, "currency", "ج.م"},
    {setting::kBranch, "branch", "01"},
    {setting::kDeviceId, "deviceId", "P1"},
    {setting::kDeviceName, "deviceName", "كاشير ١"},
    {setting::kReceiptHeader, "receiptHeader", ""},
    {setting::kReceiptFooter, "receiptFooter", "شكراً لزيارتكم — كل توفرا محسوب"},
    {setting::kRcTitle, "rcTitle", ""},
    {setting::kShopLogo, "shopLogo", ""},
    {setting::kReceiptPaper, "receiptPaper", "t80"},
    {setting::kReceiptPrinter, "receiptPrinter", ""},
    {setting::kA4Printer, "a4Printer", ""},
    {setting::kLabelPrinter, "labelPrinter", ""},
    {setting::kScalePricePrefix, "scalePricePrefix", "21"},
    {setting::kScaleWeightPrefix, "scaleWeightPrefix", "20"},
    {setting::kLang, "lang", ""},
    {setting::kReceiptLang, "receiptLang", ""},
    {setting::kTheme, "theme", "green"},
    {setting::kCloudShop, "cloudShop", ""},
    {setting::kCloudBranch, "cloudBranch", ""},
    {setting::kCloudShopName, "cloudShopName", ""},
    {setting::kCloudEmail, "cloudEmail", ""},
    {setting::kCloudPass, "cloudPass", ""},
    {setting::kCloudDev, "cloudDev", ""},
    {setting::kFbApiKey, "fbApiKey", ""},
    {setting::kFbDbUrl, "fbDbUrl", ""},
    {setting::kMgrRevoked, "mgrRevoked", ""},
    {setting::kRemoteLockMsg, "remoteLockMsg", ""},
    {setting::kMgrLogin, "mgrLogin", ""},
    {setting::kMgrPass, "mgrPass", ""},
    {setting::kMgrRecAt, "mgrRecAt", ""},
};

// Flag settings. The second table test stores the opposite of each fallback, so every stored flag
// differs from its default.
const FlagRow kFlagRows[] = {
    {setting::kRcTitleInv, "rcTitleInv", true},
    {setting::kRcCashier, "rcCashier", true},
    {setting::kRcCustomer, "rcCustomer", true},
    {setting::kRcNetInv, "rcNetInv", true},
    {setting::kRcPayments, "rcPayments", true},
    {setting::kRcBarcode, "rcBarcode", true},
    {setting::kRcBrandLine, "rcBrandLine", true},
    {setting::kPrintQr, "printQr", true},
    {setting::kPrintTafqeet, "printTafqeet", true},
    {setting::kPrintItemsCount, "printItemsCount", true},
    {setting::kPrintLogo, "printLogo", true},
    {setting::kReceiptPreview, "receiptPreview", true},
    {setting::kAutoPrintSale, "autoPrintSale", true},
    {setting::kAskBeforePrint, "askBeforePrint", false},
    {setting::kOpenDrawerOnSale, "openDrawerOnSale", true},
    {setting::kLabelShowWeight, "labelShowWeight", true},
    {setting::kLabelShowPrice, "labelShowPrice", true},
    {setting::kLabelShowDates, "labelShowDates", true},
    {setting::kLabelShowBarcode, "labelShowBarcode", true},
    {setting::kLabelBarcodeByPrice, "labelBarcodeByPrice", false},
    {setting::kPricesIncludeTax, "pricesIncludeTax", true},
    {setting::kRoundingEnabled, "roundingEnabled", true},
    {setting::kAllowNegativeStock, "allowNegativeStock", true},
    {setting::kPointsEnabled, "pointsEnabled", false},
    {setting::kExpiryEnabled, "expiryEnabled", true},
    {setting::kScanBeep, "scanBeep", true},
    {setting::kDarkMode, "darkMode", false},
    {setting::kHideFKeys, "hideFKeys", false},
    {setting::kIntroOff, "introOff", false},
    {setting::kWelcomeSeen, "welcomeSeen", false},
    {setting::kCloudBackfilled, "cloudBackfilled", false},
    {setting::kRemoteLocked, "remoteLocked", false},
};

// Integer settings; approvalDiscountBps shows a default may be negative. The tests store 1001 and
// up, which matches none of these defaults.
const IntRow kIntRows[] = {
    {setting::kRcNameSize, "rcNameSize", 30},
    {setting::kRcItemSize, "rcItemSize", 20},
    {setting::kRcBarcodeH, "rcBarcodeH", 54},
    {setting::kRcQrSize, "rcQrSize", 130},
    {setting::kLogoSize, "logoSize", 70},
    {setting::kLabelWidthMm, "labelWidthMm", 50},
    {setting::kLabelHeightMm, "labelHeightMm", 30},
    {setting::kRoundingStep, "roundingStep", 25},
    {setting::kPointsEveryPounds, "pointsEveryPounds", 10},
    {setting::kPointsPerPound, "pointsPerPound", 1},
    {setting::kPointValue, "pointValue", 10},
    {setting::kApprovalDiscountBps, "approvalDiscountBps", -1},
    {setting::kExpiryWarnDays, "expiryWarnDays", 14},
    {setting::kAutoLockMinutes, "autoLockMinutes", 0},
};

// Runs the same checks twice: first with nothing stored, then with every key holding a value of
// another type (text keys 7, flag keys "yes", integer keys true). Both times get returns the
// table's default and stored returns nullopt, so stored reports only a value of the setting's own
// type.
TEST_F(AppSettingsTest, EverySettingReadsItsDefaultUntilItsKeyHoldsItsType) {
    // Nothing stored, then every key holding a value of another type: the table's default.
    const ValueMap wrongTypes = [] {
        // Built in an immediately invoked lambda so the map can be const.
        ValueMap m;
        for (const TextRow& r : kTextRows) m.insert(QString::fromLatin1(r.key), 7);
        for (const FlagRow& r : kFlagRows) m.insert(QString::fromLatin1(r.key), "yes");
        for (const IntRow& r : kIntRows) m.insert(QString::fromLatin1(r.key), true);
        return m;
    }();
    for (const ValueMap& stored : {ValueMap(), wrongTypes}) {
        storeRaw(stored);
        for (const TextRow& r : kTextRows) {
            SCOPED_TRACE(r.key);
            EXPECT_EQ(r.setting.keyText(), QString::fromLatin1(r.key));
            EXPECT_EQ(_settings->get(r.setting), QString::fromUtf8(r.fallback));
            EXPECT_EQ(_settings->stored(r.setting), std::nullopt);
        }
        for (const FlagRow& r : kFlagRows) {
            SCOPED_TRACE(r.key);
            EXPECT_EQ(r.setting.keyText(), QString::fromLatin1(r.key));
            EXPECT_EQ(_settings->get(r.setting), r.fallback);
        }
        for (const IntRow& r : kIntRows) {
            SCOPED_TRACE(r.key);
            EXPECT_EQ(r.setting.keyText(), QString::fromLatin1(r.key));
            EXPECT_EQ(_settings->get(r.setting), r.fallback);
            EXPECT_EQ(_settings->stored(r.setting), std::nullopt);
        }
    }
}

TEST_F(AppSettingsTest, EverySettingReadsWhatAnEarlierRunStoredUnderItsKey) {
    // Each key holds a value of its own, none a default, so a setting reading a neighbour's key
    // is caught.
    ValueMap stored;
    // Integer keys get 1001, 1002 and so on in table order. n is reset below to replay the same
    // sequence when checking.
    qint64 n = 1000;
    for (const TextRow& r : kTextRows) stored.insert(QString::fromLatin1(r.key), QStringLiteral("v-") + r.key);
    for (const FlagRow& r : kFlagRows) stored.insert(QString::fromLatin1(r.key), !r.fallback);
    for (const IntRow& r : kIntRows) stored.insert(QString::fromLatin1(r.key), ++n);
    storeRaw(stored);
    n = 1000;
    for (const TextRow& r : kTextRows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(_settings->get(r.setting), QStringLiteral("v-") + r.key);
        EXPECT_EQ(_settings->stored(r.setting), QStringLiteral("v-") + r.key);
    }
    for (const FlagRow& r : kFlagRows) {
        SCOPED_TRACE(r.key);
        EXPECT_EQ(_settings->get(r.setting), !r.fallback);
    }
    for (const IntRow& r : kIntRows) {
        SCOPED_TRACE(r.key);
        ++n;
        EXPECT_EQ(_settings->get(r.setting), n);
        EXPECT_EQ(_settings->stored(r.setting), n);
    }
    // The named getters are the same reads.
    EXPECT_EQ(_settings->storeName(), "v-storeName");
    EXPECT_EQ(_settings->scaleWeightPrefix(), "v-scaleWeightPrefix");
    EXPECT_EQ(_settings->labelHeightMm(), _settings->get(setting::kLabelHeightMm));
    // openDrawerOnSale defaults to true and was stored false; askBeforePrint defaults to false and
    // was stored true.
    EXPECT_FALSE(_settings->openDrawerOnSale());
    EXPECT_TRUE(_settings->askBeforePrint());
    // A size stored as a real reads rounded, as every integer setting does.
    storeRaw(ValueMap{{"rcQrSize", 140.5}});
    // 140.5 rounds to 141 through both get and stored.
    EXPECT_EQ(_settings->get(setting::kRcQrSize), 141);
    EXPECT_EQ(_settings->stored(setting::kRcQrSize), 141);
}

// Typed writes store the same keys and values as untyped ones. Within one SettingsChange, a key
// put twice keeps its last value (labelWidthMm 58, then 60, stores 60). putDefault stores the
// default value explicitly, and clear stores null instead of removing the key.
TEST_F(AppSettingsTest, TypedWritesStoreTheKeysAndValuesEarlierRunsRead) {
    storeRaw(ValueMap{{"theme", "blue"}, {"mgrLogin", "old"}, {"mgrPass", "old"}});
    int notified = 0;
    QObject::connect(_settings.get(), &AppSettings::changed, [&] { ++notified; });
    _settings->set(setting::kRoundingStep, 50);
    _settings->set(setting::kPrintQr, false);
    _settings->set(setting::kTheme, QStringLiteral("slate"));
    // Three single sets give three notices.
    EXPECT_EQ(notified, 3);
    _settings->setMany(services::SettingsChange()
                           .put(setting::kLabelWidthMm, 58)
                           .put(setting::kCurrency, QStringLiteral("ر.س"))
                           .putDefault(setting::kRcNameSize)
                           .putDefault(setting::kDeviceName)
                           .put(setting::kLabelWidthMm, 60)
                           .clear(setting::kMgrLogin)
                           .clear(setting::kMgrPass));
    // The whole SettingsChange, with seven operations, gives a single notice.
    EXPECT_EQ(notified, 4);
    const ValueMap expected{{"theme", "slate"},
                            {"mgrLogin", nullptr},
                            {"mgrPass", nullptr},
                            {"roundingStep", 50},
                            {"printQr", false},
                            {"labelWidthMm", 60},
                            {"currency", "ر.س"},
                            {"rcNameSize", 30},
                            {"deviceName", "كاشير ١"}};
    EXPECT_EQ(_db->readSettings(), expected);
    EXPECT_EQ(AppSettings::load(*_db, *_box)->values(), expected);
}

TEST_F(AppSettingsTest, ShopLinksAreStoredAsTheListOfTheirMaps) {
    // Each link is stored as a map with keys t, v and c, in list order.
    const QList<services::ShopLink> links{{"whatsapp", "01001234567", "واتساب"}, {"text", "سطر", ""}};
    _settings->setShopLinks(links);
    const Value expected(ValueList{Value(ValueMap{{"t", "whatsapp"}, {"v", "01001234567"}, {"c", "واتساب"}}),
                                   Value(ValueMap{{"t", "text"}, {"v", "سطر"}, {"c", ""}})});
    EXPECT_EQ(_db->readSettings().value(u"shopLinks"), expected);
    EXPECT_EQ(AppSettings::load(*_db, *_box)->shopLinks(), links);
    // What an earlier run stored that is not a list of maps gives fewer links, never a failure.
    storeRaw(ValueMap{{"shopLinks", ValueList{7, ValueMap{{"t", "facebook"}, {"v", "tovra"}}}}});
    EXPECT_EQ(_settings->shopLinks(), (QList<services::ShopLink>{{"facebook", "tovra", ""}}));
    // A value that is not a list gives no links.
    storeRaw(ValueMap{{"shopLinks", "junk"}});
    EXPECT_TRUE(_settings->shopLinks().isEmpty());
}

}  // namespace
