/*
 * Tests printing helpers that need no print server: custom page size names, readable media names,
 * the parsing of the printer query's JSON rows, and file names suggested for saving. Each test
 * walks a table of inputs with the outputs they must give.
 */
#include "platform/printing.h"

#include <gtest/gtest.h>

namespace {

using platform::PageFormat;
using platform::PrinterInventoryRow;

TEST(PageFormatTest, CustomSizeNames) {
    const std::pair<PageFormat, const char*> cases[] = {
        {PageFormat::mm(80, 100), "Custom.80x100mm"},
        {PageFormat::mm(58, 35.25), "Custom.58x35.25mm"},
        {PageFormat::mm(80, 283.4646), "Custom.80x283.46mm"},
        {PageFormat::a4(), "Custom.210x297mm"},
    };
    // Sizes keep at most two decimals and drop trailing zeros: 283.4646 becomes 283.46, 35.25
    // stays as it is, and 100 has no point. A4 is also named as a custom size.
    for (const auto& [format, name] : cases) EXPECT_EQ(format.customSizeName(), name);
}

TEST(DescribeMediaNameTest, SelfDescribingNamesGainMillimetres) {
    const std::pair<const char*, const char*> cases[] = {
        {"iso_a4_210x297mm", "a4 210 x 297 mm"},
        {"na_letter_8.5x11in", "letter 215.9 x 279.4 mm"},
        {"custom_80x297mm_80x297mm", "80 x 297 mm"},
        {"oe_roll-58_58x3276mm", "roll-58 58 x 3276 mm"},
        {"om_label_50x30mm", "label 50 x 30 mm"},
        {"custom_max_80x3276mm", "80 x 3276 mm"},
        {"A4", "A4"},
        {"Roll Paper 80 x 297 mm", "Roll Paper 80 x 297 mm"},
        {"", ""},
    };
    // Names with a trailing size gain that size in millimetres, with inches converted: 8.5 × 25.4
    // = 215.9 and 11 × 25.4 = 279.4. Custom and custom_max names keep only the size. Other names,
    // including the empty one, come back unchanged.
    for (const auto& [media, text] : cases) EXPECT_EQ(platform::describeMediaName(media), text) << media;
}

// The rows of the Windows printer query are read leniently: a lone object is a list of one,
// missing texts are empty, other values give their text form, elements that are not objects
// are skipped, and status 7 means offline even when the work-offline flag is clear.
TEST(PrinterInventoryJsonTest, ReadsRowsLeniently) {
    const QByteArray json = R"([
        {"n":"POS-80 Series","d":"POS-80","p":"USB001","def":true,"off":false,"st":0,
         "pp":["80(72.1) x 297 mm","80(72.1) x 3276 mm"]},
        {"n":"Label","d":7,"def":"yes","off":true,"pp":"A4"},
        "not a printer",
        {"n":null,"st":7,"pp":[1,true,"A4"]}
    ])";
    // Of the four array elements, the bare string is skipped, which leaves three rows.
    const QList<PrinterInventoryRow> rows = platform::parsePrinterInventoryJson(json);
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0], (PrinterInventoryRow{"POS-80 Series",
                                            "POS-80",
                                            "USB001",
                                            true,
                                            false,
                                            0,
                                            {"80(72.1) x 297 mm", "80(72.1) x 3276 mm"}}));
    // The number 7 becomes the text "7". "yes" is not a JSON true, so the default flag is false. A
    // lone string for pp gives no paper names. The missing p and st become "" and 0.
    EXPECT_EQ(rows[1], (PrinterInventoryRow{"Label", "7", "", false, true, 0, {}}));
    // A null name becomes "". Status 7 sets offline even though off is absent. The paper entries 1
    // and true become their text.
    EXPECT_EQ(rows[2], (PrinterInventoryRow{"", "", "", false, true, 7, {"1", "true", "A4"}}));

    const auto one = platform::parsePrinterInventoryJson(R"( {"n":"Only","d":"Drv","p":"COM1"} )");
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].name, "Only");
    EXPECT_EQ(one[0].port, "COM1");
    EXPECT_FALSE(one[0].offline);

    // Whitespace alone gives no rows, while text that is not JSON throws PrintingError.
    EXPECT_TRUE(platform::parsePrinterInventoryJson("  \r\n").isEmpty());
    EXPECT_THROW(platform::parsePrinterInventoryJson("Get-CimInstance : not found"), platform::PrintingError);
}

// A suggested file name never names a folder or a device, whatever the document's title holds.
TEST(SafeFileNameTest, KeepsLettersAndTurnsWhatAFileNameCannotHoldIntoDashes) {
    const struct {
        QString name, safe;
    } cases[] = {
        {QStringLiteral("إيداع / سحب نقدية"), QStringLiteral("إيداع - سحب نقدية")},
        {QStringLiteral("a\\b:c*d?e\"f<g>h|i"), QStringLiteral("a-b-c-d-e-f-g-h-i")},
        {QStringLiteral("../secret"), QStringLiteral("-secret")},
        {QStringLiteral("tab\there"), QStringLiteral("tab-here")},
        {QStringLiteral(" .. "), QStringLiteral("document")},
        {QString(), QStringLiteral("document")},
        {QStringLiteral("tovra-P1-000123.pdf"), QStringLiteral("tovra-P1-000123.pdf")},
    };
    // Slash, backslash, colon, asterisk, question mark, quote, angle brackets, bar and tab each
    // become a dash. A leading "../" becomes a single dash. A name that is empty or holds only
    // dots and spaces becomes "document". Letters outside Latin are kept.
    for (const auto& c : cases) EXPECT_EQ(platform::safeFileName(c.name), c.safe) << c.name.toStdString();
}

}  // namespace
