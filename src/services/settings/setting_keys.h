#pragma once
// Every setting of the program in one table: its stored key, its type and its default.
//
// A setting is read and written through its line here (AppSettings::get and set), so a key is
// spelt once, its type is checked by the compiler and no reader repeats a default. The keys and
// the stored values are those of every data folder ever written: renaming a key here loses the
// shops' settings.
//
// A text default marked translated is a source text, read in the language of the moment; an
// integer setting whose default is negative has none (its field shows empty). The print routes
// ("routes") and the shop's links ("shopLinks") are read and stored whole through AppSettings's
// route and shopLinks.
#include <QString>
#include <QStringView>
#include <string_view>

namespace services {

struct TextSetting {
    std::u16string_view key;
    std::u16string_view fallback = {};
    bool translated = false;

    QStringView keyView() const { return {key.data(), qsizetype(key.size())}; }
    QString keyText() const;
    // The default in the current language when it is translated.
    QString defaultValue() const;
};

struct FlagSetting {
    std::u16string_view key;
    bool fallback = false;

    QStringView keyView() const { return {key.data(), qsizetype(key.size())}; }
    QString keyText() const;
};

struct IntSetting {
    std::u16string_view key;
    qint64 fallback = 0;

    QStringView keyView() const { return {key.data(), qsizetype(key.size())}; }
    QString keyText() const;
};

namespace setting {

inline constexpr bool kTranslated = true;

// Shop and device
inline constexpr TextSetting kStoreName{u"storeName", u"سوبر ماركت توفرا", kTranslated};
inline constexpr TextSetting kStorePhone{u"storePhone"};
inline constexpr TextSetting kStoreAddress{u"storeAddress"};
inline constexpr TextSetting kTaxNumber{u"taxNumber"};
inline constexpr TextSetting kCrNumber{u"crNumber"};
inline constexpr TextSetting kCountry{u"country", u"eg"};
inline constexpr TextSetting kCurrency{u"currency", u"ج.م", kTranslated};
inline constexpr TextSetting kBranch{u"branch", u"01"};
inline constexpr TextSetting kDeviceId{u"deviceId", u"P1"};
inline constexpr TextSetting kDeviceName{u"deviceName", u"كاشير ١", kTranslated};

// Receipt design
inline constexpr TextSetting kReceiptHeader{u"receiptHeader"};
inline constexpr TextSetting kReceiptFooter{u"receiptFooter", u"شكراً لزيارتكم — كل توفرا محسوب", kTranslated};
// Blank: the sale receipt's own title.
inline constexpr TextSetting kRcTitle{u"rcTitle"};
inline constexpr FlagSetting kRcTitleInv{u"rcTitleInv", true};
inline constexpr IntSetting kRcNameSize{u"rcNameSize", 30};
inline constexpr IntSetting kRcItemSize{u"rcItemSize", 20};
inline constexpr FlagSetting kRcCashier{u"rcCashier", true};
inline constexpr FlagSetting kRcCustomer{u"rcCustomer", true};
inline constexpr FlagSetting kRcNetInv{u"rcNetInv", true};
inline constexpr FlagSetting kRcPayments{u"rcPayments", true};
inline constexpr FlagSetting kRcBarcode{u"rcBarcode", true};
inline constexpr IntSetting kRcBarcodeH{u"rcBarcodeH", 54};
inline constexpr IntSetting kRcQrSize{u"rcQrSize", 130};
inline constexpr FlagSetting kRcBrandLine{u"rcBrandLine", true};
inline constexpr FlagSetting kPrintQr{u"printQr", true};
inline constexpr FlagSetting kPrintTafqeet{u"printTafqeet", true};
inline constexpr FlagSetting kPrintItemsCount{u"printItemsCount", true};
inline constexpr FlagSetting kPrintLogo{u"printLogo", true};
inline constexpr IntSetting kLogoSize{u"logoSize", 70};
// Base64 PNG; empty: the built-in logo.
inline constexpr TextSetting kShopLogo{u"shopLogo"};

// Printing
inline constexpr TextSetting kReceiptPaper{u"receiptPaper", u"t80"};
inline constexpr TextSetting kReceiptPrinter{u"receiptPrinter"};
inline constexpr TextSetting kA4Printer{u"a4Printer"};
inline constexpr TextSetting kLabelPrinter{u"labelPrinter"};
inline constexpr IntSetting kLabelWidthMm{u"labelWidthMm", 50};
inline constexpr IntSetting kLabelHeightMm{u"labelHeightMm", 30};
inline constexpr FlagSetting kReceiptPreview{u"receiptPreview", true};
inline constexpr FlagSetting kAutoPrintSale{u"autoPrintSale", true};
inline constexpr FlagSetting kAskBeforePrint{u"askBeforePrint", false};
inline constexpr FlagSetting kOpenDrawerOnSale{u"openDrawerOnSale", true};
// What a print does with no printer to go to: "dialog" the system print dialog, "none" nothing;
// empty: the owner has not answered yet and is asked.
inline constexpr TextSetting kWithoutPrinter{u"withoutPrinter"};

// Scale labels
inline constexpr TextSetting kScalePricePrefix{u"scalePricePrefix", u"21"};
inline constexpr TextSetting kScaleWeightPrefix{u"scaleWeightPrefix", u"20"};
inline constexpr FlagSetting kLabelShowWeight{u"labelShowWeight", true};
inline constexpr FlagSetting kLabelShowPrice{u"labelShowPrice", true};
inline constexpr FlagSetting kLabelShowDates{u"labelShowDates", true};
inline constexpr FlagSetting kLabelShowBarcode{u"labelShowBarcode", true};
inline constexpr FlagSetting kLabelBarcodeByPrice{u"labelBarcodeByPrice", false};

// Selling and stock
inline constexpr FlagSetting kPricesIncludeTax{u"pricesIncludeTax", true};
inline constexpr FlagSetting kRoundingEnabled{u"roundingEnabled", true};
inline constexpr IntSetting kRoundingStep{u"roundingStep", 25};
inline constexpr FlagSetting kAllowNegativeStock{u"allowNegativeStock", true};
inline constexpr FlagSetting kPointsEnabled{u"pointsEnabled", false};
inline constexpr IntSetting kPointsEveryPounds{u"pointsEveryPounds", 10};
inline constexpr IntSetting kPointsPerPound{u"pointsPerPound", 1};
inline constexpr IntSetting kPointValue{u"pointValue", 10};
// The points settings' ranges, held where they are typed and where a sale reads them: a sale
// within the money limit earns at most 10^10 points, and points are priced in 128 bits.
inline constexpr qint64 kMaxPointsEveryPounds = 100'000;
inline constexpr qint64 kMaxPointsPerPound = 1'000;
inline constexpr qint64 kMaxPointValue = 10'000;  // piasters: 100.00 a point
// Basis points; none by default (each user's own limit governs).
inline constexpr IntSetting kApprovalDiscountBps{u"approvalDiscountBps", -1};
inline constexpr FlagSetting kExpiryEnabled{u"expiryEnabled", true};
inline constexpr IntSetting kExpiryWarnDays{u"expiryWarnDays", 14};
inline constexpr FlagSetting kScanBeep{u"scanBeep", true};
// 0: never.
inline constexpr IntSetting kAutoLockMinutes{u"autoLockMinutes", 0};

// Language and appearance ("en" English, anything else Arabic)
inline constexpr TextSetting kLang{u"lang"};
inline constexpr TextSetting kReceiptLang{u"receiptLang"};
inline constexpr TextSetting kTheme{u"theme", u"green"};
inline constexpr FlagSetting kDarkMode{u"darkMode", false};
inline constexpr FlagSetting kHideFKeys{u"hideFKeys", false};
inline constexpr FlagSetting kIntroOff{u"introOff", false};
inline constexpr FlagSetting kWelcomeSeen{u"welcomeSeen", false};

// Cloud link, written by the cloud sync
inline constexpr TextSetting kCloudShop{u"cloudShop"};
inline constexpr TextSetting kCloudBranch{u"cloudBranch"};
inline constexpr TextSetting kCloudShopName{u"cloudShopName"};
inline constexpr TextSetting kCloudEmail{u"cloudEmail"};
// Sealed in the stored map, usable in memory (AppSettings).
inline constexpr TextSetting kCloudPass{u"cloudPass"};
inline constexpr TextSetting kCloudDev{u"cloudDev"};
inline constexpr FlagSetting kCloudBackfilled{u"cloudBackfilled", false};
// Empty: the build's own cloud project (AppSettings::fbApiKey, fbDbUrl).
inline constexpr TextSetting kFbApiKey{u"fbApiKey"};
inline constexpr TextSetting kFbDbUrl{u"fbDbUrl"};
// Comma-separated ids of the manager phones this computer revoked.
inline constexpr TextSetting kMgrRevoked{u"mgrRevoked"};
// The manager's lock of the till, kept across a restart while the line is down.
inline constexpr FlagSetting kRemoteLocked{u"remoteLocked", false};
inline constexpr TextSetting kRemoteLockMsg{u"remoteLockMsg"};

// Keys of an earlier version, only ever cleared.
inline constexpr TextSetting kMgrLogin{u"mgrLogin"};
inline constexpr TextSetting kMgrPass{u"mgrPass"};
inline constexpr TextSetting kMgrRecAt{u"mgrRecAt"};

}  // namespace setting

}  // namespace services
