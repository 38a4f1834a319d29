/*
 * Checks the five receipt presets, each a name, a description and a map of the same fifteen
 * settings. Here the presets are written as rows of kDesigns and turned into maps by mapOf for
 * comparison. applyReceiptPreset writes one preset's map into AppSettings. isCurrentReceiptPreset
 * compares the stored values against a preset, reading unset or wrongly typed keys as the base
 * preset. The tests check the table against the designs, that applying writes once and leaves
 * other settings alone, and how stored values of the wrong type or form are read.
 */
#include "services/print/receipt_presets.h"

#include "receipt_test_support.h"

#include <gtest/gtest.h>

namespace {

using mireld::Value;
using mireld::ValueMap;
using print::kReceiptPresets;

// The presets' maps must list their keys in exactly this order, and mapOf pairs values with keys
// by position.
const QStringList kBaseKeys = {"rcNameSize", "rcItemSize", "rcTitleInv",   "rcNetInv",        "rcCashier",
                               "rcCustomer", "rcPayments", "rcBrandLine",  "rcBarcode",       "rcBarcodeH",
                               "rcQrSize",   "printQr",    "printTafqeet", "printItemsCount", "printLogo"};

// One preset as a row of the design table: sizes, then the sections left on.
struct Design {
    const char* name;
    int nameSize, itemSize, barcodeH, qrSize;
    bool titleInv, netInv, cashier, customer, payments, brandLine, barcode, qr, tafqeet, itemsCount, logo;
};

ValueMap mapOf(const Design& d) {
    // The values follow kBaseKeys order, not Design's field order: barcodeH goes right after the
    // barcode flag, and qrSize after it, before the remaining flags. Ints stay ints and bools stay
    // bools in each Value.
    const Value values[] = {d.nameSize, d.itemSize, d.titleInv,  d.netInv,     d.cashier,
                            d.customer, d.payments, d.brandLine, d.barcode,    d.barcodeH,
                            d.qrSize,   d.qr,       d.tafqeet,   d.itemsCount, d.logo};
    ValueMap m;
    for (qsizetype i = 0; i < kBaseKeys.size(); ++i) m.insert(kBaseKeys[i], values[i]);
    return m;
}

const Design kDesigns[] = {
    {"الكلاسيك", 30, 20, 54, 130, true, true, true, true, true, true, true, true, true, true, true},
    {"الكبير الواضح", 40, 25, 64, 150, true, true, true, true, true, true, true, true, true, true, true},
    {"الأنيق", 34, 20, 54, 130, false, false, true, true, true, false, true, true, true, true, true},
    {"المختصر", 26, 18, 40, 130, true, true, false, false, true, false, true, false, false, false, true},
    {"الموفّر", 24, 17, 54, 130, false, false, false, false, false, false, false, false, false, false, false},
};

TEST(ReceiptPresets, FiveDesignsOverTheBaseInItsKeyOrder) {
    ASSERT_EQ(kReceiptPresets().size(), 5);
    for (qsizetype i = 0; i < 5; ++i) {
        SCOPED_TRACE(kDesigns[i].name);
        const print::ReceiptPreset& p = kReceiptPresets()[i];
        EXPECT_EQ(p.name, QString::fromUtf8(kDesigns[i].name));
        EXPECT_FALSE(p.description.isEmpty());
        EXPECT_EQ(p.settings.keys(), kBaseKeys);
        EXPECT_EQ(Value(p.settings), Value(mapOf(kDesigns[i])));  // an int is never stored as a real
    }
    // The base is the classic design's map.
    EXPECT_EQ(Value(print::receiptPresetBase()), Value(kReceiptPresets()[0].settings));
}

TEST(ReceiptPresets, ApplyWritesOnceAndOnlyThatPresetIsCurrent) {
    receipttest::SettingsFixture fx;
    services::AppSettings& settings = fx.settings();
    settings.set("storeName", "بقالة النور");
    settings.set("rcTitle", "فاتورة");

    // Lists every preset index that counts as current, so a check can see that exactly one does.
    auto current = [&](const services::AppSettings& s) {
        QList<int> out;
        for (qsizetype i = 0; i < kReceiptPresets().size(); ++i)
            if (print::isCurrentReceiptPreset(s, kReceiptPresets()[i])) out.append(int(i));
        return out;
    };
    // Nothing stored: the base design, which is the classic one.
    EXPECT_EQ(current(settings), QList<int>{0});

    int notified = 0;
    // Counts change notifications to check that each apply emits changed exactly once.
    QObject::connect(&settings, &services::AppSettings::changed, [&] { ++notified; });
    // Each preset differs from the one applied before it, so every apply changes stored values.
    for (int i : {4, 1, 3, 2, 0}) {
        SCOPED_TRACE(i);
        notified = 0;
        print::applyReceiptPreset(settings, kReceiptPresets()[i]);
        EXPECT_EQ(notified, 1);
        EXPECT_EQ(current(settings), QList<int>{i});
        // The match is checked again on settings reloaded from the fixture's store, so it holds
        // for what was written.
        EXPECT_EQ(current(*fx.reload()), QList<int>{i});  // as stored
    }
    // What no preset holds is left alone.
    EXPECT_EQ(settings.storeName(), "بقالة النور");
    EXPECT_EQ(settings.str(u"rcTitle"), "فاتورة");

    // One setting changed by hand: no preset is current any more.
    settings.set("rcQrSize", 140);
    EXPECT_TRUE(current(settings).isEmpty());
}

TEST(ReceiptPresets, StoredValuesAreReadAsTheReceiptReadsThem) {
    receipttest::SettingsFixture fx;
    services::AppSettings& settings = fx.settings();
    // A size stored as a real is rounded; a value of the wrong type counts as unset (the base).
    ValueMap stored;
    // 39.6 rounds to 40 and 64.4 to 64, the large design's sizes. The string stored for rcTitleInv
    // counts as unset, so it reads as the base's true, which that design also has.
    stored.insert("rcNameSize", 39.6);
    stored.insert("rcItemSize", 25);
    stored.insert("rcBarcodeH", 64.4);
    stored.insert("rcQrSize", 150);
    stored.insert("rcTitleInv", "no");
    settings.setMany(stored);
    EXPECT_TRUE(print::isCurrentReceiptPreset(settings, kReceiptPresets()[1]));
    // The classic design differs in every size stored here, so it is not current.
    EXPECT_FALSE(print::isCurrentReceiptPreset(settings, kReceiptPresets()[0]));
}

}  // namespace
