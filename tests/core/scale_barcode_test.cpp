/*
 * Checks the EAN-13 helpers and the scale-label reader and writer in core. In these cases a label
 * is a two-digit prefix, a five-digit PLU, a five-digit value and a check digit, so 2000042012502
 * is prefix 20, PLU 00042, value 1250 and check digit 2. The price prefix marks a label whose
 * value is a price, and the weight prefix marks one whose value is a weight. Building a label and
 * then parsing it with the same prefixes gives back the same PLU, value and kind.
 */
#include "core/scale_barcode.h"

#include <gtest/gtest.h>

namespace {

using namespace core;

// isValidEan13 takes only thirteen ASCII digits with no blanks, and the last digit must match the
// check digit of the first twelve.
TEST(ScaleBarcodeTest, ChecksEan13) {
    struct Case {
        const char16_t* text;
        bool valid;
    } const cases[] = {
        {u"2000042012502", true},
        {u"4006381333931", true},
        {u"2000042012503", false},       // wrong check digit
        {u"200004201250", false},        // 12 digits
        {u"20000420125020", false},      // 14 digits
        {u"20000420125A2", false},       // a letter
        {u" 2000042012502", false},      // not trimmed
        {u"\u0662000042012502", false},  // an Arabic-Indic digit
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isValidEan13(QStringView(c.text)), c.valid) << QString::fromUtf16(c.text).toStdString();

    // With the EAN-13 weights 1 and 3 taken from the left, 400638133393 sums to 20 + 3 × 23 = 89,
    // and 10 − 9 gives check digit 1. Fewer than twelve digits, or a non-digit, give nothing.
    EXPECT_EQ(ean13CheckDigit(u"400638133393"), 1);
    EXPECT_EQ(ean13CheckDigit(u"000000000000"), 0);
    EXPECT_EQ(ean13CheckDigit(u"40063813339"), std::nullopt);
    EXPECT_EQ(ean13CheckDigit(u"4006381333x3"), std::nullopt);
}

// When both prefix settings are the same, the label reads as priced. Prefixes typed in
// Arabic-Indic digits still match, and a prefix that is not exactly two digits matches no label.
TEST(ScaleBarcodeTest, ReadsScaleLabels) {
    struct Case {
        const char16_t* code;
        const char16_t* pricePrefix;
        const char16_t* weightPrefix;
        std::optional<ScaleBarcode> expected;
    } const cases[] = {
        {u"2000042012502", u"21", u"20", ScaleBarcode{QStringLiteral("00042"), 1250, false}},
        {u"2000042012503", u"21", u"20", std::nullopt},  // wrong check digit
        {u"2100042012509", u"21", u"20", ScaleBarcode{QStringLiteral("00042"), 1250, true}},
        {u"2000042012502", u"20", u"20",
         ScaleBarcode{QStringLiteral("00042"), 1250, true}},  // same prefix twice
        {u"4006381333931", u"21", u"20", std::nullopt},       // another prefix
        {u"2099999999998", u"21", u"20", ScaleBarcode{QStringLiteral("99999"), 99999, false}},
        {u"2023456000002", u"21", u"20", ScaleBarcode{QStringLiteral("23456"), 0, false}},
        // Prefix settings typed with Arabic-Indic digits mean the same prefix.
        {u"2000042012502", u"\u0662\u0661", u"\u0662\u0660",
         ScaleBarcode{QStringLiteral("00042"), 1250, false}},
        // Prefix settings that are not two digits match nothing and never throw.
        {u"2000042012502", u"2", u"", std::nullopt},
        {u"2000042012502", u"21", u"200", std::nullopt},
        {u"2000042012502", u"ab", u"x", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(
            parseScaleBarcode(QStringView(c.code), QStringView(c.pricePrefix), QStringView(c.weightPrefix)),
            c.expected)
            << QString::fromUtf16(c.code).toStdString() << " "
            << QString::fromUtf16(c.weightPrefix).toStdString();
    }
}

// The PLU keeps its rightmost five digits, left-padded with noughts, and the value is clamped to
// 0..99999, so 120000 is written as 99999. A prefix that is not two digits yields no barcode only
// when it is the one the label uses.
TEST(ScaleBarcodeTest, BuildsScaleLabels) {
    struct Case {
        bool byPrice;
        const char16_t* plu;
        const char16_t* pricePrefix;
        qint64 value;
        const char16_t* weightPrefix;
        const char16_t* code;  // empty: no barcode
    } const cases[] = {
        {false, u"7", u"21", 350, u"20", u"2000007003507"},
        {false, u"42", u"21", 1250, u"20", u"2000042012502"},
        {true, u"42", u"21", 1250, u"20", u"2100042012509"},
        {false, u"42", u"21", 120000, u"20", u"2000042999995"},  // value clamped to 99999
        {false, u"42", u"21", -5, u"20", u"2000042000004"},      // negative value clamped to 0
        {false, u"123456", u"21", 0, u"20", u"2023456000002"},   // rightmost five of a long PLU
        {false, u"\u0664\u0662", u"21", 1250, u"\u0662\u0660", u"2000042012502"},
        {false, u"", u"21", 1250, u"20", u"2000000012506"},
        // The prefix in use must be two digits; the other one does not matter.
        {true, u"42", u"2", 1250, u"20", u""},
        {false, u"42", u"2", 1250, u"20", u"2000042012502"},
        {false, u"42", u"21", 1250, u"", u""},
        {false, u"42", u"21", 1250, u"200", u""},
        {false, u"42", u"21", 1250, u"2x", u""},
        {false, u"4a", u"21", 1250, u"20", u""},  // a PLU with a letter
    };
    for (const Case& c : cases) {
        const QString code = buildScaleBarcode(c.byPrice, QStringView(c.plu), QStringView(c.pricePrefix),
                                               c.value, QStringView(c.weightPrefix));
        EXPECT_EQ(code, QString::fromUtf16(c.code))
            << QString::fromUtf16(c.plu).toStdString() << " " << c.value;
        // An empty result means no barcode was built, so only a built code is checked for a valid
        // check digit.
        if (!code.isEmpty()) {
            EXPECT_TRUE(isValidEan13(code)) << code.toStdString();
        }
    }
}

// The short PLU 915 reads back as 00915, and the values 0 and 99999 cover both ends of the
// five-digit field.
TEST(ScaleBarcodeTest, LabelsReadBackAsPrinted) {
    for (bool byPrice : {false, true}) {
        for (qint64 value : {0, 1, 350, 99999}) {
            const QString code =
                buildScaleBarcode(byPrice, u"915", QStringLiteral("27"), value, QStringLiteral("28"));
            const std::optional<ScaleBarcode> read = parseScaleBarcode(code, u"27", u"28");
            ASSERT_TRUE(read.has_value()) << code.toStdString();
            EXPECT_EQ(*read, (ScaleBarcode{QStringLiteral("00915"), int(value), byPrice}));
        }
    }
}

}  // namespace
