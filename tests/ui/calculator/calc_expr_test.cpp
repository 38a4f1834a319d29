/*
 * Checks evalExpr, which turns a panel's expression text into an optional number, and fmtCalc and
 * fmtThousands, which turn numbers into the panel's text, against tables of expected results.
 */
#include "ui/calculator/calc_expr.h"

#include <gtest/gtest.h>
#include <cmath>

namespace {

using ui::evalExpr;
using ui::fmtCalc;

struct ExprCase {
    const char* text;
    // Empty when the expression must have no value at all.
    std::optional<double> value;
};

TEST(CalcExpr, EvaluatesAsThePanelShows) {
    const ExprCase cases[] = {
        {"200+10%", 220},
        {"200−10%", 180},
        {"200×10%", 20},
        {"50%", 0.5},
        {"2+3×4", 14},
        {"−5+2", -3},
        {"5+", 5},
        {"5+%", 5},
        {"8÷0", std::nullopt},
        // A division by zero anywhere leaves the whole without a value, not the part before it.
        {"5+8÷0", std::nullopt},
        {"8÷0+5", std::nullopt},
        {"(2+3)×4", 20},
        {"(2+3", 5},
        {"1,000+1", 1001},
        {" 7 ", 7},
        {"", std::nullopt},
        {"×5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"10÷4", 2.5},
        {"3−−2", 5},
        {"1e5", 1},  // the number ends at the first character that is not a digit or a point
    };
    for (const ExprCase& c : cases) {
        const auto v = evalExpr(QString::fromUtf8(c.text));
        // Comparing presence first keeps the dereference of c.value below from running on an
        // expected empty.
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
        if (v) {
            EXPECT_DOUBLE_EQ(*v, *c.value) << c.text;
        }
    }
}

TEST(CalcExpr, FormatsResults) {
    const std::pair<double, const char*> cases[] = {
        {1234567, "1,234,567"},
        {0.5, "0.5"},
        {1.0 / 3.0, "0.333333"},
        {-1234.25, "-1,234.25"},
        {0, "0"},
        {-5, "-5"},
        {999, "999"},
        {1000, "1,000"},
        {2.5000001, "2.5"},
        {-0.0000001, "0"},
        {1e15, "1,000,000,000,000,000"},
        {123456789012345678.0, "123,456,789,012,345,680"},
        {1.5e21, "1.5e+21"},
        {-2e22, "-2e+22"},
    };
    // The cases show six decimals at most with trailing zeros dropped, tiny values as 0, full
    // grouping up to 1e15 and beyond, and exponent form from 1.5e21.
    for (const auto& [x, text] : cases) EXPECT_EQ(fmtCalc(x), QString::fromUtf8(text)) << text;
    EXPECT_EQ(ui::fmtThousands(-1234567), QStringLiteral("-1,234,567"));
    // Checked because the minimum is the one qint64 whose negation does not fit in qint64.
    EXPECT_EQ(ui::fmtThousands(std::numeric_limits<qint64>::min()), QStringLiteral("-9,223,372,036,854,775,808"));
}

}  // namespace
