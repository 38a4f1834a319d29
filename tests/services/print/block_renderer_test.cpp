// Whole images and A4 pages: sizes, margins, page breaks, rules and the PNG bytes.
#include "print_test_support.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageReader>

namespace {

using namespace print;
using print_test::make;

QImage decodePng(const QByteArray& png) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image;
}

bool allWhite(const QImage& image) {
    return print_test::inkBounds(image).isNull();
}

class Renderer : public print_test::PrintTest {};

TEST_F(Renderer, EmptyDocumentIsOnlyItsMargins) {
    struct Case {
        int width;
        double scale;
        int height;
    };
    const std::vector<Case> cases = {{576, 1, 20}, {384, 2.0 / 3.0, 14}, {1240, 1240.0 / 576.0, 44}};
    for (const Case& c : cases) {
        const QImage image = decodePng(BlockRenderer::renderOne({}, c.width, c.scale));
        EXPECT_EQ(image.size(), QSize(c.width, c.height));
        EXPECT_TRUE(allWhite(image));
        // 72 dpi, so a block's sizes are the image's pixels.
        EXPECT_NEAR(image.dotsPerMeterX(), 2835, 1);
    }
    const QList<QByteArray> pages = BlockRenderer::renderPages({}, 1240, 1240.0 / 576.0);
    ASSERT_EQ(pages.size(), 1);
    const QImage page = decodePng(pages[0]);
    EXPECT_EQ(page.size(), QSize(1240, 1754));
    EXPECT_TRUE(allWhite(page));
}

TEST_F(Renderer, HeightIsMarginsPlusBlocksRoundedUp) {
    const Blocks blocks = {make<SpaceBlock>(10.2), make<DividerBlock>(), make<SpaceBlock>(3)};
    EXPECT_EQ(BlockRenderer::renderImage(blocks, 576, 1).height(), 20 + 22);  // ceil(41.2)
    EXPECT_EQ(BlockRenderer::renderImage(blocks, 576, 1, 4).height(), 8 + 22);
    EXPECT_EQ(BlockRenderer::renderImage(blocks, 384, 2.0 / 3.0).height(), 28);  // ceil(13.33 + 14.13)
    // A fixed height cuts what lies below it.
    const QImage cut =
        BlockRenderer::renderImage({make<SpaceBlock>(30), make<DividerBlock>()}, 200, 1, 10, 35);
    EXPECT_EQ(cut.height(), 35);
    EXPECT_TRUE(allWhite(cut));
}

TEST_F(Renderer, DividersAreRulesInsideTheMargins) {
    const QImage solid = BlockRenderer::renderImage({make<DividerBlock>()}, 120, 1);
    // The rule is 1.5 pixels at y = pad + 4 and spans the inner width only.
    const std::vector<int> rows = print_test::darkRows(solid);
    ASSERT_FALSE(rows.empty());
    EXPECT_GE(rows.front(), 13);
    EXPECT_LE(rows.back(), 14);
    const QRect ink = print_test::inkBounds(solid);
    EXPECT_EQ(ink.left(), 10);
    EXPECT_EQ(ink.right(), 109);

    const QImage dashed = BlockRenderer::renderImage({make<DividerBlock>(true)}, 120, 1);
    const int y = print_test::darkRows(dashed).front();
    std::string pattern;
    for (int x = 10; x < 110; ++x) pattern += print_test::isDark(dashed, x, y) ? '#' : '.';
    // Dashes of 6 with gaps of 6 from the inner left edge; the last is cut at the edge.
    std::string expected;
    for (int x = 0; x < 100; ++x) expected += (x % 12) < 6 ? '#' : '.';
    EXPECT_EQ(pattern, expected);
    EXPECT_FALSE(print_test::isDark(dashed, 9, y));
    EXPECT_FALSE(print_test::isDark(dashed, 110, y));
}

TEST_F(Renderer, PagesBreakBeforeABlockThatDoesNotFit) {
    const double scale = 1;  // usable: from 10 to 1734
    struct Case {
        std::vector<double> heights;
        std::vector<int> pageSizes;
    };
    const std::vector<Case> cases = {
        {{}, {0}},
        {{1000, 724}, {2}},     // 10 + 1724 = 1734: fits exactly
        {{1000, 725}, {1, 1}},  // one pixel over
        {{2000}, {1}},          // too tall, but the first block of a page never moves
        {{2000, 10, 2000}, {1, 1, 1}},
        {{500, 500, 500, 500}, {3, 1}},
    };
    for (const Case& c : cases) {
        Blocks blocks;
        for (double h : c.heights) blocks.push_back(make<SpaceBlock>(h));
        const QList<Blocks> pages = BlockRenderer::paginate(blocks, 1240, scale);
        std::vector<int> sizes;
        for (const Blocks& page : pages) sizes.push_back(int(page.size()));
        EXPECT_EQ(sizes, c.pageSizes) << c.heights.size() << " blocks";
    }
    // Every page is a full A4 image, in order.
    Blocks blocks = {make<TextBlock>(QStringLiteral("one"), 40, true), make<SpaceBlock>(1650),
                     make<TextBlock>(QStringLiteral("two"), 40, true)};
    const QList<QByteArray> pngs = BlockRenderer::renderPages(blocks, 1240, 1);
    ASSERT_EQ(pngs.size(), 2);
    for (const QByteArray& png : pngs) {
        const QImage page = decodePng(png);
        EXPECT_EQ(page.size(), QSize(1240, 1754));
        EXPECT_FALSE(allWhite(page));
        EXPECT_LT(print_test::inkBounds(page).top(), 80);  // each page starts at its top margin
    }
}

TEST_F(Renderer, PngIsOneBitOfTheDrawing) {
    const QByteArray png =
        BlockRenderer::renderOne({make<TextBlock>(QStringLiteral("فاتورة"), 30, true)}, 576, 1);
    ASSERT_TRUE(png.startsWith("\x89PNG"));
    QBuffer buffer;
    buffer.setData(png);
    QImageReader reader(&buffer, "png");
    const QImage read = reader.read();
    EXPECT_EQ(read.depth(), 1);
    // Every pixel is the drawn pixel thresholded at mid-grey.
    const QImage drawn = BlockRenderer::renderImage({make<TextBlock>(QStringLiteral("فاتورة"), 30, true)}, 576, 1);
    ASSERT_EQ(read.size(), drawn.size());
    int differing = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            differing += (qGray(read.pixel(x, y)) < 128) != (qGray(drawn.pixel(x, y)) < 128);
    EXPECT_EQ(differing, 0);
    EXPECT_FALSE(print_test::inkBounds(read).isNull());
    // The height sits in the header where the print service reads it.
    const auto bigEndian = [&](int at) {
        return (quint32(quint8(png[at])) << 24) | (quint32(quint8(png[at + 1])) << 16) |
               (quint32(quint8(png[at + 2])) << 8) | quint32(quint8(png[at + 3]));
    };
    EXPECT_EQ(bigEndian(16), 576u);
    EXPECT_EQ(bigEndian(20), quint32(drawn.height()));
}

TEST_F(Renderer, BadSizesAreRenderErrors) {
    EXPECT_THROW(BlockRenderer::renderOne({}, 0, 1), RenderError);
    EXPECT_THROW(BlockRenderer::renderOne({}, 576, 1, 10, 0), RenderError);
    EXPECT_THROW(BlockRenderer::renderOne({}, 576, 1, 10, -5), RenderError);
}

}  // namespace
