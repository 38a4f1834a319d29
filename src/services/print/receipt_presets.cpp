/*
 * Defines the built-in receipt designs as complete maps of the receipt settings. A base map holds
 * each design setting at its default, and each preset overwrites some of its keys.
 * applyReceiptPreset writes a whole map to the settings, and isCurrentReceiptPreset compares every
 * key the way the receipt reads it. The preset names and descriptions stay as untranslated source
 * texts.
 */
#include "services/print/receipt_presets.h"

#include "services/settings/app_settings.h"

namespace print {

namespace {

using mireld::Value;
using mireld::ValueMap;
namespace setting = services::setting;

// One setting of a design and its value: a size or a section's flag.
struct DesignValue {
    // Each constructor takes its key from the typed setting, so a design value cannot name a key
    // that is not a setting. The qint64 or bool it stores lets isCurrentReceiptPreset tell sizes
    // from flags through isBool.
    DesignValue(const services::IntSetting& setting, qint64 v) : key(setting.keyText()), value(v) {}
    DesignValue(const services::FlagSetting& setting, bool v) : key(setting.keyText()), value(v) {}
    QString key;
    Value value;
};

// Starts from the base, so every preset map holds all 15 design keys in the same order, and the
// changes only overwrite values.
ValueMap withChanges(std::initializer_list<DesignValue> changes) {
    ValueMap m = receiptPresetBase();
    for (const DesignValue& change : changes) m.insert(change.key, change.value);  // keeps its place
    return m;
}

// The first preset is the base itself, so it counts as current whenever every design setting reads
// as its default.
QList<ReceiptPreset> buildPresets() {
    // Source texts: a screen translates them when it shows them, in the language of that moment.
    return {
        {QStringLiteral("الكلاسيك"), QStringLiteral("كل التفاصيل — الشكل الأصلي"), withChanges({})},
        {QStringLiteral("الكبير الواضح"), QStringLiteral("خط كبير يتقري بسهولة"),
         withChanges({{setting::kRcNameSize, 40},
                      {setting::kRcItemSize, 25},
                      {setting::kRcBarcodeH, 64},
                      {setting::kRcQrSize, 150}})},
        {QStringLiteral("الأنيق"), QStringLiteral("من غير خلفيات سودا"),
         withChanges({{setting::kRcNameSize, 34},
                      {setting::kRcTitleInv, false},
                      {setting::kRcNetInv, false},
                      {setting::kRcBrandLine, false}})},
        {QStringLiteral("المختصر"), QStringLiteral("الأساسي بس في ورق أقل"),
         withChanges({{setting::kRcNameSize, 26},
                      {setting::kRcItemSize, 18},
                      {setting::kRcBarcodeH, 40},
                      {setting::kRcCashier, false},
                      {setting::kRcCustomer, false},
                      {setting::kRcBrandLine, false},
                      {setting::kPrintQr, false},
                      {setting::kPrintTafqeet, false},
                      {setting::kPrintItemsCount, false}})},
        {QStringLiteral("الموفّر"), QStringLiteral("أقل حبر وورق، من غير لوجو"),
         withChanges({{setting::kRcNameSize, 24},
                      {setting::kRcItemSize, 17},
                      {setting::kRcTitleInv, false},
                      {setting::kRcNetInv, false},
                      {setting::kRcCashier, false},
                      {setting::kRcCustomer, false},
                      {setting::kRcPayments, false},
                      {setting::kRcBrandLine, false},
                      {setting::kRcBarcode, false},
                      {setting::kPrintQr, false},
                      {setting::kPrintTafqeet, false},
                      {setting::kPrintItemsCount, false},
                      {setting::kPrintLogo, false}})},
    };
}

}  // namespace

const ValueMap& receiptPresetBase() {
    // Built on first use from each setting's fallback, which the readers also use as the default
    // for a setting never stored.
    static const ValueMap base = [] {
        // Every setting at its default, in the order a design lists them.
        const DesignValue defaults[] = {
            {setting::kRcNameSize, setting::kRcNameSize.fallback},
            {setting::kRcItemSize, setting::kRcItemSize.fallback},
            {setting::kRcTitleInv, setting::kRcTitleInv.fallback},
            {setting::kRcNetInv, setting::kRcNetInv.fallback},
            {setting::kRcCashier, setting::kRcCashier.fallback},
            {setting::kRcCustomer, setting::kRcCustomer.fallback},
            {setting::kRcPayments, setting::kRcPayments.fallback},
            {setting::kRcBrandLine, setting::kRcBrandLine.fallback},
            {setting::kRcBarcode, setting::kRcBarcode.fallback},
            {setting::kRcBarcodeH, setting::kRcBarcodeH.fallback},
            {setting::kRcQrSize, setting::kRcQrSize.fallback},
            {setting::kPrintQr, setting::kPrintQr.fallback},
            {setting::kPrintTafqeet, setting::kPrintTafqeet.fallback},
            {setting::kPrintItemsCount, setting::kPrintItemsCount.fallback},
            {setting::kPrintLogo, setting::kPrintLogo.fallback},
        };
        ValueMap m;
        for (const DesignValue& d : defaults) m.insert(d.key, d.value);
        return m;
    }();
    return base;
}

const QList<ReceiptPreset>& kReceiptPresets() {
    static const QList<ReceiptPreset> presets = buildPresets();
    return presets;
}

// The preset's map holds every design key, so applying it also puts back the defaults of the
// settings that the preset does not change.
void applyReceiptPreset(services::AppSettings& settings, const ReceiptPreset& preset) {
    settings.setMany(preset.settings);
}

// A setting never stored reads as its base default, so it matches a preset that leaves that key at
// its default. Any single difference means the preset is not current.
bool isCurrentReceiptPreset(const services::AppSettings& settings, const ReceiptPreset& preset) {
    const ValueMap& base = receiptPresetBase();
    for (const ValueMap::Entry& e : preset.settings) {
        // Every preset key comes from the base map, so this lookup always finds a value.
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
