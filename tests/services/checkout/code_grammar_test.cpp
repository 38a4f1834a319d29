// The checkout's code grammar: a quantity before a multiplication sign in either digit set, and
// its refusals; the quantity a scan adds (cartons, scale labels, weighed products) and the limits
// of one line.
#include "services/checkout/code_grammar.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(SplitCode, PrefixesAndRefusals) {
    const QString notAboveZero = u"الكمية لازم تكون أكبر من صفر"_qs;
    const QString pastMost = u"الكمية أكبر من المسموح (1000000)"_qs;
    struct Case {
        QString text;
        QString code;
        qint64 qty;
        bool bad;
        QString refusal{};
    } cases[] = {
        {"6221234567890", "6221234567890", 1000, false},
        {"  3*6221234567890 ", "6221234567890", 3000, false},
        {"2.5 x 622", "622", 2500, false},
        {"2,5X622", "622", 2500, false},
        {u"٣×622"_qs, "622", 3000, false},
        {u"١٫٢٥*622"_qs, "622", 1250, false},
        {"0*622", "622", 1000, true, notAboveZero},
        {"0.0001*622", "622", 1000, true, notAboveZero},  // three decimals at most: reads as zero
        {"-2*622", "622", 1000, true, notAboveZero},
        {"99999999999999999999*622", "622", 1000, true, pastMost},  // beyond 64 bits
        {"2000000*622", "622", 1000, true, pastMost},           // beyond any line
        {"شاي*", u"شاي*"_qs, 1000, false},                // no code after the sign: a plain text
    };
    for (const Case& c : cases) {
        const services::CodeParts e = services::splitCode(c.text);
        EXPECT_EQ(e.code, c.code) << c.text.toStdString();
        EXPECT_EQ(e.badQty, c.bad) << c.text.toStdString();
        EXPECT_EQ(e.qtyRefusal, c.refusal) << c.text.toStdString();
        if (!c.bad) {
            EXPECT_EQ(e.qty, c.qty) << c.text.toStdString();
        }
    }
}

TEST(ScanQty, CartonsLabelsAndOverflow) {
    data::Product piece;
    piece.price = 100;
    data::Product kilo = piece;
    kilo.weighted = true;
    EXPECT_EQ(*services::qtyForScan({piece, 12000, false}, 3000).qty, 36000);
    EXPECT_EQ(*services::qtyForScan({piece, 1000, false}, 2500).qty, 2500);
    EXPECT_EQ(*services::qtyForScan({kilo, 250, true}, 2000).qty, 250);  // the label's weight, not twice it
    EXPECT_FALSE(services::qtyForScan({kilo, 1000, false}, 3000).qty.has_value());  // asks the weight
    EXPECT_TRUE(services::qtyForScan({piece, 12000, false}, 900'000'000).tooLarge);
    EXPECT_EQ(services::qtyForScan({piece, 12000, false}, 900'000'000).refusal, u"الكمية أكبر من المسموح (1000000)"_qs);
    EXPECT_TRUE(services::qtyForScan({kilo, 1'000'000'001, true}, 1000).tooLarge);
    EXPECT_FALSE(services::checkLine(2500, 0, 1000));
    EXPECT_EQ(services::checkLine(100, core::kMaxLineQty, 1)->kind, services::LineRefusal::PastMost);
    EXPECT_EQ(services::checkLine(std::numeric_limits<qint64>::max() / 1000, 0, core::kMaxLineQty)->kind,
              services::LineRefusal::AmountPastBits);
}

}  // namespace
