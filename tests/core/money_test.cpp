#include "core/money.h"
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

namespace {

using namespace core;

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

TEST(MoneyTest, FormatsMoney) {
    struct Case {
        qint64 amount;
        bool showSign;
        const char* text;
    } const cases[] = {
        {123456, false, "1,234.56"},
        {-5, false, "-0.05"},
        {0, false, "0.00"},
        {0, true, "0.00"},
        {150, true, "+1.50"},
        {-150, true, "-1.50"},
        {-1, false, "-0.01"},
        {100, false, "1.00"},
        {100000000, false, "1,000,000.00"},
        {99999, false, "999.99"},
        {12345678, false, "123,456.78"},
        {kMax, false, "92,233,720,368,547,758.07"},
        {kMin, false, "-92,233,720,368,547,758.08"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmtMoney(c.amount, c.showSign), QLatin1String(c.text))
            << c.amount << " sign " << c.showSign;
}

TEST(MoneyTest, FormatsShortMoney) {
    struct Case {
        qint64 amount;
        const char* text;
    } const cases[] = {
        {150000, "1,500"}, {-15000, "-150"},       {150050, "1,500.50"}, {-150000, "-1,500"},
        {0, "0"},          {-150050, "-1,500.50"}, {100, "1"},           {123400, "1,234"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmtMoneyShort(c.amount), QLatin1String(c.text)) << c.amount;
}

TEST(MoneyTest, FormatsRates) {
    struct Case {
        qint64 rate;
        const char* text;
    } const cases[] = {
        {1500, "15%"},   {0, "0%"},        {250, "2.50%"},  {1, "0.01%"},    {-250, "-2.50%"},
        {10000, "100%"}, {1550, "15.50%"}, {-50, "-0.50%"}, {-1500, "-15%"},
    };
    for (const Case& c : cases) EXPECT_EQ(fmtBps(c.rate), QLatin1String(c.text)) << c.rate;
}

TEST(MoneyTest, FormatsQuantities) {
    struct Case {
        qint64 qty;
        bool weighted;
        const char* text;
    } const cases[] = {
        {1250, true, "1.250"},
        {3000, true, "3.000"},
        {3000, false, "3"},
        {1250, false, "1.25"},
        {100, false, "0.1"},
        {5, false, "0.005"},
        {0, false, "0"},
        {0, true, "0.000"},
        {-5000, false, "-5"},
        {1010, false, "1.01"},
        {-1250, true, "-1.250"},
        {1234567, false, "1234.567"},
        {kMin, false, "-9223372036854775.808"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fmtQty(c.qty, c.weighted), QLatin1String(c.text)) << c.qty << " weighted " << c.weighted;
}

struct ParseCase {
    const char16_t* text;
    std::optional<qint64> value;
};

TEST(MoneyTest, ParsesMoney) {
    const ParseCase cases[] = {
        {u"12.5", 1250},
        {u"1,234.56", 123456},
        {u"12.345", 1234},
        {u".5", 50},
        {u"1.", 100},
        {u"-3", -300},
        {u"\u066B\u0665", 50},  // Arabic decimal separator, Arabic-Indic five
        {u"-", std::nullopt},   // a sign alone is no figure
        {u"-.", std::nullopt},
        {u"1 2", std::nullopt},
        {u"+5", std::nullopt},
        {u"  \u0661\u0662\u066B\u0665\u0660 ", 1250},
        {u"1,000", 100000},
        {u"0.999", 99},
        {u"", std::nullopt},
        {u"   ", std::nullopt},
        {u".", std::nullopt},
        {u"--5", std::nullopt},
        {u"1.2.3", std::nullopt},
        {u"12a", std::nullopt},
        {u"\u06F7\u06F5", 7500},  // Extended Arabic-Indic digits
        {u"-0.05", -5},
        {u"\u0661\u066C\u0662\u0663\u0664", std::nullopt},  // the Arabic thousands separator is not a comma
        // Largest that fits, then one piaster beyond, then far beyond (also with a sign).
        {u"92233720368547758.07", kMax},
        {u"-92233720368547758.07", -kMax},
        {u"92233720368547758.08", std::nullopt},
        {u"92233720368547759", std::nullopt},
        {u"9223372036854775807", std::nullopt},
        {u"99999999999999999999999999", std::nullopt},
        {u"-99999999999999999999999999.5", std::nullopt},
        {u"00000000000000000000000000012.5", 1250},  // long only because of leading zeros
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(parseMoney(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(MoneyTest, ParsesQuantities) {
    const ParseCase cases[] = {
        {u"0.350", 350},
        {u"1,5", 1500},
        {u"2", 2000},
        {u"1.2345", 1234},
        {u"-1", std::nullopt},
        {u"1,250.5", std::nullopt},
        {u"1,000", 1000},
        {u"\u0661\u066B\u0662\u0665", 1250},
        {u" 3 ", 3000},
        {u"", std::nullopt},
        {u".", std::nullopt},
        {u",", std::nullopt},
        {u".5", 500},
        {u"+1", std::nullopt},
        {u"9223372036854775.807", kMax},
        {u"9223372036854775.808", std::nullopt},
        {u"9223372036854776", std::nullopt},
        {u"99999999999999999999999", std::nullopt},
    };
    for (const ParseCase& c : cases)
        EXPECT_EQ(parseQty(QStringView(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

// Whatever is shown can be typed back: the printed form reads as the same amount.
TEST(MoneyTest, ShownFormsReadBack) {
    QList<qint64> values = {0, 1, 5, 99, kMax, kMax - 1, kMin + 1};
    for (qint64 p = 10; p < kMax / 10; p *= 10) values << p - 1 << p << p + 1 << -p << -(p + 7);
    for (qint64 v : values) {
        EXPECT_EQ(parseMoney(fmtMoney(v)), v) << v;
        EXPECT_EQ(parseMoney(fmtMoney(v, true)), v > 0 ? std::nullopt : std::optional(v))
            << v;  // "+" is no input
        if (v >= 0) {
            EXPECT_EQ(parseQty(fmtQty(v)), v) << v;
            EXPECT_EQ(parseQty(fmtQty(v, true)), v) << v;
        }
    }
    EXPECT_EQ(parseMoney(fmtMoney(kMin)), std::nullopt);  // one beyond what a typed amount can hold
}

TEST(MoneyTest, WesternDigits) {
    EXPECT_EQ(toWesternDigits(u"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669"),
              u"0123456789");
    EXPECT_EQ(toWesternDigits(u"\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7\u06F8\u06F9"),
              u"0123456789");
    // Separators, letters and characters outside the BMP are kept as they are.
    const QString mixed = QString::fromUtf16(u"x\u0661\u066B\u066C,\U0001F600\u0662");
    EXPECT_EQ(toWesternDigits(mixed), QString::fromUtf16(u"x1\u066B\u066C,\U0001F6002"));
    EXPECT_EQ(toWesternDigits(u""), QString());
}

TEST(RoundingTest, RoundsHalfAwayFromZero) {
    struct Case {
        qint64 a, b, expected;
    } const cases[] = {
        {5, 10, 1},       {-5, 10, -1},    {14, 10, 1},     {-15, 10, -2},       {-25, 10, -3},
        {25, 10, 3},      {-24, 10, -2},   {24, 10, 2},     {0, 10, 0},          {4, 10, 0},
        {-4, 10, 0},      {7, 1, 7},       {1, 2, 1},       {-1, 2, -1},         {1, 3, 0},
        {2, 3, 1},        {-2, 3, -1},     {kMax, kMax, 1}, {kMax - 1, kMax, 1}, {kMax / 2, kMax, 0},
        {kMin, kMax, -1}, {kMin, 1, kMin},
    };
    for (const Case& c : cases) EXPECT_EQ(roundHalfUp(c.a, c.b), c.expected) << c.a << " / " << c.b;
}

TEST(RoundingTest, RejectsDivisorsBelowOne) {
    EXPECT_THROW(roundHalfUp(5, 0), std::invalid_argument);
    EXPECT_THROW(roundHalfUp(5, -10), std::invalid_argument);
}

TEST(RoundingTest, RoundsToStepsAndLines) {
    EXPECT_EQ(roundToStep(1250, 50), 1250);
    EXPECT_EQ(roundToStep(1274, 50), 1250);
    EXPECT_EQ(roundToStep(1275, 50), 1300);
    EXPECT_EQ(roundToStep(-1275, 50), -1300);
    EXPECT_EQ(roundToStep(1274, 1), 1274);
    EXPECT_EQ(roundToStep(1274, 0), 1274);
    EXPECT_EQ(roundToStep(1274, -50), 1274);

    EXPECT_EQ(lineGross(1250, 1000), 1250);  // one piece
    EXPECT_EQ(lineGross(4999, 350), 1750);   // 350 g at 49.99 a kilo: 1749.65 -> 1750
    EXPECT_EQ(lineGross(4999, 250), 1250);   // 1249.75 -> 1250
    EXPECT_EQ(lineGross(1001, 500), 501);    // 500.5 rounds up
    EXPECT_EQ(lineGross(1001, -500), -501);  // a returned half rounds away from zero too
    EXPECT_EQ(lineGross(0, 123456), 0);
}

// A quantity scanned into a quantity field (a 13-digit barcode) times a cost wraps around a
// signed 64-bit product; the one helper of money products says so instead.
TEST(RoundingTest, MoneyProductsThatDoNotFitAreNoticed) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    struct Case {
        qint64 perUnit, qty;
        std::optional<qint64> amount;
    } const cases[] = {
        {1500, 2000, 3000},
        {-1001, 500, -501},
        {1'000'000'000, 1'000'000'000, 1'000'000'000'000'000},  // the largest bounded line
        {1500, 6'221'234'567'890'000, std::nullopt},           // a barcode typed as pieces
        {kMax, 2, std::nullopt},
        {std::numeric_limits<qint64>::min(), -1, std::nullopt},
        {0, kMax, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perUnit << " x " << c.qty);
        EXPECT_EQ(lineAmount(c.perUnit, c.qty), c.amount);
        if (c.amount) {
            EXPECT_EQ(lineGross(c.perUnit, c.qty), *c.amount);
            EXPECT_TRUE(wideLineAmount(c.perUnit, c.qty) == Wide(*c.amount));
        } else {
            EXPECT_THROW(lineGross(c.perUnit, c.qty), std::overflow_error);
        }
    }
    // Worked out wide, the same products are exact, whatever their caller then holds them to.
    EXPECT_TRUE(wideLineAmount(1500, 6'221'234'567'890'000) == Wide(9'331'851'851'835'000));
    EXPECT_EQ(heldTo64(wideLineAmount(kMax, 2000)), kMax);
    EXPECT_EQ(heldTo64(wideLineAmount(std::numeric_limits<qint64>::min(), 2000)), -kMax);
    EXPECT_TRUE(wideLineAmount(1001, -500) == Wide(-501));
    EXPECT_EQ(addAmounts(kMax - 1, 1), kMax);
    EXPECT_EQ(addAmounts(kMax, 1), std::nullopt);
    EXPECT_EQ(addAmounts(std::numeric_limits<qint64>::min(), -1), std::nullopt);
}

// An average weighted by quantities is exact in 128 bits: a figure averaged with itself stays
// itself at any weight, and the weights a stored record may hold never wrap it.
TEST(RoundingTest, WeightedAveragesAreExactAtAnyWeight) {
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    const struct {
        qint64 a, weightA, b, weightB, average;
    } cases[] = {
        {2800, 9'000'000'000'000'000'000, 2800, 1000, 2800},
        {1'000'000'000, 10'000'000'000, 1'000'000'000, 1000, 1'000'000'000},
        {most, 1, most, 1000, most},
        {-most, most, -most, 1, -most},
        {1000, 1000, 2000, 1000, 1500},
        {1, 2000, 2, 1000, 1},   // 1.333
        {1, 1000, 2, 1000, 2},   // 1.5, half away from zero
        {-1, 1000, -2, 1000, -2},
        {700, 0, 1300, 5, 1300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " x " << c.weightA << ", " << c.b << " x " << c.weightB);
        EXPECT_EQ(core::weightedAverage(c.a, c.weightA, c.b, c.weightB), c.average);
    }
    EXPECT_THROW(core::weightedAverage(1, 0, 2, 0), std::invalid_argument);
    EXPECT_THROW(core::weightedAverage(1, -1, 2, 5), std::invalid_argument);
}

TEST(RoundingTest, AllocatesByLargestRemainder) {
    struct Case {
        qint64 total;
        QList<qint64> weights;
        QList<qint64> expected;
    } const cases[] = {
        {10, {1, 1, 1}, {4, 3, 3}},
        {100, {1, 2}, {33, 67}},
        {7, {0, 0}, {0, 0}},
        {2, {5, 5, 5}, {1, 1, 0}},
        {5, {}, {}},
        {0, {3, 4}, {0, 0}},
        {1000, {1000}, {1000}},
        {1, {1, 1, 1, 1}, {1, 0, 0, 0}},
        {5, {0, 3, 0, 2}, {0, 3, 0, 2}},
        {10, {1, 2, 3, 4}, {1, 2, 3, 4}},
        {299, {1250, 3333, 100}, {80, 213, 6}},
    };
    for (const Case& c : cases) {
        const QList<qint64> shares = allocate(c.total, c.weights);
        EXPECT_EQ(shares, c.expected) << "total " << c.total;
    }
}

TEST(RoundingTest, AllocationAlwaysAddsUp) {
    // Invoice discounts spread over many lines: the shares add up to the discount exactly.
    QList<qint64> weights;
    for (int i = 0; i < 40; ++i) weights.append(qint64(i * 37 % 11) * 125 + 1);
    for (qint64 total : {0, 1, 39, 40, 41, 999, 123457}) {
        const QList<qint64> shares = allocate(total, weights);
        ASSERT_EQ(shares.size(), weights.size());
        qint64 sum = 0;
        for (qsizetype i = 0; i < shares.size(); ++i) {
            EXPECT_GE(shares[i], 0);
            sum += shares[i];
        }
        EXPECT_EQ(sum, total);
    }
}

// Weights times a total that pass 64 bits are said so rather than wrapped into shares that add
// up to something else; amounts within the money limit always fit, and add up exactly.
TEST(RoundingTest, AllocationPastSixtyFourBitsIsRefused) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    EXPECT_THROW(allocate(9'000'000'000, {10'000'000'000}), std::overflow_error);
    EXPECT_THROW(allocate(2, {kMax, 1}), std::overflow_error);  // the weights' sum
    const QList<qint64> atLimit = allocate(900'000'000, {1'000'000'000, 1, 999'999'999});
    EXPECT_EQ(atLimit, (QList<qint64>{450'000'000, 0, 450'000'000}));
}

}  // namespace
