// QR codes decoded back with zbar: the data comes back byte for byte, at every paper width.
#include "print_test_support.h"
#include "services/print/qr_symbol.h"
#include "zbar_reader.h"

#include <gtest/gtest.h>

namespace {

using namespace print;
using print_test::make;

// The e-invoice QR of a Saudi receipt: Base64 of tag, length, UTF-8 value for seller, tax
// number, time, total and tax.
QString zatcaText() {
    QByteArray tlv;
    const QList<QByteArray> fields = {QStringLiteral("سوبر ماركت النور للمواد الغذائية").toUtf8(),
                                      "310122393500003", "2026-12-14T12:30:00Z", "1150.00", "150.00"};
    for (int i = 0; i < fields.size(); ++i) {
        tlv.append(char(i + 1));
        tlv.append(char(fields[i].size()));
        tlv.append(fields[i]);
    }
    return QString::fromLatin1(tlv.toBase64());
}

class QrPixels : public print_test::PrintTest {};

TEST_F(QrPixels, DecodesBackAtEveryPaper) {
    struct Case {
        QString data;
        double size;
        int paperWidth;
        double scale;
    };
    const QString sale = QStringLiteral("TOVRA|01-1-000123|125050|1765708200000");
    const std::vector<Case> cases = {
        {sale, 130, 576, 1},
        {sale, 130, 384, 2.0 / 3.0},
        {sale, 130, 1240, 1240.0 / 576.0},
        {zatcaText(), 130, 576, 1},
        {zatcaText(), 130, 384, 2.0 / 3.0},  // the legally required code on the narrow roll
        {QStringLiteral("https://wa.me/201001234567?text=مرحبا"), 150, 576, 1},
        {QStringLiteral("x"), 40, 400, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.data.toStdString() + " at " + std::to_string(c.paperWidth));
        const BlockPtr qr = make<QrBlock>(c.data, c.size);
        const QImage image = BlockRenderer::renderImage({qr}, c.paperWidth, c.scale);
        const auto decoded = print_test::decodeAll(image);
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded[0].type, QStringLiteral("QR-Code"));
        EXPECT_EQ(decoded[0].data, c.data.toUtf8());

        // Modules are whole squares of at least two pixels, and the symbol stays in its block.
        const auto symbol = qrSymbol(c.data);
        ASSERT_TRUE(symbol);
        const QRect ink = print_test::inkBounds(image);
        EXPECT_EQ(ink.width() % symbol->side, 0);
        EXPECT_GE(ink.width() / symbol->side, 2);
        EXPECT_EQ(ink.width(), ink.height());
        const double margin = 10 * c.scale;
        EXPECT_LE(ink.bottom(), margin + qr->height(c.paperWidth - 2 * margin, c.scale) - 3 * c.scale);
        EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, c.paperWidth / 2.0, 1.0);
    }
}

TEST_F(QrPixels, ModuleSizeNeverFallsToOnePixelWhileThereIsRoom) {
    struct Case {
        double nominal;
        double available;
        int n;
        int module;
    };
    const std::vector<Case> cases = {
        {130, 556, 25, 5},            // floor(130 / 25)
        {130 * 2.0 / 3, 370, 57, 2},  // 86.7 / 57 would be 1: grows to 2 (114 pixels)
        {1000, 5000, 21, 20},         // at most 20
        {50, 60, 41, 1},              // no room for 2: the column decides
        {0, 556, 21, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qrModuleSize(c.nominal, c.available, c.n), c.module) << c.nominal << "/" << c.n;

    // The symbol grown past its nominal size takes its own height, so nothing below overlaps.
    const QString text = zatcaText();
    const auto symbol = qrSymbol(text);
    ASSERT_TRUE(symbol);
    ASSERT_GT(symbol->side * 2, 130 * 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(QrBlock(text, 130).height(370.67, 2.0 / 3.0), symbol->side * 2 + 4);
}

TEST_F(QrPixels, SymbolIsLevelMInByteMode) {
    // 14 bytes fit version 1 at level M (capacity 14); level Q would need version 2.
    const auto small = qrSymbol(QStringLiteral("ABCDEFGHIJKLMN"));
    ASSERT_TRUE(small);
    EXPECT_EQ(small->side, 21);
    const auto larger = qrSymbol(QStringLiteral("ABCDEFGHIJKLMNO"));
    ASSERT_TRUE(larger);
    EXPECT_EQ(larger->side, 25);
    // Beyond version 40 there is no symbol, and the block draws nothing.
    const QString huge(3000, QLatin1Char('a'));
    EXPECT_FALSE(qrSymbol(huge));
    const QImage image = print_test::renderBlock(make<QrBlock>(huge, 130), 556);
    EXPECT_TRUE(print_test::inkBounds(image).isNull());
    EXPECT_EQ(image.height(), 136);
}

TEST_F(QrPixels, QrRowDrawsAtMostThreeCaptionedCodes) {
    QList<QrItem> items;
    for (int i = 1; i <= 5; ++i)
        items << QrItem{QStringLiteral("https://shop.example/%1").arg(i), QStringLiteral("Link %1").arg(i)};
    for (const double scale : {1.0, 2.0 / 3.0}) {
        const int width = int(576 * scale);
        const QImage image = BlockRenderer::renderImage({make<QrRowBlock>(items, 120)}, width, scale);
        auto decoded = print_test::decodeAll(image);
        QList<QByteArray> read;
        for (const auto& d : decoded) read << d.data;
        std::sort(read.begin(), read.end());
        EXPECT_EQ(read, (QList<QByteArray>{"https://shop.example/1", "https://shop.example/2",
                                           "https://shop.example/3"}))
            << "scale " << scale;
    }
    // A caption-less single item still decodes.
    const QImage one = BlockRenderer::renderImage(
        {make<QrRowBlock>(QList<QrItem>{{QStringLiteral("geo:30.04,31.23"), QString()}}, 150)}, 576, 1);
    const auto decoded = print_test::decodeAll(one);
    ASSERT_EQ(decoded.size(), 1u);
    EXPECT_EQ(decoded[0].data, QByteArray("geo:30.04,31.23"));
}

}  // namespace
