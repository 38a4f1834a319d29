#pragma once
// Every setting of the program: one map, stored whole as the main database's settings record.
//
// Reads are typed and take their default at the call site, so a key never written simply
// yields its default, and a value of another type is never converted. Writes replace the whole
// map: they store it first, then make it current and emit changed(). The cloud password is kept usable in
// memory and sealed in the stored map, so it never reaches the database file in plain text.
#include "mireld/value.h"
#include "services/print_route.h"

#include <QObject>
#include <QString>
#include <QStringView>
#include <memory>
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
    QString storeName() const;
    QString storePhone() const { return str(u"storePhone"); }
    QString storeAddress() const { return str(u"storeAddress"); }
    QString taxNumber() const { return str(u"taxNumber"); }
    QString country() const { return str(u"country", QStringLiteral("eg")); }
    QString currency() const;
    QString branch() const { return str(u"branch", QStringLiteral("01")); }
    QString deviceId() const { return str(u"deviceId", QStringLiteral("P1")); }
    QString deviceName() const;

    // Receipt design
    QString receiptHeader() const { return str(u"receiptHeader"); }
    QString receiptFooter() const;
    bool printQr() const { return flag(u"printQr", true); }
    bool printTafqeet() const { return flag(u"printTafqeet", true); }
    bool printItemsCount() const { return flag(u"printItemsCount", true); }
    bool printLogo() const { return flag(u"printLogo", true); }
    qint64 logoSize() const { return integer(u"logoSize", 70); }
    QString shopLogo() const { return str(u"shopLogo"); }
    // The raw stored value, null when unset.
    mireld::Value shopLinks() const { return _values.value(u"shopLinks"); }

    // Printing
    QString receiptPaper() const { return str(u"receiptPaper", QStringLiteral("t80")); }
    QString receiptPrinter() const { return str(u"receiptPrinter"); }
    QString a4Printer() const { return str(u"a4Printer"); }
    QString labelPrinter() const { return str(u"labelPrinter"); }
    qint64 labelWidthMm() const { return integer(u"labelWidthMm", 50); }
    qint64 labelHeightMm() const { return integer(u"labelHeightMm", 30); }
    bool receiptPreview() const { return flag(u"receiptPreview", true); }
    bool autoPrintSale() const { return flag(u"autoPrintSale", true); }
    bool askBeforePrint() const { return flag(u"askBeforePrint", false); }
    bool openDrawerOnSale() const { return flag(u"openDrawerOnSale", true); }

    // Scale labels
    QString scalePricePrefix() const { return str(u"scalePricePrefix", QStringLiteral("21")); }
    QString scaleWeightPrefix() const { return str(u"scaleWeightPrefix", QStringLiteral("20")); }
    bool labelShowWeight() const { return flag(u"labelShowWeight", true); }
    bool labelShowPrice() const { return flag(u"labelShowPrice", true); }
    bool labelShowDates() const { return flag(u"labelShowDates", true); }
    bool labelShowBarcode() const { return flag(u"labelShowBarcode", true); }
    bool labelBarcodeByPrice() const { return flag(u"labelBarcodeByPrice", false); }

    // Selling and stock
    bool pricesIncludeTax() const { return flag(u"pricesIncludeTax", true); }
    bool roundingEnabled() const { return flag(u"roundingEnabled", true); }
    qint64 roundingStep() const { return integer(u"roundingStep", 25); }
    bool allowNegativeStock() const { return flag(u"allowNegativeStock", true); }
    bool pointsEnabled() const { return flag(u"pointsEnabled", false); }
    qint64 pointsEveryPounds() const { return integer(u"pointsEveryPounds", 10); }
    qint64 pointsPerPound() const { return integer(u"pointsPerPound", 1); }
    qint64 pointValue() const { return integer(u"pointValue", 10); }
    bool expiryEnabled() const { return flag(u"expiryEnabled", true); }
    qint64 expiryWarnDays() const { return integer(u"expiryWarnDays", 14); }
    qint64 autoLockMinutes() const { return integer(u"autoLockMinutes", 0); }

    // Appearance
    QString theme() const { return str(u"theme", QStringLiteral("green")); }
    bool darkMode() const { return flag(u"darkMode", false); }

    // Cloud link
    QString cloudShop() const { return str(u"cloudShop"); }
    QString cloudBranch() const { return str(u"cloudBranch"); }
    QString cloudShopName() const { return str(u"cloudShopName"); }
    QString cloudEmail() const { return str(u"cloudEmail"); }
    QString cloudPass() const { return str(u"cloudPass"); }
    QString cloudDev() const { return str(u"cloudDev"); }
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
