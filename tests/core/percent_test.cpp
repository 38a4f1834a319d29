/*
 * Checks core::parsePercent, which reads a typed rate into whole basis points or gives nothing,
 * and core::percentText, which writes basis points back as the text a field shows. The second test
 * also feeds each shown text back through the reader.
 */
#include "core/percent.h"

#include <gtest/gtest.h>

namespace {

// Rates round to the nearest basis point, with halves going up: 1.005 is 100.5 bps and gives 101,
// while 0.004 is 0.4 bps and gives 0. The largest accepted text, 92233720368547758.07, is exactly
// the qint64 maximum, and .075 would round one past it, so that text reads as nothing.
TEST(PercentTest, ReadsTypedRatesAsBasisPoints) {
    struct Case {
        const char16_t* text;
        std::optional<qint64> bps;
    } const cases[] = {
        {u"14", 1400},
        {u"14,5", 1450},
        {u"14.5", 1450},
        {u"2.3", 230},    // not 229, as a binary float would give
        {u"1.005", 101},  // halves away from zero
        {u"1.0049", 100},
        {u"1.0050001", 101},
        {u"0.004", 0},
        {u"0.005", 1},
        {u".5", 50},
        {u"15.", 1500},
        {u"  15  ", 1500},
        {u"\u0661\u0664\u066B\u0665", 1450},  // Arabic-Indic digits and decimal separator
        {u"\u06F1\u06F5", 1500},              // Extended Arabic-Indic
        {u"\u0661\u0664,\u0665", 1450},
        {u"0", 0},
        {u"92233720368547758.07", std::numeric_limits<qint64>::max()},
        {u"92233720368547758.074", std::numeric_limits<qint64>::max()},
        // Nothing for anything else.
        {u"92233720368547758.075", std::nullopt},  // rounds past the largest value
        {u"92233720368547758.08", std::nullopt},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u".", std::nullopt},
        {u"abc", std::nullopt},
        {u"14%", std::nullopt},
        {u"-5", std::nullopt},
        {u"+5", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"1,2.3", std::nullopt},
        {u"1 000", std::nullopt},
        {u"1e3", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(core::parsePercent(text), c.bps) << text.toStdString();
    }
}

// Tenths always show and hundredths only when they are not zero: 1234 is 12.34, 1400 is 14.0, and
// 5 is 0.05.
TEST(PercentTest, ShowsARateAsAFieldHoldsIt) {
    struct Case {
        qint64 bps;
        const char* text;
    } const cases[] = {
        {1400, "14.0"}, {1450, "14.5"}, {1234, "12.34"}, {5, "0.05"},
        {0, "0.0"},     {1500, "15.0"}, {-150, "-1.5"},  {10000, "100.0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core::percentText(c.bps), QLatin1String(c.text)) << c.bps;
        // What is shown reads back as the same rate.
        if (c.bps >= 0) {
            EXPECT_EQ(core::parsePercent(core::percentText(c.bps)), c.bps);
        }
    }
}

}  // namespace
