// Block values and the heights the layout rules give them, without drawing.
#include "services/print/blocks.h"
#include "print_test_support.h"
#include "services/print/text_painter.h"

#include <gtest/gtest.h>

namespace {

using namespace print;
using print_test::make;

// Checks the constructor defaults of text and row blocks, then that kind() and describe() agree
// for every block type. The describe() strings show which options always appear and which only
// when set: the text align is printed even at its default (the 18-point case shows "center"),
// while bold, invert and maxLines appear only when they differ from their defaults.
TEST(BlockValues, FieldsDefaultsAndKinds) {
    const TextBlock text(QStringLiteral("إجمالي"), 22);
    EXPECT_EQ(text.text, QStringLiteral("إجمالي"));
    EXPECT_EQ(text.size, 22);
    EXPECT_FALSE(text.bold);
    EXPECT_EQ(text.align, TextAlign::center);  // builders' tables assume centred unless told
    EXPECT_FALSE(text.invert);
    EXPECT_FALSE(text.maxLines.has_value());

    // A row block is not bold unless asked, and a divider is solid unless built with true.
    const RowBlock row(QStringLiteral("الإجمالي"), QStringLiteral("12.50"), 20);
    EXPECT_FALSE(row.bold);
    EXPECT_FALSE(DividerBlock().dashed);

    // Each case pairs a block with the kind it must report and the exact describe() text it must
    // produce.
    struct Case {
        BlockPtr block;
        BlockKind kind;
        QString described;
    };
    const std::vector<Case> cases = {
        {make<TextBlock>(QStringLiteral("Total"), 24, true, TextAlign::end, true, 2), BlockKind::text,
         QStringLiteral("text(\"Total\", 24, bold, end, invert, maxLines 2)")},
        {make<TextBlock>(QStringLiteral("x"), 18), BlockKind::text,
         QStringLiteral("text(\"x\", 18, center)")},
        {make<RowBlock>(QStringLiteral("Cash"), QStringLiteral("10.00"), 20, true), BlockKind::row,
         QStringLiteral("row(\"Cash\", \"10.00\", 20, bold)")},
        {make<ColsBlock>(QStringList{QStringLiteral("Item"), QStringLiteral("Qty")}, QList<double>{3, 1},
                         QList<TextAlign>{TextAlign::start, TextAlign::end}, 19, true),
         BlockKind::cols, QStringLiteral("cols([\"Item\", \"Qty\"], [3, 1], [start, end], 19, header)")},
        {make<DividerBlock>(true), BlockKind::divider, QStringLiteral("divider(dashed)")},
        {make<DividerBlock>(), BlockKind::divider, QStringLiteral("divider")},
        {make<BarcodeBlock>(QStringLiteral("01-1-000123"), QStringLiteral("code39"), 54), BlockKind::barcode,
         QStringLiteral("barcode(\"01-1-000123\", code39, 54)")},
        {make<QrBlock>(QStringLiteral("TOVRA|1"), 130), BlockKind::qr,
         QStringLiteral("qr(\"TOVRA|1\", 130)")},
        {make<QrRowBlock>(QList<QrItem>{{QStringLiteral("https://a"), QStringLiteral("Map")}}, 150),
         BlockKind::qrRow, QStringLiteral("qrRow([\"Map\": \"https://a\"], 150)")},
        {make<LogoBlock>(56), BlockKind::logo, QStringLiteral("logo(56)")},
        {make<SpaceBlock>(4), BlockKind::space, QStringLiteral("space(4)")},
    };
    for (const Case& c : cases) {
        // The described text is streamed into the failure message so that a wrong kind names the
        // block it came from.
        EXPECT_EQ(c.block->kind(), c.kind) << c.described.toStdString();
        EXPECT_EQ(c.block->describe(), c.described);
    }
    // blockAs<T> returns a typed pointer only when the block really is a T, and nullptr otherwise;
    // cases[2] is the "Cash" row block, so the row cast succeeds and the text cast fails.
    EXPECT_NE(blockAs<RowBlock>(cases[2].block), nullptr);
    EXPECT_EQ(blockAs<TextBlock>(cases[2].block), nullptr);
}

// Heights that measure text need the fonts and state that PrintTest sets up, so these tests use
// its fixture.
class BlockHeights : public print_test::PrintTest {};

// Heights that do not depend on text: given once at 80 mm and multiplied by the scale.
TEST_F(BlockHeights, FixedShapesScaleWithThePaper) {
    struct Case {
        BlockPtr block;
        // The height at scale 1 is the 80 mm roll; each other paper must give exactly this number
        // times its scale.
        double at80;  // height at scale 1
    };
    // Barcodes add 26 to their bar height whether or not their data can be drawn, so an undrawable
    // "a/b" in code39 still keeps its space; QR codes and logos add 6.
    const std::vector<Case> cases = {
        {make<DividerBlock>(), 8},
        {make<DividerBlock>(true), 8},
        {make<SpaceBlock>(18), 18},
        {make<BarcodeBlock>(QStringLiteral("ABC"), QStringLiteral("code39"), 54), 54 + 26},
        {make<BarcodeBlock>(QStringLiteral("a/b"), QStringLiteral("code39"), 40),
         40 + 26},  // kept when not drawn
        {make<BarcodeBlock>(QStringLiteral("123"), QStringLiteral("ean13"), 60), 60 + 26},
        {make<QrBlock>(QStringLiteral("TOVRA|01-1-000001|1250|1700000000000"), 130), 130 + 6},
        {make<LogoBlock>(56), 56 + 6},
    };
    // The three scales are the 80 mm roll (1), the 58 mm roll (384 / 576) and A4 (1240 / 576).
    for (const double scale : {1.0, 2.0 / 3.0, 1240.0 / 576.0})
        for (const Case& c : cases) {
            // The width passed is the inner width, the paper less 20 scaled pixels of margin: at
            // scale 2/3 that is 384 - 13.33 = 370.67, the same width used for the 58 mm text case
            // below.
            const double width = 576 * scale - 20 * scale;
            EXPECT_DOUBLE_EQ(c.block->height(width, scale), c.at80 * scale)
                << c.block->describe().toStdString() << " at scale " << scale;
        }
}

// The cell is the requested size, shrunk when the items, counted as at least one and at most
// three, cannot fit side by side with 10 pixels between them; the row is that cell plus 42.
TEST_F(BlockHeights, QrRowCellIsSharedByAtMostThreeItems) {
    const QrItem item{QStringLiteral("https://maps.example/x"), QStringLiteral("Map")};
    struct Case {
        int items;
        double size;
        double width;
        double cell;  // expected nominal cell
    };
    // Traced for three items of size 200: (556 - 2 × 10) / 3 = 178.67, which is smaller than 200,
    // so the width wins.
    const std::vector<Case> cases = {
        {1, 150, 556, 150},               // capped at the size
        {2, 120, 556, 120},               // (556 - 10) / 2 = 273 > 120
        {3, 200, 556, (556 - 20) / 3.0},  // the width limits: 178.67
        {5, 200, 556, (556 - 20) / 3.0},  // five items are laid out as three
        {0, 150, 556, 150},               // no item still counts one cell
    };
    for (const Case& c : cases) {
        // QList(n, item) repeats the same item n times; n = 0 gives an empty row that still
        // reserves one cell.
        const QrRowBlock row(QList<QrItem>(c.items, item), c.size);
        EXPECT_DOUBLE_EQ(row.height(c.width, 1), c.cell + 42) << c.items << " items";
    }
}

TEST_F(BlockHeights, TextHeightsFollowLinesAndBands) {
    // One line of text takes 1.25 times the point size: 25 pixels at size 20.
    const double lineStep = 20 * 1.25;
    const TextBlock plain(QStringLiteral("Hello"), 20, false, TextAlign::start);
    // A plain block adds 2 pixels to its lines, while an inverted band adds 10.
    EXPECT_DOUBLE_EQ(plain.height(556, 1), lineStep + 2);
    const TextBlock inverted(QStringLiteral("Hello"), 20, false, TextAlign::start, true);
    EXPECT_DOUBLE_EQ(inverted.height(556, 1), lineStep + 10);
    const TextBlock twoLines(QStringLiteral("Hello\nWorld"), 20);
    EXPECT_DOUBLE_EQ(twoLines.height(556, 1), 2 * lineStep + 2);
    // Both the line step and the padding scale: at 2/3, 20 × 2/3 × 1.25 + 2 × 2/3 = 16.67 + 1.33 =
    // 18.
    EXPECT_DOUBLE_EQ(plain.height(370.67, 2.0 / 3.0), 20 * 2.0 / 3.0 * 1.25 + 2 * 2.0 / 3.0);

    // Eighty repeats of "word " make 400 characters, far wider than one line at width 300, so the
    // wrapped height depends on maxLines.
    const QString longText = QStringLiteral("word ").repeated(80);
    const TextBlock cut(longText, 20, false, TextAlign::start, false, 2);
    // With maxLines 2 the wrapped text is cut to two lines, the same height as the two-line text
    // above.
    EXPECT_DOUBLE_EQ(cut.height(300, 1), 2 * lineStep + 2);
    const TextBlock uncut(longText, 20);
    // Without a limit the same text wraps to more than five lines.
    EXPECT_GT(uncut.height(300, 1), 5 * lineStep);

    // A header row adds room for its rule; the tallest cell sets the row.
    const ColsBlock header(QStringList{QStringLiteral("A"), QStringLiteral("B\nC")}, {1, 1},
                           {TextAlign::start, TextAlign::start}, 20, true);
    // The header's tallest cell has two lines, and the header adds 8 where a body row adds 2.
    EXPECT_DOUBLE_EQ(header.height(556, 1), 2 * lineStep + 8);
    const ColsBlock body(QStringList{QStringLiteral("A")}, {1}, {TextAlign::start}, 20);
    EXPECT_DOUBLE_EQ(body.height(556, 1), lineStep + 2);

    // A name of any length wraps to three lines at most: a 2,000- or 100,000-character product
    // name does not stretch the receipt.
    for (const qsizetype length : {2000, 100000}) {
        // The name is the cheese word repeated length / 5 times, so it is 2,000 or 100,000
        // characters long.
        const ColsBlock named(QStringList{QStringLiteral("جبنة ").repeated(length / 5), QStringLiteral("1")},
                              {3, 1}, {TextAlign::start, TextAlign::end}, 20);
        // Both lengths must give exactly kMaxLines lines, so the limit applies before any cost
        // that grows with the name.
        EXPECT_DOUBLE_EQ(named.height(556, 1), ColsBlock::kMaxLines * lineStep + 2) << length;
    }
}

}  // namespace

// Fontconfig keeps caches it never frees for the life of the process; what it leaks is not ours.
extern "C" const char* __lsan_default_suppressions() {
    // LeakSanitizer reads this string at start-up; a "leak:" line hides leak reports whose stack
    // passes through the named library.
    return "leak:libfontconfig.so\n";
}
