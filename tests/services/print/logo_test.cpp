// The logo block: its box from the shop's logo, the images it draws, and a stored logo that is
// not a prepared PNG failing closed.
#include "print_test_support.h"
#include "services/print/logo_images.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImageReader>

namespace {

using namespace print;
using print_test::make;

QString base64Of(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format));
    return QString::fromLatin1(bytes.toBase64());
}

QImage blackImage(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::black);
    return image;
}

class Logo : public print_test::PrintTest {
  protected:
    void TearDown() override {
        LogoBlock::setCustom({});
        setBuiltInLogo({});
        PrintTest::TearDown();
    }
};

TEST_F(Logo, BoxFollowsTheShopLogoAspect) {
    struct Case {
        QSize logo;  // empty: no shop logo
        double boxWidth;
        double boxHeight;
    };
    const std::vector<Case> cases = {
        {{}, 70, 70},
        {{384, 96}, 280, 70},       // aspect 4
        {{380, 38}, 500.4, 50.04},  // aspect 10: capped at 90 % of the column
        {{100, 200}, 35, 70},
        {{384, 220}, 70 * 384.0 / 220, 70},
    };
    for (const Case& c : cases) {
        LogoBlock::setCustom(c.logo.isEmpty() ? QString()
                                              : base64Of(blackImage(c.logo.width(), c.logo.height()), "PNG"));
        ASSERT_EQ(customLogo().isNull(), c.logo.isEmpty());
        const BlockPtr logo = make<LogoBlock>(70);
        EXPECT_NEAR(logo->height(556, 1), c.boxHeight + 6, 1e-9) << c.logo.width() << "x" << c.logo.height();
        // The drawn image fills the box, centred.
        const QImage image = print_test::renderBlock(logo, 556);
        const QRect ink = print_test::inkBounds(image);
        EXPECT_NEAR(ink.width(), c.boxWidth, 1.5);
        EXPECT_NEAR(ink.top(), 3, 1);
        EXPECT_NEAR((ink.left() + ink.right() + 1) / 2.0, 278, 1);
    }
}

TEST_F(Logo, OnlyAPreparedPngIsTaken) {
    const QString good = base64Of(blackImage(120, 60), "PNG");
    const int readerLimit = QImageReader::allocationLimit();
    struct Case {
        const char* what;
        QString text;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"prepared PNG", good, true},
        {"PNG with line breaks around", QLatin1Char('\n') + good + QLatin1Char('\n'), true},
        {"largest prepared size", base64Of(blackImage(384, 220), "PNG"), true},
        {"too wide", base64Of(blackImage(385, 10), "PNG"), false},
        {"too tall", base64Of(blackImage(10, 221), "PNG"), false},
        {"JPEG", base64Of(blackImage(50, 50), "JPG"), false},
        {"BMP", base64Of(blackImage(50, 50), "BMP"), false},
        {"not Base64", QStringLiteral("@@@not base64@@@"), false},
        {"PNG signature only", QString::fromLatin1(QByteArray("\x89PNG\r\n\x1a\n").toBase64()), false},
        {"truncated PNG", good.left(good.size() / 2), false},
        {"empty", QString(), false},
    };
    for (const Case& c : cases) {
        LogoBlock::setCustom(good);
        ASSERT_FALSE(customLogo().isNull());
        LogoBlock::setCustom(c.text);  // clears first, so a rejected logo leaves none
        EXPECT_EQ(!customLogo().isNull(), c.taken) << c.what;
    }

    // A PNG whose header claims a huge size is refused before any pixel is decoded.
    QByteArray bomb = QByteArray::fromBase64(base64Of(blackImage(10, 10), "PNG").toLatin1());
    const auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i) bomb[at + i] = char((v >> (24 - 8 * i)) & 0xff);
    };
    put32(16, 60000);
    put32(20, 60000);
    LogoBlock::setCustom(QString::fromLatin1(bomb.toBase64()));
    EXPECT_TRUE(customLogo().isNull());
    // The logo's tight allocation limit held for its own read only.
    EXPECT_EQ(QImageReader::allocationLimit(), readerLimit);
}

TEST_F(Logo, FallsBackToTheBuiltInImageThenTheBadge) {
    // The program's own receipt image comes from its resources.
    LogoBlock::preload(QString());
    ASSERT_FALSE(builtInLogo().isNull());
    EXPECT_TRUE(customLogo().isNull());
    const QImage withBuiltIn = print_test::renderBlock(make<LogoBlock>(56), 556);
    const QRect ink = print_test::inkBounds(withBuiltIn);
    EXPECT_NEAR(ink.width(), 56, 1.5);
    EXPECT_NEAR(ink.height(), 56, 1.5);

    // preload also installs the shop's logo; a bad one leaves the built-in image.
    LogoBlock::preload(base64Of(blackImage(200, 100), "PNG"));
    EXPECT_FALSE(customLogo().isNull());
    LogoBlock::preload(QStringLiteral("garbage"));
    EXPECT_TRUE(customLogo().isNull());
    EXPECT_FALSE(builtInLogo().isNull());

    // With neither image: a black disc with the product word in white.
    setBuiltInLogo({});
    const QImage badge = print_test::renderBlock(make<LogoBlock>(56), 556);
    EXPECT_EQ(badge.height(), 62);
    const QRect disc = print_test::inkBounds(badge);
    EXPECT_NEAR(disc.width(), 56, 1.5);
    EXPECT_NEAR(disc.height(), 56, 1.5);
    int whiteInside = 0;
    for (int y = disc.top() + 14; y < disc.bottom() - 14; ++y)
        for (int x = disc.left() + 14; x < disc.right() - 14; ++x)
            whiteInside += !print_test::isDark(badge, x, y);
    EXPECT_GT(whiteInside, 20) << "the word is drawn in white over the disc";
    EXPECT_TRUE(print_test::isDark(badge, disc.center().x(), disc.top() + 3));
}

}  // namespace
