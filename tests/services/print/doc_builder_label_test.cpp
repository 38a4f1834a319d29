// The weighing and shelf labels, read back block by block: what each label setting shows, the
// scale barcode that the till rings up, and the expiry date across daylight-saving changes.
#include "core/constants.h"
#include "core/scale_barcode.h"
#include "data/product.h"
#include "doc_test_support.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QTime>
#include <QTimeZone>

namespace {

using doctest::expectLines;
using doctest::lines;
using print::WeighLabel;

// Roumy cheese at 240.00 a kilogram, PLU 42, ten days on the shelf.
data::Product cheese() {
    // The price is in hundredths, so 24000 prints as 240.00 a kilogram; weighted and the kilogram
    // unit make this a weighing-label product.
    return {.id = "p1",
            .name = "جبنة رومي",
            .plu = "42",
            .unit = "kg",
            .weighted = true,
            .price = 24000,
            .shelfLifeDays = 10};
}

// DocTest supplies docs(), set(), the fixed _clock and the receipt language that these tests rely
// on.
class LabelTest : public doctest::DocTest {
  protected:
    // The unit's label as the label prints it: in the document's language.
    static QString kg(bool english = false) { return english ? QStringLiteral("kg") : QStringLiteral("كجم"); }
};

TEST_F(LabelTest, WeighLabelWholeInBothLanguages) {
    // 1250 grams prints as 1.250 kg and costs 240.00 × 1.25 = 300.00; the fixed clock gives
    // packing on 07/03/2026, and ten days of shelf life give 17/03/2026.
    const WeighLabel ar = docs().weighLabel(cheese(), 1250);
    expectLines(lines(ar.doc),
                {"text(سوبر ماركت توفرا, 15, bold, lines 1)", "text(جبنة رومي, 21, bold, lines 2)",
                 "row(الوزن / 1.250 " + kg() + ", 17, bold)", "row(سعر " + kg() + " / 240.00, 16)",
                 "text(300.00 ج.م, 30, bold)", "row(تعبئة / 07/03/2026, 14)",
                 "row(انتهاء / 17/03/2026, 14, bold)", "barcode(2000042012502, ean13, 44)"});
    // printed means the scale barcode was added to the label.
    EXPECT_EQ(ar.barcode, WeighLabel::Barcode::printed);

    // In English the shop name, captions and currency change, but the product name stays as it is
    // stored.
    i18n::setReceiptLang("en");
    expectLines(lines(docs().weighLabel(cheese(), 1250).doc),
                {"text(Tovra Supermarket, 15, bold, lines 1)", "text(جبنة رومي, 21, bold, lines 2)",
                 "row(Weight / 1.250 " + kg(true) + ", 17, bold)", "row(Price " + kg(true) + " / 240.00, 16)",
                 "text(300.00 EGP, 30, bold)", "row(Packed / 07/03/2026, 14)",
                 "row(Expires / 17/03/2026, 14, bold)", "barcode(2000042012502, ean13, 44)"});
}

// Each case switches the weight, price and date lines on or off and checks which lines remain
// between the product name and the end of the label.
TEST_F(LabelTest, SettingsChooseTheLines) {
    struct Case {
        const char* name;
        bool weight, price, dates;
        qint64 shelfLife;
        QStringList expected;
    };
    // 500 grams prints as 0.500 kg, and 240.00 × 0.5 = 120.00.
    const QString weightRow = "row(الوزن / 0.500 " + kg() + ", 17, bold)";
    const QString unitPrice = "row(سعر " + kg() + " / 240.00, 16)";
    const QString amount = "text(120.00 ج.م, 30, bold)";
    const QString packed = "row(تعبئة / 07/03/2026, 14)";
    const QString expires = "row(انتهاء / 17/03/2026, 14, bold)";
    // The unit price shows when either weight or price is on, but the amount only with price; a
    // shelf life of 0 drops only the expiry line, and dates off drops both dates.
    const std::vector<Case> cases = {
        {"all", true, true, true, 10, {weightRow, unitPrice, amount, packed, expires}},
        {"no weight, no price", false, false, true, 10, {packed, expires}},
        {"price only", false, true, true, 10, {unitPrice, amount, packed, expires}},
        {"weight only", true, false, true, 10, {weightRow, unitPrice, packed, expires}},
        {"no shelf life", true, true, true, 0, {weightRow, unitPrice, amount, packed}},
        {"no dates", true, true, false, 10, {weightRow, unitPrice, amount}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set({{"labelShowWeight", c.weight},
             {"labelShowPrice", c.price},
             {"labelShowDates", c.dates},
             {"labelShowBarcode", false}});
        data::Product p = cheese();
        // The product is copied so that each case changes only its own shelf life.
        p.shelfLifeDays = c.shelfLife;
        const WeighLabel label = docs().weighLabel(p, 500);
        // mid(2) skips the shop name and the product name, which every label prints.
        expectLines(lines(label.doc).mid(2), c.expected);
        // With labelShowBarcode false the outcome is off, not printed.
        EXPECT_EQ(label.barcode, WeighLabel::Barcode::off);
    }
}

// The scale barcode carries exactly what the label prints, or is left out and the caller told.
TEST_F(LabelTest, ScaleBarcodeByWeightOrByPrice) {
    // byPrice is the per-call choice and overrides settingByPrice, the stored default, whenever it
    // is set.
    struct Case {
        const char* name;
        const char* plu;
        qint64 price;
        qint64 weight;
        std::optional<bool> byPrice;
        bool settingByPrice;
        const char* weightPrefix;
        WeighLabel::Barcode outcome;
        std::optional<core::ScaleBarcode> reads;
    };
    // Five digits hold at most 99999, so 999.99 and 99.999 kg are the largest values that fit; one
    // more, or a negative weight, gives doesNotFit, an empty PLU gives off, and a one-digit prefix
    // gives badSettings.
    const Case cases[] = {
        {"by weight", "42", 24000, 1250, std::nullopt, false, "20", WeighLabel::Barcode::printed,
         core::ScaleBarcode{"00042", 1250, false}},
        {"setting by price", "42", 24000, 1250, std::nullopt, true, "20", WeighLabel::Barcode::printed,
         core::ScaleBarcode{"00042", 30000, true}},
        {"false overrides the setting", "42", 24000, 1250, false, true, "20", WeighLabel::Barcode::printed,
         core::ScaleBarcode{"00042", 1250, false}},
        {"true overrides the setting", "42", 24000, 1250, true, false, "20", WeighLabel::Barcode::printed,
         core::ScaleBarcode{"00042", 30000, true}},
        {"largest amount", "42", 99999, 1000, true, false, "20", WeighLabel::Barcode::printed,
         core::ScaleBarcode{"00042", 99999, true}},
        {"largest weight", "42", 100, 99999, false, false, "20", WeighLabel::Barcode::printed,
         core::ScaleBarcode{"00042", 99999, false}},
        {"amount above 999.99", "42", 100000, 1000, true, false, "20", WeighLabel::Barcode::doesNotFit,
         std::nullopt},
        {"weight above 99.999", "42", 100, 100000, false, false, "20", WeighLabel::Barcode::doesNotFit,
         std::nullopt},
        {"negative weight", "42", 100, -5, false, false, "20", WeighLabel::Barcode::doesNotFit, std::nullopt},
        {"no PLU", "", 24000, 1250, std::nullopt, false, "20", WeighLabel::Barcode::off, std::nullopt},
        {"one-digit prefix", "42", 24000, 1250, false, false, "2", WeighLabel::Barcode::badSettings,
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set({{"labelBarcodeByPrice", c.settingByPrice}, {"scaleWeightPrefix", c.weightPrefix}});
        data::Product p = cheese();
        p.plu = c.plu;
        p.price = c.price;
        const WeighLabel label = docs().weighLabel(p, c.weight, c.byPrice);
        EXPECT_EQ(label.barcode, c.outcome);
        const print::BarcodeBlock* bar = nullptr;
        // This keeps the last barcode block in the document, or nullptr when there is none.
        for (const print::BlockPtr& b : label.doc)
            if (const auto* found = print::blockAs<print::BarcodeBlock>(b)) bar = found;
        // A barcode must be present exactly when a reading is expected, so a refused barcode must
        // also be left off the label.
        ASSERT_EQ(bar != nullptr, c.reads.has_value());
        if (!bar) continue;
        EXPECT_EQ(bar->type, "ean13");
        // The digits are parsed back with the prefixes 21 and 20 rather than compared as text, so
        // the test checks that the till recovers the PLU, the value and whether it is a price.
        EXPECT_EQ(core::parseScaleBarcode(bar->data, u"21", u"20"), c.reads);
    }
}

// The expiry date is the packing day plus whole calendar days, also when the clocks change in
// between.
TEST_F(LabelTest, ExpiryAddsCalendarDaysAcrossDaylightSaving) {
    struct Case {
        QDate packed;
        QTime at;
        qint64 days;
        const char* expires;
    };
    // Each expected date is the packing date plus the given number of calendar days, whatever the
    // clock time of packing on a night the clocks change.
    const Case cases[] = {
        {QDate(2026, 4, 23), QTime(23, 30), 1, "24/04/2026"},  // clocks go forward that night
        {QDate(2026, 10, 29), QTime(0, 30), 1, "30/10/2026"},  // clocks go back that night
        {QDate(2026, 10, 20), QTime(12, 0), 30, "19/11/2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expires);
        // The packing moment is given as Cairo wall-clock time and turned into epoch milliseconds
        // for the fixed clock.
        _clock.set(QDateTime(c.packed, c.at, QTimeZone("Africa/Cairo")).toMSecsSinceEpoch());
        data::Product p = cheese();
        p.shelfLifeDays = c.days;
        const QStringList doc = lines(docs().weighLabel(p, 1000).doc);
        // On a failure the whole document is printed to show which expiry line came out instead.
        EXPECT_TRUE(doc.contains(QString::fromUtf8("row(انتهاء / ") + c.expires + ", 14, bold)"))
            << doc.join('\n').toStdString();
    }
}

// Only a code of exactly 13 characters gets a barcode; 12, 14 and empty codes leave the label with
// just the name and the price.
TEST_F(LabelTest, ShelfLabelBarcodeOnlyForThirteenCharacters) {
    for (const char* code : {"622100012345", "6221000123450", "62210001234500", ""}) {
        SCOPED_TRACE(code);
        // A price of 3275 hundredths prints as 32.75.
        const data::Product p{.id = "p2", .name = "شاي العروسة ٢٥٠ جم", .barcode = code, .price = 3275};
        QStringList expected = {"text(شاي العروسة ٢٥٠ جم, 22, bold, lines 2)", "text(32.75 ج.م, 36, bold)"};
        if (qstrlen(code) == 13) expected.append(QString("barcode(") + code + ", ean13, 44)");
        expectLines(lines(docs().shelfLabel(p)), expected);
    }
    // In English only the currency changes; the name and the barcode print as given.
    i18n::setReceiptLang("en");
    const data::Product p{.id = "p2", .name = "Tea", .barcode = "6221000123450", .price = 3275};
    expectLines(lines(docs().shelfLabel(p)), {"text(Tea, 22, bold, lines 2)", "text(32.75 EGP, 36, bold)",
                                              "barcode(6221000123450, ean13, 44)"});
}

}  // namespace
