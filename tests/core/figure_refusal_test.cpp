// The one check of each kind of figure and its words, and the reader of typed whole numbers.
#include "core/digits.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/rounding.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using core::Least;

// These bound the longest accepted texts at 19 digits. One more in either direction must be
// refused.
constexpr qint64 kMax64 = std::numeric_limits<qint64>::max();
constexpr qint64 kMin64 = std::numeric_limits<qint64>::min();

// parseWhole trims outer blanks and takes both Arabic-Indic digit sets. It allows only a leading
// minus, so plus signs, decimals, exponents, percent signs and inner blanks all yield nullopt. A
// value one past the qint64 range is refused rather than wrapped.
TEST(FigureRefusalTest, WholeNumbersReadAsTyped) {
    struct Case {
        const char16_t* text;
        // nullopt means the text is refused.
        std::optional<qint64> value;
    } const cases[] = {
        {u"21", 21},
        {u"  21 ", 21},
        {u"0", 0},
        {u"-3", -3},
        {u"\u0661\u0665", 15},  // Arabic-Indic
        {u"\u06F1\u06F5", 15},  // Extended Arabic-Indic
        {u"9223372036854775807", kMax64},
        {u"-9223372036854775808", kMin64},
        // Nothing for anything else.
        {u"9223372036854775808", std::nullopt},
        {u"-9223372036854775809", std::nullopt},
        {u"", std::nullopt},
        {u"  ", std::nullopt},
        {u"-", std::nullopt},
        {u"+5", std::nullopt},
        {u"12.5", std::nullopt},
        {u"1e1", std::nullopt},
        {u"5%", std::nullopt},
        {u"abc", std::nullopt},
        {u"1 000", std::nullopt},
        {u"--1", std::nullopt},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        EXPECT_EQ(core::parseWhole(text), c.value) << text.toStdString();
    }
}

// Every kind of figure at its edges, on each side its door takes, in the one wording of each.
TEST(FigureRefusalTest, EachFigureIsRefusedAtItsEdgesInOneWording) {
    // One wording serves both sides past the limit, so a figure below minus the limit reads the
    // same as one above it.
    const QString moneyAbove = core::aboveMoneyLimit();
    const QString qtyAbove = core::aboveLineQtyLimit();
    // The expected texts pass through i18n::tr like the code under test, so the table holds in
    // either app language.
    const QString moneyNotAbove = i18n::tr(u"المبلغ لازم يكون أكبر من صفر"_qs);
    const QString moneyNegative = i18n::tr(u"المبلغ مينفعش يكون بالسالب"_qs);
    const QString qtyNotAbove = i18n::tr(u"الكمية لازم تكون أكبر من صفر"_qs);
    const QString qtyNegative = i18n::tr(u"الكمية مينفعش تكون بالسالب"_qs);
    // got is computed when the table is built. An empty expected QString means the figure is
    // accepted.
    struct Case {
        const char* what;
        // For quantities, a value below zero under Least::AboveZero takes the not-above-zero
        // wording, while under Least::Zero it takes the negative wording. Named variants embed the
        // name and the limit formatted by fmtQty or fmtMoney. balanceRefusal checks the balance
        // plus the change, so kMaxAmount-5 plus 5 passes and plus 6 is refused. A step back toward
        // zero from past the limit is accepted. wholeRefusal takes a value, a least value and an
        // optional most value, and its message names the bounds; kMax64 is accepted when nothing
        // is given above.
        QString got;
        // The most negative qint64 is refused as past the money limit, not as a negative figure.
        QString expected;
    } const cases[] = {
        {"money: the limit", core::moneyRefusal(core::kMaxAmount), {}},
        {"money: past the limit", core::moneyRefusal(core::kMaxAmount + 1), moneyAbove},
        {"money: past the limit below", core::moneyRefusal(-core::kMaxAmount - 1), moneyAbove},
        {"money: the limit below, any sign", core::moneyRefusal(-core::kMaxAmount), {}},
        {"money: zero, from zero", core::moneyRefusal(0, Least::Zero), {}},
        {"money: below zero, from zero", core::moneyRefusal(-1, Least::Zero), moneyNegative},
        {"money: zero, above zero", core::moneyRefusal(0, Least::AboveZero), moneyNotAbove},
        {"money: a piaster, above zero", core::moneyRefusal(1, Least::AboveZero), {}},
        {"money: the most negative", core::moneyRefusal(kMin64), moneyAbove},
        {"qty: the limit", core::qtyRefusal(core::kMaxLineQty), {}},
        {"qty: past the limit", core::qtyRefusal(core::kMaxLineQty + 1), qtyAbove},
        {"qty: past the limit below", core::qtyRefusal(-core::kMaxLineQty - 1), qtyAbove},
        {"qty: zero, above zero", core::qtyRefusal(0, Least::AboveZero), qtyNotAbove},
        {"qty: below zero, above zero", core::qtyRefusal(-5, Least::AboveZero), qtyNotAbove},
        {"qty: below zero, from zero", core::qtyRefusal(-5, Least::Zero), qtyNegative},
        {"qty: a gram, above zero", core::qtyRefusal(1, Least::AboveZero), {}},
        {"qty: past the limit, named", core::qtyRefusal(core::kMaxLineQty + 1, Least::AboveZero, u"شاي"_qs),
         i18n::trf(u"الكمية في «{0}» أكبر من المسموح ({1})"_qs, {u"شاي"_qs, core::fmtQty(core::kMaxLineQty)})},
        {"qty: zero, named", core::qtyRefusal(0, Least::AboveZero, u"شاي"_qs),
         i18n::trf(u"الكمية في «{0}» لازم تكون أكبر من صفر"_qs, {u"شاي"_qs})},
        {"unit cost: nothing", core::unitCostRefusal(0, u"شاي"_qs), {}},
        {"unit cost: below nothing", core::unitCostRefusal(-1, u"شاي"_qs),
         i18n::trf(u"تكلفة الوحدة في «{0}» مينفعش تكون بالسالب"_qs, {u"شاي"_qs})},
        {"unit cost: past the limit", core::unitCostRefusal(core::kMaxAmount + 1, u"شاي"_qs),
         i18n::trf(u"تكلفة الوحدة في «{0}» أكبر من المسموح ({1})"_qs, {u"شاي"_qs, core::fmtMoney(core::kMaxAmount)})},
        {"balance: to the limit", core::balanceRefusal(core::kMaxAmount - 5, 5), {}},
        {"balance: past the limit", core::balanceRefusal(core::kMaxAmount - 5, 6),
         i18n::trf(u"الرصيد هيتعدى الحد المسموح ({0})"_qs, {core::fmtMoney(core::kMaxAmount)})},
        {"balance: back toward zero", core::balanceRefusal(core::kMaxAmount + 50, -1), {}},
        {"whole: in range", core::wholeRefusal(200, 10, 200), {}},
        {"whole: past the range", core::wholeRefusal(201, 10, 200), i18n::tr(u"القيمة لازم تكون من 10 لـ 200"_qs)},
        {"whole: below, open above", core::wholeRefusal(-1, 0), i18n::tr(u"القيمة لازم تكون 0 أو أكتر"_qs)},
        {"whole: below, named", core::wholeRefusal(-1, 0, kMax64, u"الأيام"_qs),
         i18n::trf(u"القيمة في «{0}» لازم تكون {1} أو أكتر"_qs, {u"الأيام"_qs, 0})},
        {"whole: the largest, open above", core::wholeRefusal(kMax64, 0), {}},
    };
    // The what text names the failing row.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
}

// pointsWorth multiplies points by their value, so 700 times 10 gives 7000. A product past qint64
// is held at kMax64 instead of wrapping.
TEST(FigureRefusalTest, PointsAreWorthTheirValueWithoutWrapping) {
    EXPECT_EQ(core::pointsWorth(700, 10), 7000);
    EXPECT_EQ(core::pointsWorth(0, 10), 0);
    EXPECT_EQ(core::pointsWorth(kMax64, 10), kMax64);  // held, never wrapped to a small worth
}

}  // namespace
