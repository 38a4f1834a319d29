// Every reader of typed figures takes a comma by one rule: between groups of three it separates
// thousands (money only, as quantities and rates are never grouped), anywhere else it is the
// decimal point, and where it can be neither the text is no figure. A lone sign is no figure.
#include "core/figure_refusal.h"

#include <gtest/gtest.h>

namespace {

using core::Reader;

TEST(TypedFiguresTest, EveryReaderTakesACommaByOneRule) {
    constexpr std::nullopt_t no = std::nullopt;
    struct Case {
        const char16_t* text;
        std::optional<qint64> money, qty, percent, whole;
    } const cases[] = {
        {u"12,5", 1250, 12500, 1250, no},
        {u"0,75", 75, 750, 75, no},
        {u"12,50", 1250, 12500, 1250, no},
        {u",5", 50, 500, 50, no},
        {u"5,", 500, 5000, 500, no},
        {u"0,750", 75, 750, 75, no},  // a nought leads no group of thousands
        {u"1,2,3", no, no, no, no},
        {u"1,23.5", no, no, no, no},
        {u"1,234,5", no, no, no, no},
        {u",", no, no, no, no},
        {u"-", no, no, no, no},
        {u"-.", no, no, no, no},
        {u"-,", no, no, no, no},
        {u"-12,5", -1250, no, no, no},
        // Groups of three: thousands in money; quantities and rates have no thousands.
        {u"1,000", 100000, 1000, 100, no},
        {u"12,500", 1250000, 12500, 1250, no},
        {u"1,234.56", 123456, no, no, no},
        {u"-1,234,567.8", -123456780, no, no, no},
        // Arabic-Indic digits with the Arabic decimal separator or a comma; the Arabic thousands
        // separator is no comma.
        {u"\u0661\u0662\u066B\u0665", 1250, 12500, 1250, no},
        {u"\u0661\u0662,\u0665", 1250, 12500, 1250, no},
        {u"\u0661,\u0662\u0663\u0664", 123400, 1234, 123, no},
        {u"\u0661\u066C\u0662\u0663\u0664", no, no, no, no},
        {u" \u06F1\u06F2 ", 1200, 12000, 1200, 12},
        {u"12", 1200, 12000, 1200, 12},
        {u"abc", no, no, no, no},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(core::readFigure(Reader::Money, text), c.money) << "money";
        EXPECT_EQ(core::readFigure(Reader::Qty, text), c.qty) << "quantity";
        EXPECT_EQ(core::readFigure(Reader::Percent, text), c.percent) << "percent";
        EXPECT_EQ(core::readFigure(Reader::Whole, text), c.whole) << "whole";
    }
}

// A form's field left empty is the door's own default; one that does not read is refused in
// words naming the field, never stored as another figure.
TEST(TypedFiguresTest, AFieldThatDoesNotReadIsRefusedNamingIt) {
    const QString cost = QStringLiteral("التكلفة");
    struct Case {
        Reader reader;
        const char* text;
        qint64 whenEmpty;
        qint64 value;
        bool refused;
    } const cases[] = {
        {Reader::Money, "", 0, 0, false},         {Reader::Percent, "  ", 10000, 10000, false},
        {Reader::Money, "28.5.0", 0, 0, true},    {Reader::Qty, "28.5.0", 0, 0, true},
        {Reader::Percent, "50%", 10000, 0, true}, {Reader::Whole, "1.5", 0, 0, true},
        {Reader::Money, "12,5", 0, 1250, false},  {Reader::Qty, "2,5", 0, 2500, false},
        {Reader::Money, "-", 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const core::FieldFigure read =
            core::readField(c.reader, QString::fromUtf8(c.text), cost, c.whenEmpty);
        EXPECT_EQ(read.value, c.value);
        EXPECT_EQ(read.refusal, c.refused ? core::unreadFigure(cost) : QString());
    }
}

}  // namespace
