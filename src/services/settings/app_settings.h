#pragma once
// services/settings/: the shop's settings, with their keys and defaults, a change of several at
// once, the print routes and the shop's links and logo. They know no other service.
//
// Every setting of the program: one map, stored whole as the main database's settings record.
//
// Program code reads and writes a setting through its line in the table (setting_keys.h): a
// key never written, or holding a value of another type, reads as the table's default, and a
// value is never converted. Writes replace the whole map: they store it first, then make it
// current and emit changed(). The cloud password is kept usable in memory and sealed in the
// stored map, so it never reaches the database file in plain text.
#include "mireld/value.h"
#include "services/settings/print_route.h"
#include "services/settings/setting_keys.h"
#include "services/settings/settings_change.h"
#include "services/settings/shop_links.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>
#include <stdexcept>

namespace data {
class Db;
}
namespace platform {
class SecretBox;
}

namespace services {

// The cloud password could not be sealed (no key can be made); nothing was stored.
class SecretProtectionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class AppSettings : public QObject {
    Q_OBJECT

  public:
    // Over db's stored settings (an empty map when there are none). The box seals the cloud
    // password; by default the current user's.
    static std::unique_ptr<AppSettings> load(data::Db& db);
    static std::unique_ptr<AppSettings> load(data::Db& db, const platform::SecretBox& box);

    // The setting's stored value of its type, else the table's default. An integer stored as a
    // real is rounded half away from zero.
    QString get(const TextSetting& setting) const;
    bool get(const FlagSetting& setting) const { return flag(setting.keyView(), setting.fallback); }
    qint64 get(const IntSetting& setting) const { return integer(setting.keyView(), setting.fallback); }
    // What is stored, without the default: nothing when the key holds no value of the type.
    std::optional<QString> stored(const TextSetting& setting) const;
    std::optional<qint64> stored(const IntSetting& setting) const;

    // Stores one setting as set(key, value) below does.
    void set(const TextSetting& setting, const QString& value) { set(setting.keyText(), value); }
    void set(const FlagSetting& setting, bool value) { set(setting.keyText(), value); }
    void set(const IntSetting& setting, qint64 value) { set(setting.keyText(), value); }
    // Stores every entry of the change in one write, as setMany below does.
    void setMany(const SettingsChange& change) { setMany(change._entries); }

    // The stored form, by key: for tests and the record's own readers. Program code reads and
    // writes through the typed settings above.
    // The current map, with the cloud password in its usable form.
    const mireld::ValueMap& values() const { return _values; }

    // The stored text, else fallback. A number or bool is not converted.
    QString str(QStringView key, const QString& fallback = {}) const;
    // The stored bool, else fallback. A number or text is not converted.
    bool flag(QStringView key, bool fallback = false) const;
    // The stored integer; a stored real rounded half away from zero; else fallback. A text is
    // not parsed.
    qint64 integer(QStringView key, qint64 fallback = 0) const;

    // Puts key = value into a copy of the map (an existing key keeps its place, a new one goes
    // last), stores the copy, makes it current, then emits changed(). When storing fails (or
    // the cloud password cannot be sealed) memory keeps the last stored map, nothing is emitted
    // and the error reaches the caller.
    void set(const QString& key, const mireld::Value& value);
    // The same with every entry put in, in order: one write, one notification.
    void setMany(const mireld::ValueMap& entries);

    // The route of a document kind: its stored fields of the right type over its default route.
    PrintRoute route(QStringView kind) const;
    // Stores the kind's route, keeping every other kind's.
    void setRoute(const QString& kind, const PrintRoute& route);

    // Shop and device
    QString storeName() const { return get(setting::kStoreName); }
    QString storePhone() const { return get(setting::kStorePhone); }
    QString storeAddress() const { return get(setting::kStoreAddress); }
    QString taxNumber() const { return get(setting::kTaxNumber); }
    QString country() const { return get(setting::kCountry); }
    QString currency() const { return get(setting::kCurrency); }
    QString branch() const { return get(setting::kBranch); }
    QString deviceId() const { return get(setting::kDeviceId); }
    QString deviceName() const { return get(setting::kDeviceName); }

    // Receipt design
    QString receiptHeader() const { return get(setting::kReceiptHeader); }
    QString receiptFooter() const { return get(setting::kReceiptFooter); }
    bool printQr() const { return get(setting::kPrintQr); }
    bool printTafqeet() const { return get(setting::kPrintTafqeet); }
    bool printItemsCount() const { return get(setting::kPrintItemsCount); }
    bool printLogo() const { return get(setting::kPrintLogo); }
    qint64 logoSize() const { return get(setting::kLogoSize); }
    QString shopLogo() const { return get(setting::kShopLogo); }
    // The shop's links as stored (a malformed value gives fewer), and storing them whole.
    QList<ShopLink> shopLinks() const { return ShopLink::parse(_values.value(u"shopLinks")); }
    void setShopLinks(const QList<ShopLink>& links);

    // Printing
    QString receiptPaper() const { return get(setting::kReceiptPaper); }
    QString receiptPrinter() const { return get(setting::kReceiptPrinter); }
    QString a4Printer() const { return get(setting::kA4Printer); }
    QString labelPrinter() const { return get(setting::kLabelPrinter); }
    qint64 labelWidthMm() const { return get(setting::kLabelWidthMm); }
    qint64 labelHeightMm() const { return get(setting::kLabelHeightMm); }
    bool receiptPreview() const { return get(setting::kReceiptPreview); }
    bool autoPrintSale() const { return get(setting::kAutoPrintSale); }
    bool askBeforePrint() const { return get(setting::kAskBeforePrint); }
    bool openDrawerOnSale() const { return get(setting::kOpenDrawerOnSale); }

    // Scale labels
    QString scalePricePrefix() const { return get(setting::kScalePricePrefix); }
    QString scaleWeightPrefix() const { return get(setting::kScaleWeightPrefix); }
    bool labelShowWeight() const { return get(setting::kLabelShowWeight); }
    bool labelShowPrice() const { return get(setting::kLabelShowPrice); }
    bool labelShowDates() const { return get(setting::kLabelShowDates); }
    bool labelShowBarcode() const { return get(setting::kLabelShowBarcode); }
    bool labelBarcodeByPrice() const { return get(setting::kLabelBarcodeByPrice); }

    // Selling and stock
    bool pricesIncludeTax() const { return get(setting::kPricesIncludeTax); }
    bool roundingEnabled() const { return get(setting::kRoundingEnabled); }
    qint64 roundingStep() const { return get(setting::kRoundingStep); }
    bool allowNegativeStock() const { return get(setting::kAllowNegativeStock); }
    bool pointsEnabled() const { return get(setting::kPointsEnabled); }
    qint64 pointsEveryPounds() const { return get(setting::kPointsEveryPounds); }
    qint64 pointsPerPound() const { return get(setting::kPointsPerPound); }
    qint64 pointValue() const { return get(setting::kPointValue); }
    bool expiryEnabled() const { return get(setting::kExpiryEnabled); }
    qint64 expiryWarnDays() const { return get(setting::kExpiryWarnDays); }
    qint64 autoLockMinutes() const { return get(setting::kAutoLockMinutes); }

    // Appearance
    QString theme() const { return get(setting::kTheme); }
    bool darkMode() const { return get(setting::kDarkMode); }

    // Cloud link
    QString cloudShop() const { return get(setting::kCloudShop); }
    QString cloudBranch() const { return get(setting::kCloudBranch); }
    QString cloudShopName() const { return get(setting::kCloudShopName); }
    QString cloudEmail() const { return get(setting::kCloudEmail); }
    QString cloudPass() const { return get(setting::kCloudPass); }
    QString cloudDev() const { return get(setting::kCloudDev); }
    // Both the cloud shop and the account e-mail are set.
    bool cloudLinked() const { return !cloudShop().isEmpty() && !cloudEmail().isEmpty(); }
    // The setting when it is a non-empty text, else the build's built-in cloud project.
    QString fbApiKey() const;
    QString fbDbUrl() const;

  signals:
    // After each stored change.
    void changed();

  private:
    AppSettings(data::Db& db, const platform::SecretBox& box, mireld::ValueMap stored);
    void store(mireld::ValueMap next, bool replacesPassword);
    // The map as it goes to the database: the cloud password sealed, or the sealed text this
    // computer could not open kept while no new password replaces it.
    mireld::ValueMap storedForm(const mireld::ValueMap& values, const QString& unopenedSealed);
    PrintRoute defaultRoute(QStringView kind) const;
    std::optional<qint64> storedInteger(QStringView key) const;

    data::Db& _db;
    const platform::SecretBox& _box;
    mireld::ValueMap _values;
    // The last sealed password, so a write that leaves it alone stores the same text again.
    QString _sealedPlain;
    QString _sealedText;
    // A stored password this computer could not open: written back unchanged until replaced.
    QString _unopenedSealed;
};

}  // namespace services
