// Paragraph layout and where text, rows and columns put their ink, in both directions and both
// receipt languages.
#include "print_test_support.h"
#include "services/print/plex_font.h"
#include "services/print/text_painter.h"

#include <gtest/gtest.h>
#include <QFontInfo>

namespace {

using namespace print;
using print_test::inkBounds;
using print_test::make;
using print_test::renderBlock;

// Shares print_test::PrintTest's setup; each test renders blocks to images and judges them by
// where the dark pixels land.
class TextLayout : public print_test::PrintTest {};

TEST_F(TextLayout, TheBundledTypefaceAnswersToPlex) {
    // QFontInfo reports the font actually matched, so these checks fail if a fallback family is
    // used instead of the registered face.
    ASSERT_TRUE(registerPlexFont());
    EXPECT_EQ(plexFamily(), QStringLiteral("IBM Plex Sans Arabic"));
    const QFontInfo medium(printFont(false, 20));
    EXPECT_EQ(medium.family(), plexFamily());
    // The plain print font comes out medium and the bold flag makes it bold, both at size 20.
    EXPECT_EQ(medium.weight(), QFont::Medium);
    EXPECT_EQ(QFontInfo(printFont(true, 20)).weight(), QFont::Bold);
}

TEST_F(TextLayout, DirectionComesFromAnyArabicLetter) {
    struct Case {
        QString text;
        Qt::LayoutDirection dir;
    };
    // One Arabic-block character anywhere, even inside Latin text or as a digit, makes the
    // paragraph right to left; empty text and characters just outside the block stay left to
    // right.
    const std::vector<Case> cases = {
        {QStringLiteral("Total 12.50"), Qt::LeftToRight},
        {QStringLiteral("الإجمالي"), Qt::RightToLeft},
        {QStringLiteral("Pepsi بيبسي 1L"), Qt::RightToLeft},
        {QStringLiteral("١٢٣"), Qt::RightToLeft},  // Arabic-Indic digits are in the block
        {QStringLiteral("12.50"), Qt::LeftToRight},
        {QString(), Qt::LeftToRight},
        {QStringLiteral("\u0700"), Qt::LeftToRight},  // Syriac: outside U+0600..U+06FF
    };
    for (const Case& c : cases) EXPECT_EQ(dirFor(c.text), c.dir) << c.text.toStdString();
}

TEST_F(TextLayout, WidthIsOneUnbrokenLineCappedAtTheMaximum) {
    // "Tea" measures only its own unbroken width, well under 500, while forty words at a maximum
    // of 300 fill the cap and wrap. Height is lines × size × 1.25, so size 20 gives 25 per line.
    const TextPainter shortText(QStringLiteral("Tea"), false, 20, 500);
    EXPECT_GT(shortText.width(), 10);
    EXPECT_LT(shortText.width(), 60);
    EXPECT_EQ(shortText.lineCount(), 1);
    const TextPainter wrapped(QStringLiteral("word ").repeated(40), false, 20, 300);
    EXPECT_DOUBLE_EQ(wrapped.width(), 300);
    EXPECT_GT(wrapped.lineCount(), 3);
    EXPECT_DOUBLE_EQ(wrapped.height(), wrapped.lineCount() * 25.0);
    // A negative maximum width gives zero width, not a negative one.
    const TextPainter zero(QStringLiteral("word"), false, 20, -5);
    EXPECT_DOUBLE_EQ(zero.width(), 0);
    TextStyle tight;
    // lineHeight scales the size: one line at size 18 with 1.1 is 19.8 high.
    tight.lineHeight = 1.1;
    EXPECT_DOUBLE_EQ(TextPainter(QStringLiteral("x"), false, 18, 100, tight).height(), 18 * 1.1);
}

TEST_F(TextLayout, MaxLinesCutsWithAnEllipsis) {
    // Run for a Latin and an Arabic word. Sixty repeats at width 300 are cut to two lines of 25,
    // 50 high, ending in an ellipsis, while two words fit on one line and get none.
    for (const QString& word : {QStringLiteral("word "), QStringLiteral("كلمة ")}) {
        TextStyle style;
        style.maxLines = 2;
        const TextPainter cut(word.repeated(60), false, 20, 300, style);
        EXPECT_EQ(cut.lineCount(), 2);
        EXPECT_TRUE(cut.shownText().endsWith(QStringLiteral("\u2026"))) << cut.shownText().toStdString();
        EXPECT_DOUBLE_EQ(cut.height(), 50);
        const TextPainter fits(word.repeated(2), false, 20, 300, style);
        EXPECT_EQ(fits.lineCount(), 1);
        EXPECT_FALSE(fits.shownText().contains(QStringLiteral("\u2026")));
    }
    // Hard line breaks count as lines too.
    TextStyle one;
    one.maxLines = 1;
    // Neither line is too wide, yet maxLines 1 keeps "first" and marks the dropped "second" with
    // an ellipsis.
    const TextPainter lines(QStringLiteral("first\nsecond"), false, 20, 300, one);
    EXPECT_EQ(lines.lineCount(), 1);
    EXPECT_TRUE(lines.shownText().startsWith(QStringLiteral("first")));
    EXPECT_TRUE(lines.shownText().endsWith(QStringLiteral("\u2026")));
}

// Which third of the column the ink of a block falls in.
enum class Side { left, middle, right };

// Judges by the ink's bounding box. Touching within 2 pixels of the left edge wins first, then
// within 3 of the right; anything else must be centred within 3 pixels or the test fails. Ink that
// spans the full width counts as left.
Side sideOf(const QImage& image) {
    const QRect ink = inkBounds(image);
    EXPECT_FALSE(ink.isNull());
    const double centre = (ink.left() + ink.right()) / 2.0;
    if (ink.left() <= 2) return Side::left;
    if (ink.right() >= image.width() - 3) return Side::right;
    EXPECT_NEAR(centre, image.width() / 2.0, 3.0);
    return Side::middle;
}

TEST_F(TextLayout, TextBlockFollowsItsTextNotTheReceiptLanguage) {
    const QString latin = QStringLiteral("Total");
    const QString arabic = QStringLiteral("الإجمالي");
    struct Case {
        QString text;
        TextAlign align;
        bool invert;
        Side side;
    };
    // Each case is checked under both receipt languages, so a plain text block's side depends only
    // on its text and alignment. Start puts Latin left and Arabic right, end the reverse, and
    // centre lands in the middle for both.
    const std::vector<Case> cases = {
        {latin, TextAlign::start, false, Side::left},    {arabic, TextAlign::start, false, Side::right},
        {latin, TextAlign::end, false, Side::right},     {arabic, TextAlign::end, false, Side::left},
        {latin, TextAlign::center, false, Side::middle}, {arabic, TextAlign::center, false, Side::middle},
        {latin, TextAlign::left, false, Side::left},     {arabic, TextAlign::right, false, Side::right},
        {latin, TextAlign::justify, false, Side::left},  {arabic, TextAlign::left, false, Side::right},
    };
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        print_test::ReceiptLang receipt(lang);
        for (const Case& c : cases) {
            // Size 24 in a column 400 wide; invert is false in every case here, and the band is
            // tested separately.
            const QImage image = renderBlock(make<TextBlock>(c.text, 24, false, c.align, c.invert), 400);
            EXPECT_EQ(sideOf(image), c.side)
                << c.text.toStdString() << " align " << int(c.align) << " in " << lang.toStdString();
        }
    }
}

TEST_F(TextLayout, InvertedBandIsBlackWithWhiteTextInset) {
    struct Case {
        QString text;
        TextAlign align;
        bool whiteNearLeft;  // white ink within the first third
    };
    // With the band, start puts the text at the right and end at the left for both scripts, unlike
    // the plain block above.
    const std::vector<Case> cases = {
        {QStringLiteral("TOTAL"), TextAlign::start, false},  // start is the right side, whatever the text
        {QStringLiteral("الإجمالي"), TextAlign::start, false},
        {QStringLiteral("TOTAL"), TextAlign::end, true},
        {QStringLiteral("الإجمالي"), TextAlign::end, true},
    };
    for (const Case& c : cases) {
        const QImage image = renderBlock(make<TextBlock>(c.text, 20, false, c.align, true), 300);
        // Size 20 gives one 25-pixel line, and the inverted block is 10 rows taller.
        EXPECT_EQ(image.height(), 25 + 10);
        // The band covers text height + 8 rows from the top; the last two rows stay white.
        for (int y : {0, 16, 32}) EXPECT_TRUE(print_test::isDark(image, 1, y)) << y;
        // Rows 0, 16 and 32 are the top, middle and last of the 33 band rows (25 + 8); row 34 lies
        // in the white margin below it. x = 1 stays clear of the text.
        EXPECT_FALSE(print_test::isDark(image, 1, 34));
        // The text is white on the band, 8 pixels in from its side.
        int whiteLeft = image.width(), whiteRight = -1;
        // Rows 4 to 28 hold the text line; the test counts any light pixel there as text on the
        // band.
        for (int y = 4; y < 29; ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!print_test::isDark(image, x, y)) {
                    whiteLeft = std::min(whiteLeft, x);
                    whiteRight = std::max(whiteRight, x);
                }
        ASSERT_GE(whiteRight, 0) << c.text.toStdString();
        // A whiteLeft below 100 means the text begins in the first third of the 300-pixel width.
        EXPECT_EQ(whiteLeft < 100, c.whiteNearLeft) << c.text.toStdString();
        // Both edges of the white ink must stay at least 8 pixels inside the image.
        EXPECT_GE(whiteLeft, 8);
        EXPECT_LE(whiteRight, image.width() - 8);
    }
}

// The label takes the start side of the receipt language and the value the opposite side, whatever
// script the label is in. English puts an Arabic label left, and Arabic puts a Latin label right.
TEST_F(TextLayout, RowSidesFollowTheReceiptLanguage) {
    struct Case {
        QString lang;
        QString label;
        bool labelLeft;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("en"), QStringLiteral("Cash"), true},
        {QStringLiteral("en"), QStringLiteral("نقدي"), true},
        {QStringLiteral("ar"), QStringLiteral("نقدي"), false},
        {QStringLiteral("ar"), QStringLiteral("Cash"), false},
    };
    for (const Case& c : cases) {
        print_test::ReceiptLang receipt(c.lang);
        // Label and value are rendered as separate rows, so each one's side is measured alone.
        const QImage label = renderBlock(make<RowBlock>(c.label, QString(), 20), 400);
        const QImage value = renderBlock(make<RowBlock>(QString(), QStringLiteral("12.50"), 20), 400);
        EXPECT_EQ(sideOf(label), c.labelLeft ? Side::left : Side::right) << c.lang.toStdString();
        EXPECT_EQ(sideOf(value), c.labelLeft ? Side::right : Side::left) << c.lang.toStdString();
    }
}

TEST_F(TextLayout, RowIsNeverPaintedTallerThanMeasured) {
    // A wide value leaves the label less than 62 % of the row: measured at one width and painted
    // at a narrower one, the label would wrap onto the next block.
    const QString label = QStringLiteral("Long product name with several words");
    const QString value = QStringLiteral("1,234,567.00 x 99 = 122,222,133.00");
    for (const QString& lang : {QStringLiteral("ar"), QStringLiteral("en")}) {
        print_test::ReceiptLang receipt(lang);
        // height(400, 1) and renderImage at width 400 share one width, so the check holds only if
        // painting gives the label the same room that measuring did.
        const BlockPtr row = make<RowBlock>(label, value, 22);
        const double measured = row->height(400, 1);
        const QImage image = print::BlockRenderer::renderImage({row}, 400, 1, 0, 400);
        const QRect ink = inkBounds(image);
        // The last dark row must lie above the measured height, or the paint would spill over the
        // next block.
        EXPECT_LT(ink.bottom(), measured) << lang.toStdString();
        // 3 × 22 × 1.25 = 82.5 is three 27.5-pixel lines, so exceeding it proves the label really
        // wraps and the check above means something.
        EXPECT_GT(measured, 3 * 22 * 1.25) << "the label wraps in what the value leaves";
    }
}

TEST_F(TextLayout, ColumnsRunWithTheReceiptLanguage) {
    // Three equal columns; only the middle cell has text. Its side within the middle third
    // follows the alignment and the language, not the cell's text.
    struct Case {
        QString lang;
        TextAlign align;
        QString cell;
        bool nearLeft;
    };
    // At width 300 the middle column spans x 100 to 200, and ink starting before 110 means the
    // cell sits at its left edge. English start and Arabic end put it left and the reverse put it
    // right, even for an Arabic cell under English.
    const std::vector<Case> cases = {
        {QStringLiteral("en"), TextAlign::start, QStringLiteral("بيبسي"), true},
        {QStringLiteral("en"), TextAlign::end, QStringLiteral("5"), false},
        {QStringLiteral("ar"), TextAlign::start, QStringLiteral("Tea"), false},
        {QStringLiteral("ar"), TextAlign::end, QStringLiteral("5"), true},
    };
    for (const Case& c : cases) {
        print_test::ReceiptLang receipt(c.lang);
        const QImage image =
            renderBlock(make<ColsBlock>(QStringList{QString(), c.cell, QString()}, QList<double>{1, 1, 1},
                                        QList<TextAlign>{TextAlign::start, c.align, TextAlign::start}, 20),
                        300);
        const QRect ink = inkBounds(image);
        // Ink inside 100 to 200 shows a 1:1:1 split and that empty cells paint nothing.
        EXPECT_GE(ink.left(), 100);
        EXPECT_LT(ink.right(), 200);
        EXPECT_EQ(ink.left() < 110, c.nearLeft) << c.lang.toStdString() << " " << c.cell.toStdString();
    }
    // The first column is at the start of the receipt language: left in English, right in Arabic.
    for (const QString& lang : {QStringLiteral("en"), QStringLiteral("ar")}) {
        print_test::ReceiptLang receipt(lang);
        // Weights 1 and 3 across 400 make the first column 100 wide. A centred X in it stays below
        // x 100 in English and at or past 300 in Arabic.
        const QImage image =
            renderBlock(make<ColsBlock>(QStringList{QStringLiteral("X"), QString()}, QList<double>{1, 3},
                                        QList<TextAlign>{TextAlign::center, TextAlign::start}, 20),
                        400);
        const QRect ink = inkBounds(image);
        if (lang == QLatin1String("en"))
            EXPECT_LT(ink.right(), 100);
        else
            EXPECT_GE(ink.left(), 300);
    }
}

TEST_F(TextLayout, HeaderRowIsUnderlined) {
    // Columns split 3:1, Item at start and Qty at end; the trailing true asks for the header
    // style.
    const BlockPtr header =
        make<ColsBlock>(QStringList{QStringLiteral("Item"), QStringLiteral("Qty")}, QList<double>{3, 1},
                        QList<TextAlign>{TextAlign::start, TextAlign::end}, 20, true);
    const QImage image = renderBlock(header, 400);
    // One 25-pixel line plus 8 rows that hold the rule and its gap.
    EXPECT_EQ(image.height(), 25 + 8);
    // The rule sits at H + 5 = 30, 1.5 pixels thick: full-width dark rows there.
    std::vector<int> fullRows;
    // A row counts only when every pixel across the width is dark, which text never does, so only
    // the rule is found.
    for (int y = 0; y < image.height(); ++y) {
        bool full = true;
        for (int x = 0; x < image.width() && full; ++x) full = print_test::isDark(image, x, y);
        if (full) fullRows.push_back(y);
    }
    ASSERT_FALSE(fullRows.empty());
    // A 1.5-pixel rule at 30 may fill one or two whole rows, and these must fall within 29 to 31.
    EXPECT_GE(fullRows.front(), 29);
    EXPECT_LE(fullRows.back(), 31);
    EXPECT_LE(fullRows.size(), 2u);
}

}  // namespace
