/*
 * Tests LogoTools::prepare and LogoTools::_otsu. prepare decodes image bytes, shrinks them to fit
 * a 384 by 220 box without ever enlarging, thresholds them to black and white, and returns a
 * Base64 PNG; _otsu picks that threshold from a 256-bin grey histogram. Helpers build the inputs:
 * encode writes a QImage in a named format, flat makes a one-colour picture, and hugeWhitePng
 * assembles by hand a PNG whose header claims a large size. decodePrepared reverses prepare and
 * checks that every pixel is opaque black or opaque white.
 */
#include "services/settings/shop_links_logo.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QPainter>

namespace {

using services::LogoError;
using services::LogoTools;

// Writes into a memory buffer. A failed write adds a test failure carrying the format and the
// writer's error instead of returning quietly.
QByteArray encode(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format << ": " << writer.errorString().toStdString();
    return bytes;
}

// ARGB32 keeps the alpha channel, so transparent colours reach prepare as transparent.
QImage flat(int w, int h, QColor colour) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// The prepared logo decoded back; fails the test unless it is a PNG of opaque black and white.
QImage decodePrepared(const QString& prepared) {
    const QByteArray png =
        QByteArray::fromBase64(prepared.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    EXPECT_TRUE(png.startsWith("\x89PNG\r\n\x1a\n"));
    QImage image = QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32);
    EXPECT_FALSE(image.isNull());
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Stops at the first wrong pixel, so a bad image gives one failure rather than one per
            // pixel.
            if (p != 0xFF000000u && p != 0xFFFFFFFFu) {
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << p;
                return image;
            }
        }
    }
    return image;
}

int blackPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Counts only exact opaque black.
        for (int x = 0; x < image.width(); ++x) n += image.pixel(x, y) == 0xFF000000u;
    }
    return n;
}

// The scale is the smaller of 384/w and 220/h, capped at 1, and the sizes are rounded but never
// drop below 1. For example, 1000x500 scales by 0.384 to 384x192; 10x2000 scales by 0.11 to a
// width of 1.1, kept as 1; 2000x10 scales by 0.192 to a height of 1.92, giving 2; 5000x1 gives
// 384x1. 100x50 and 1x1 keep their size.
TEST(LogoPrepare, ShrinksToFitTheBoxAndNeverEnlarges) {
    const struct {
        int w, h, outW, outH;
    } cases[] = {
        {1000, 500, 384, 192}, {100, 50, 100, 50},   {2000, 10, 384, 2}, {10, 2000, 1, 220},
        {500, 1000, 110, 220}, {384, 220, 384, 220}, {5000, 1, 384, 1},  {1, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        const QImage out = decodePrepared(LogoTools::prepare(encode(flat(c.w, c.h, Qt::black), "PNG")));
        EXPECT_EQ(out.size(), QSize(c.outW, c.outH));
    }
}

// A one-colour picture gives a histogram with a single level, for which the threshold is 128 (see
// ThresholdTable). Grey levels at or below the threshold turn black, and fully transparent pixels
// count as white paper whatever their colour.
TEST(LogoPrepare, FlatColoursFallOnEitherSideOfTheStartThreshold) {
    const struct {
        const char* name;
        QColor colour;
        bool black;
    } cases[] = {
        {"grey 127", QColor(127, 127, 127), true},
        {"grey 128, the start threshold, is dark", QColor(128, 128, 128), true},
        {"grey 129", QColor(129, 129, 129), false},
        {"dark red", QColor(150, 20, 20), true},  // grey 69
        {"yellow", QColor(250, 230, 30), false},  // grey 213
        {"transparent black is paper", QColor(0, 0, 0, 0), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage out = decodePrepared(LogoTools::prepare(encode(flat(40, 20, c.colour), "PNG")));
        // All 800 pixels must be black, or none.
        EXPECT_EQ(blackPixels(out), c.black ? 40 * 20 : 0);
    }
}

TEST(LogoPrepare, TwoToneLogosKeepTheirMark) {
    // The threshold lands on the mark's own grey level; the mark must stay black.
    const struct {
        const char* name;
        QColor ground;
        QColor mark;
    } cases[] = {
        // Both the same side of 128: a fixed threshold would blank the mark.
        {"dark grey on light grey", QColor(170, 170, 170), QColor(140, 140, 140)},
        {"red on white", Qt::white, QColor(200, 0, 0)},  // grey 60
        {"red on transparent", QColor(0, 0, 0, 0), QColor(200, 0, 0)},
        {"green on white", Qt::white, QColor(0, 160, 0)},  // grey 94
        {"black on white", Qt::white, Qt::black},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A 100x50 mark sits at (50,25) on a 200x100 ground, so exactly 5000 pixels must come out
        // black.
        QImage logo = flat(200, 100, c.ground);
        QPainter(&logo).fillRect(QRect(50, 25, 100, 50), c.mark);
        const QImage out = decodePrepared(LogoTools::prepare(encode(logo, "PNG")));
        ASSERT_EQ(out.size(), QSize(200, 100));
        EXPECT_EQ(blackPixels(out), 100 * 50);
        // The mark's top-left corner is black and the pixel just left of it is white, so the mark
        // neither shrinks nor spreads.
        EXPECT_EQ(out.pixel(50, 25), 0xFF000000u);
        EXPECT_EQ(out.pixel(49, 25), 0xFFFFFFFFu);
    }
}

TEST(LogoPrepare, ReadsEveryOfferedFormat) {
    // A 32x32 black square sits on the left half of a white picture. Every format, including lossy
    // JPEG, must give exactly 1024 black pixels after thresholding.
    QImage logo = flat(64, 32, Qt::white);
    QPainter(&logo).fillRect(QRect(0, 0, 32, 32), Qt::black);
    for (const char* format : {"PNG", "JPEG", "BMP", "WEBP"}) {
        SCOPED_TRACE(format);
        const QImage out = decodePrepared(LogoTools::prepare(encode(logo, format)));
        EXPECT_EQ(out.size(), QSize(64, 32));
        EXPECT_EQ(blackPixels(out), 32 * 32);
    }
}

TEST(LogoPrepare, RefusesBytesThatAreNoImage) {
    const QByteArray png = encode(flat(10, 10, Qt::black), "PNG");
    // Empty bytes, plain text, and a PNG cut off after 20 bytes must all throw LogoError.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("not an image at all"), png.left(20)}) {
        SCOPED_TRACE(bytes.size());
        EXPECT_THROW(LogoTools::prepare(bytes), LogoError);
    }
}

// A PNG of a white picture of the size given, one bit a pixel: small as a file, huge once decoded.
QByteArray hugeWhitePng(quint32 w, quint32 h) {
    // A bitwise CRC-32 as PNG chunks require. 0u - (c & 1u) is all ones when the low bit is set
    // and zero otherwise, so the polynomial is applied without a branch.
    auto crc32 = [](const QByteArray& data) {
        quint32 c = 0xFFFFFFFFu;
        for (const char byte : data) {
            c ^= quint8(byte);
            for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return c ^ 0xFFFFFFFFu;
    };
    // Big-endian, the byte order of PNG's lengths and sizes.
    auto be32 = [](quint32 v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type) + data;
        // The length counts the data only, while the CRC covers both the type and the data.
        return be32(quint32(data.size())) + typed + be32(crc32(typed));
    };
    const QByteArray header = be32(w) + be32(h) + QByteArray("\x01\x00\x00\x00\x00", 5);  // 1-bit grey
    // Each row is one filter byte plus one bit per pixel, rounded up to whole bytes. A width of
    // 6000 gives 1 + 750 = 751 bytes.
    const qsizetype row = 1 + (w + 7) / 8;
    // Every data byte is 0xFF, which makes every pixel white at one bit of grey; the filter bytes
    // are zeroed next.
    QByteArray rows(row * h, char(0xFF));
    for (qsizetype y = 0; y < qsizetype(h); ++y) rows[y * row] = 0;  // filter: none
    const QByteArray deflated = qCompress(rows, 9).mid(4);           // zlib stream without Qt's length
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", deflated) +
           chunk("IEND", {});
}

// The size is read from the header before anything is decoded: a file claiming more pixels
// than any logo needs is refused at once, while a large photograph is decoded scaled down.
TEST(LogoPrepare, RefusesPicturesClaimingTooManyPixelsAndShrinksLargeOnes) {
    // 8000x6000 is 48 million pixels and is refused, while 6000x4000 (24 million) is accepted, so
    // the limit lies between the two.
    EXPECT_THROW(LogoTools::prepare(hugeWhitePng(8000, 6000)), LogoError);
    const QImage out = decodePrepared(LogoTools::prepare(hugeWhitePng(6000, 4000)));
    // 220/4000 scales the width of 6000 to 330.
    EXPECT_EQ(out.size(), QSize(330, 220));
    EXPECT_EQ(blackPixels(out), 0);
    const QImage photo = decodePrepared(LogoTools::prepare(encode(flat(4000, 3000, Qt::black), "JPEG")));
    // 220/3000 scales the width of 4000 to 293.3, kept as 293.
    EXPECT_EQ(photo.size(), QSize(293, 220));
    EXPECT_EQ(blackPixels(photo), 293 * 220);
}

// No counts, or a single level, give 128. Two levels split at the lower one, so that level turns
// black. The result stays within 40..220: levels 10 and 250 give 40, and 230 and 240 give 220.
// With three levels at 60, 80 and 200, the split falls at 80, across the larger gap.
TEST(LogoOtsu, ThresholdTable) {
    // Builds a 256-bin histogram from (level, count) pairs and leaves every other bin at zero.
    auto hist = [](std::initializer_list<std::pair<int, qint64>> bins) {
        std::array<qint64, 256> h{};
        for (const auto& [level, count] : bins) h[level] = count;
        return h;
    };
    const struct {
        const char* name;
        std::array<qint64, 256> hist;
        qint64 total;
        int threshold;
    } cases[] = {
        {"nothing counted", hist({}), 0, 128},
        {"one level", hist({{200, 50}}), 50, 128},
        {"dark and light split at the dark", hist({{100, 10}, {150, 10}}), 20, 100},
        {"split below the floor", hist({{10, 5}, {250, 5}}), 10, 40},
        {"split above the ceiling", hist({{230, 5}, {240, 5}}), 10, 220},
        {"three levels: the larger gap", hist({{60, 10}, {80, 10}, {200, 10}}), 30, 80},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LogoTools::_otsu(c.hist, c.total), c.threshold);
    }
}

}  // namespace
