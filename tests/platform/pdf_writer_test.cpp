#include "platform/pdf_writer.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <stdexcept>

namespace {

using platform::PageFormat;
using platform::PdfWriter;
using platform::RasterPage;

// Runs a poppler tool and answers its standard output.
QString poppler(const QString& tool, const QStringList& arguments) {
    QProcess process;
    process.start(tool, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << tool.toStdString() << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PdfWriterTest : public ::testing::Test {
  protected:
    QString save(const QByteArray& pdf) {
        const QString path = _dir.filePath(QStringLiteral("out%1.pdf").arg(++_count));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(pdf);
        return path;
    }

    // "W x H" in points of every page, as pdfinfo reports them.
    QStringList pageSizes(const QString& path) {
        const QString info = poppler(QStringLiteral("pdfinfo"), {"-f", "1", "-l", "999", path});
        QStringList sizes;
        static const QRegularExpression line(QStringLiteral("Page +\\d+ size: +([\\d.]+ x [\\d.]+) pts"));
        for (auto it = line.globalMatch(info); it.hasNext();) sizes << it.next().captured(1);
        return sizes;
    }

    // The page drawn back at 8 pixels per millimetre, as gray or colour pixels.
    QImage renderBack(const QString& path, bool colour) {
        const QString base = _dir.filePath(QStringLiteral("back%1").arg(++_count));
        poppler(QStringLiteral("pdftoppm"), {"-r", "203.2", colour ? "-png" : "-gray", "-aa", "no",
                                             "-aaVector", "no", "-singlefile", path, base});
        return QImage(base + (colour ? ".png" : ".pgm"));
    }

    QTemporaryDir _dir;
    int _count = 0;
};

QImage blank(int w, int h, QImage::Format format = QImage::Format_RGB32) {
    QImage image(w, h, format);
    image.fill(Qt::white);
    return image;
}

TEST_F(PdfWriterTest, PagesHaveTheirExactSizeInMillimetres) {
    struct Case {
        PageFormat format;
        const char* points;
    };
    const Case cases[] = {
        {PageFormat::mm(80, 100), "226.772 x 283.465"},  // an 80 mm roll, 800 pixels long
        {PageFormat::mm(58, 35.25), "164.409 x 99.9213"},
        {PageFormat::a4(), "595.276 x 841.89"},
        {PageFormat::mm(50, 30), "141.732 x 85.0394"},  // a label
    };
    QList<RasterPage> pages;
    QStringList expected;
    for (const Case& c : cases) {
        pages.append({blank(40, 40), c.format, {}});
        expected << QString::fromLatin1(c.points);
    }
    const QString path = save(PdfWriter::write(pages));
    EXPECT_EQ(pageSizes(path), expected);
}

// Copies of a document reuse its pictures: six pages of two distinct pictures hold two
// image objects, also when the same picture comes as a separate image of equal content.
TEST_F(PdfWriterTest, CopiesShareOneImageObjectPerDistinctPage) {
    QImage first = blank(64, 100);
    QImage second = blank(64, 100);
    QPainter(&second).fillRect(0, 0, 32, 50, Qt::black);
    QImage secondAgain = second.copy();  // same pixels, another image
    ASSERT_NE(second.cacheKey(), secondAgain.cacheKey());
    const PageFormat format = PageFormat::mm(8, 12.5);
    const QList<RasterPage> pages = {{first, format, {}},  {second, format, {}}, {first, format, {}},
                                     {second, format, {}}, {first, format, {}},  {secondAgain, format, {}}};
    const QByteArray pdf = PdfWriter::write(pages);
    EXPECT_EQ(pdf.count("/Subtype /Image"), 2);
    const QString path = save(pdf);
    EXPECT_EQ(pageSizes(path).size(), 6);
    const QString images = poppler(QStringLiteral("pdfimages"), {"-list", path});
    EXPECT_EQ(images.count(QRegularExpression(QStringLiteral("\\n +\\d+ +\\d+ +image"))), 6);
}

// Each picture comes back pixel for pixel when drawn at its own resolution: one-bit black and
// white (an odd width, so rows end inside a byte), gray and colour, and transparency on white.
TEST_F(PdfWriterTest, PicturesComeBackPixelForPixel) {
    QImage twoTone = blank(13, 9);
    QImage gray = blank(13, 9);
    QImage colour = blank(13, 9);
    QImage clear(13, 9, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 13; ++x) {
            if ((x * 7 + y * 3) % 5 < 2) twoTone.setPixel(x, y, qRgb(0, 0, 0));
            gray.setPixel(x, y, qRgb(x * 19, x * 19, x * 19));
            colour.setPixel(x, y, qRgb(x * 19, y * 28, 200));
            if (x % 3 == 0) clear.setPixel(x, y, qRgba(0, 0, 0, 255));
        }
    }
    struct Case {
        const char* name;
        QImage image;
        bool colour;
        const char* storedAs;
    };
    const Case cases[] = {
        {"two-tone", twoTone, false, "/BitsPerComponent 1"},
        {"gray", gray, false, "/DeviceGray /BitsPerComponent 8"},
        {"colour", colour, true, "/DeviceRGB /BitsPerComponent 8"},
        {"transparent", clear, false, "/DeviceGray /BitsPerComponent 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray pdf = PdfWriter::write({{c.image, PageFormat::mm(13 / 8.0, 9 / 8.0), {}}});
        EXPECT_TRUE(pdf.contains(c.storedAs));
        const QImage back = renderBack(save(pdf), c.colour);
        ASSERT_EQ(back.size(), c.image.size());
        for (int y = 0; y < 9; ++y) {
            for (int x = 0; x < 13; ++x) {
                const QRgb source = c.image.pixel(x, y);
                const QRgb want = qAlpha(source) == 0 ? qRgb(255, 255, 255) : source;
                const QRgb got = back.pixel(x, y);
                if (c.colour) {
                    EXPECT_EQ(got & 0xFFFFFF, want & 0xFFFFFF) << x << "," << y;
                } else {
                    EXPECT_EQ(qGray(got), qGray(want)) << x << "," << y;
                }
            }
        }
    }
}

// A one-bit picture, as printing draws it, is packed straight from its rows: the PDF is the very
// same, byte for byte, as for the picture in full colour, whichever way round its two colours
// are and whichever bit order its rows have (an odd width, so rows end inside a byte).
TEST_F(PdfWriterTest, OneBitPicturesGiveTheSamePdfAsTheirFullColourPicture) {
    QImage drawn = blank(13, 9);
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 13; ++x) {
            if ((x * 7 + y * 3) % 5 < 2) drawn.setPixel(x, y, qRgb(0, 0, 0));
        }
    }
    const QImage whiteFirst =
        drawn.convertToFormat(QImage::Format_Mono, {qRgb(255, 255, 255), qRgb(0, 0, 0)});
    const QImage blackFirst =
        drawn.convertToFormat(QImage::Format_Mono, {qRgb(0, 0, 0), qRgb(255, 255, 255)});
    ASSERT_EQ(whiteFirst.color(0), qRgb(255, 255, 255));
    ASSERT_EQ(blackFirst.color(0), qRgb(0, 0, 0));
    const QImage lsb = whiteFirst.convertToFormat(QImage::Format_MonoLSB);
    const PageFormat format = PageFormat::mm(13 / 8.0, 9 / 8.0);
    const QByteArray want = PdfWriter::write({{drawn, format, {}}});
    ASSERT_TRUE(want.contains("/BitsPerComponent 1"));
    for (const QImage& image : {whiteFirst, blackFirst, lsb}) {
        SCOPED_TRACE(int(image.format()));
        EXPECT_EQ(PdfWriter::write({{image, format, {}}}), want);
    }
    // Two colours that are not black and white keep their grays.
    QImage grays = whiteFirst;
    grays.setColorTable({qRgb(200, 200, 200), qRgb(0, 0, 0)});
    EXPECT_TRUE(PdfWriter::write({{grays, format, {}}}).contains("/DeviceGray /BitsPerComponent 8"));
}

// A picture placed inside the page leaves the rest of the page white: here an 8-pixel-wide
// black picture centred on a 3 mm page (24 pixels), 8 white pixels either side.
TEST_F(PdfWriterTest, PlacedPictureLeavesTheRestOfThePageWhite) {
    QImage black = blank(8, 16);
    black.fill(Qt::black);
    const QByteArray pdf = PdfWriter::write({{black, PageFormat::mm(3, 2), QRectF(1, 0, 1, 2)}});
    const QImage back = renderBack(save(pdf), false);
    ASSERT_EQ(back.size(), QSize(24, 16));
    // The renderer may darken the one column on either edge of the picture.
    for (int x = 0; x < 24; ++x) {
        if (x == 7 || x == 8 || x == 15 || x == 16) continue;
        const bool inside = x > 8 && x < 15;
        EXPECT_EQ(qGray(back.pixel(x, 5)), inside ? 0 : 255) << x;
    }
}

TEST_F(PdfWriterTest, RefusesWhatCannotBeAPage) {
    EXPECT_THROW(PdfWriter::write({}), std::invalid_argument);
    EXPECT_THROW(PdfWriter::write({{blank(4, 4), PageFormat::mm(0, 10), {}}}), std::invalid_argument);
    EXPECT_THROW(PdfWriter::write({{QImage(), PageFormat::mm(10, 10), {}}}), std::invalid_argument);
}

}  // namespace
