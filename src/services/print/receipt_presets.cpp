#include "services/print/receipt_presets.h"

#include "services/app_settings.h"

namespace print {

namespace {

using mireld::Value;
using mireld::ValueMap;

ValueMap withChanges(std::initializer_list<std::pair<const char*, Value>> changes) {
    ValueMap m = receiptPresetBase();
    for (const auto& [key, value] : changes) m.insert(QString::fromLatin1(key), value);  // keeps its place
    return m;
}

QList<ReceiptPreset> buildPresets() {
    // Source texts: a screen translates them when it shows them, in the language of that moment.
    return {
        {QStringLiteral("الكلاسيك"), QStringLiteral("كل التفاصيل — الشكل الأصلي"), withChanges({})},
        {QStringLiteral("الكبير الواضح"), QStringLiteral("خط كبير يتقري بسهولة"),
         withChanges({{"rcNameSize", 40}, {"rcItemSize", 25}, {"rcBarcodeH", 64}, {"rcQrSize", 150}})},
        {QStringLiteral("الأنيق"), QStringLiteral("من غير خلفيات سودا"),
         withChanges(
             {{"rcNameSize", 34}, {"rcTitleInv", false}, {"rcNetInv", false}, {"rcBrandLine", false}})},
        {QStringLiteral("المختصر"), QStringLiteral("الأساسي بس في ورق أقل"),
         withChanges({{"rcNameSize", 26},
                      {"rcItemSize", 18},
                      {"rcBarcodeH", 40},
                      {"rcCashier", false},
                      {"rcCustomer", false},
                      {"rcBrandLine", false},
                      {"printQr", false},
                      {"printTafqeet", false},
                      {"printItemsCount", false}})},
        {QStringLiteral("الموفّر"), QStringLiteral("أقل حبر وورق، من غير لوجو"),
         withChanges({{"rcNameSize", 24},
                      {"rcItemSize", 17},
                      {"rcTitleInv", false},
                      {"rcNetInv", false},
                      {"rcCashier", false},
                      {"rcCustomer", false},
                      {"rcPayments", false},
                      {"rcBrandLine", false},
                      {"rcBarcode", false},
                      {"printQr", false},
                      {"printTafqeet", false},
                      {"printItemsCount", false},
                      {"printLogo", false}})},
    };
}

}  // namespace

const ValueMap& receiptPresetBase() {
    static const ValueMap base = [] {
        ValueMap m;
        m.insert(QStringLiteral("rcNameSize"), 30);
        m.insert(QStringLiteral("rcItemSize"), 20);
        m.insert(QStringLiteral("rcTitleInv"), true);
        m.insert(QStringLiteral("rcNetInv"), true);
        m.insert(QStringLiteral("rcCashier"), true);
        m.insert(QStringLiteral("rcCustomer"), true);
        m.insert(QStringLiteral("rcPayments"), true);
        m.insert(QStringLiteral("rcBrandLine"), true);
        m.insert(QStringLiteral("rcBarcode"), true);
        m.insert(QStringLiteral("rcBarcodeH"), 54);
        m.insert(QStringLiteral("rcQrSize"), 130);
        m.insert(QStringLiteral("printQr"), true);
        m.insert(QStringLiteral("printTafqeet"), true);
        m.insert(QStringLiteral("printItemsCount"), true);
        m.insert(QStringLiteral("printLogo"), true);
        return m;
    }();
    return base;
}

const QList<ReceiptPreset>& kReceiptPresets() {
    static const QList<ReceiptPreset> presets = buildPresets();
    return presets;
}

void applyReceiptPreset(services::AppSettings& settings, const ReceiptPreset& preset) {
    settings.setMany(preset.settings);
}

bool isCurrentReceiptPreset(const services::AppSettings& settings, const ReceiptPreset& preset) {
    const ValueMap& base = receiptPresetBase();
    for (const ValueMap::Entry& e : preset.settings) {
        const Value fallback = base.value(e.key);
        // Read as the receipt reads it: a flag as a flag, a size as a whole number.
        if (e.value.isBool()) {
            if (settings.flag(e.key, fallback.asBool()) != e.value.asBool()) return false;
        } else if (settings.integer(e.key, fallback.asInt()) != e.value.asInt()) {
            return false;
        }
    }
    return true;
}

}  // namespace print
