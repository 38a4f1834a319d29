/*
 * Checks core::integerToArabicWords, which spells an integer in Arabic words, and core::tafqeet,
 * which writes an amount of money in words between an opening and a closing phrase. The unit is
 * pounds and piastres, or riyals and halalas when riyal is true. Amounts are in minor units:
 * 123456 reads as 1234 of the major unit and 56 of the minor, and 1000 as ten. The tables pin dual
 * forms, plural and accusative agreement, and zero; the last test checks that the qint64 limits
 * still give framed text.
 */
#include "core/arabic_words.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using core::integerToArabicWords;
using core::tafqeet;

// n is the number and text its expected spelling; a negative n such as -3000 is expected to read
// as its magnitude, with no sign word.
struct WordsCase {
    qint64 n;
    const char16_t* text;
};

// amount counts minor units, a hundred to the major one; riyal picks riyals and halalas. A
// negative amount is expected with a sign word before the whole phrase.
struct TafqeetCase {
    qint64 amount;
    bool riyal;
    const char16_t* text;
};

const WordsCase kWords[] = {
    {1234, u"ألف ومائتان وأربعة وثلاثون"},
    {2000000, u"مليونان"},
    {15000, u"خمسة عشر ألف"},
    {1000000000LL, u"مليار"},
    {3000, u"ثلاثة آلاف"},
    {101, u"مائة وواحد"},
    {25, u"خمسة وعشرون"},
    {1000, u"ألف"},
    {2000, u"ألفان"},
    {11000, u"أحد عشر ألف"},
    {100000, u"مائة ألف"},
    {1000001, u"مليون وواحد"},
    {2500000, u"مليونان وخمسمائة ألف"},
    {10000000, u"عشرة ملايين"},
    {1000000000000LL, u"مليار"},
    {3000000000000LL, u"ثلاثة مليارات"},
    {999, u"تسعمائة وتسعة وتسعون"},
    {-3000, u"ثلاثة آلاف"},
};

const TafqeetCase kTafqeet[] = {
    {123456, false, u"فقط ألف ومائتان وأربعة وثلاثون جنيهاً وستة وخمسون قرشاً لا غير"},
    {250, false, u"فقط جنيهان وخمسون قرشاً لا غير"},
    {-100, false, u"سالب فقط جنيه واحد لا غير"},
    {5, false, u"فقط خمسة قروش لا غير"},
    {0, false, u"فقط صفر جنيه لا غير"},
    {0, true, u"فقط صفر ريال لا غير"},
    {1000, false, u"فقط عشرة جنيهات لا غير"},
    {1100, false, u"فقط أحد عشر جنيهاً لا غير"},
    {1, false, u"فقط قرش واحد لا غير"},
    {201, true, u"فقط ريالان وهللة واحدة لا غير"},
    {1100, true, u"فقط أحد عشر ريالاً لا غير"},
    {1105, true, u"فقط أحد عشر ريالاً وخمسة هللات لا غير"},
    {15, true, u"فقط خمسة عشر هللة لا غير"},
    {2, true, u"فقط هللتان لا غير"},
    {-250, false, u"سالب فقط جنيهان وخمسون قرشاً لا غير"},
    {200, false, u"فقط جنيهان لا غير"},
    {100000, false, u"فقط ألف جنيهاً لا غير"},
};

TEST(ArabicWordsTest, NumbersInWords) {
    for (const WordsCase& c : kWords) EXPECT_EQ(integerToArabicWords(c.n), QString::fromUtf16(c.text)) << c.n;
}

TEST(ArabicWordsTest, AmountsInPoundsAndRiyals) {
    for (const TafqeetCase& c : kTafqeet)
        EXPECT_EQ(tafqeet(c.amount, c.riyal), QString::fromUtf16(c.text))
            << c.amount << (c.riyal ? " riyal" : "");
}

// The largest amounts the type holds still read, with the sign and the closing words.
TEST(ArabicWordsTest, ExtremeAmountsRead) {
    const QString only = QString::fromUtf16(u"فقط ");
    const QString negative = QString::fromUtf16(u"سالب ");
    const QString noMore = QString::fromUtf16(u" لا غير");
    const QString billions = QString::fromUtf16(u"مليار");
    for (bool riyal : {false, true}) {
        // The qint64 maximum has nineteen digits, so its text runs through the billions word; only
        // that word and the frame are checked.
        const QString most = tafqeet(std::numeric_limits<qint64>::max(), riyal);
        EXPECT_TRUE(most.startsWith(only)) << riyal;
        EXPECT_TRUE(most.endsWith(noMore)) << riyal;
        EXPECT_TRUE(most.contains(billions)) << riyal;
        // The qint64 minimum has no positive counterpart in the type, yet the sign word and the
        // frame must still come out.
        const QString least = tafqeet(std::numeric_limits<qint64>::min(), riyal);
        EXPECT_TRUE(least.startsWith(negative + only)) << riyal;
        EXPECT_TRUE(least.endsWith(noMore)) << riyal;
    }
    // The same minimum given to integerToArabicWords must still give some text.
    EXPECT_FALSE(integerToArabicWords(std::numeric_limits<qint64>::min()).isEmpty());
}

}  // namespace
