#include "services/settings/shop_links_logo.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace services {

namespace {

// The size a picture is decoded at: fitted within a few times the logo box, so the final
// smooth reduction still averages thin strokes, but never the whole of a large photograph.
QSize decodeSize(const QSize& full) {
    constexpr int kFactor = 4;
    const QSize box(LogoTools::kMaxWidth * kFactor, LogoTools::kMaxHeight * kFactor);
    if (full.width() <= box.width() && full.height() <= box.height()) return full;
    return full.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

QImage decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The header first: a picture's size is known before any of it is decoded, and a crafted
    // file claiming a huge one is refused before it can hold the screen for a minute.
    const QSize full = reader.size();
    if (!full.isValid() || full.isEmpty()) throw LogoError(reader.errorString().toStdString());
    if (qint64(full.width()) * full.height() > LogoTools::kMaxPixels) {
        throw LogoError(QStringLiteral("the picture is too large: %1 x %2 pixels")
                            .arg(full.width())
                            .arg(full.height())
                            .toStdString());
    }
    // Decoded scaled down where the format can (a JPEG skips most of its work).
    reader.setScaledSize(decodeSize(full));
    QImage image = reader.read();  // the first frame of an animated file
    if (image.isNull()) {
        throw LogoError(reader.errorString().toStdString());
    }
    return image;
}

// The logo shrunk to fit the box and laid on white, so transparent parts print as paper.
QImage fitOnWhite(const QImage& logo) {
    const double s = std::min(
        {double(LogoTools::kMaxWidth) / logo.width(), double(LogoTools::kMaxHeight) / logo.height(), 1.0});
    const int w = std::clamp(int(std::lround(logo.width() * s)), 1, LogoTools::kMaxWidth);
    const int h = std::clamp(int(std::lround(logo.height() * s)), 1, LogoTools::kMaxHeight);
    QImage raster(w, h, QImage::Format_ARGB32_Premultiplied);
    raster.fill(Qt::white);
    QPainter painter(&raster);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Qt's smooth scaling averages every source pixel of a large reduction; drawing the
    // original straight into the small box would sample it and lose thin strokes.
    painter.drawImage(QRect(0, 0, w, h), logo.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    painter.end();
    return raster.convertToFormat(QImage::Format_RGBA8888);
}

int grey(const uchar* rgba) {
    const double g = 0.299 * rgba[0] + 0.587 * rgba[1] + 0.114 * rgba[2];
    return std::clamp(int(std::lround(g)), 0, 255);
}

}  // namespace

QString LogoTools::prepare(const QByteArray& bytes) {
    const QImage rgba = fitOnWhite(decode(bytes));
    const int w = rgba.width();
    const int h = rgba.height();

    std::array<qint64, 256> hist{};
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x) ++hist[grey(line + 4 * x)];
    }
    const int t = _otsu(hist, qint64(w) * h);

    // One bit a pixel: index 0 black, 1 white, both opaque. The threshold is the last level of
    // the dark class, so that level itself prints black: a flat red logo on white (grey 60 and
    // 255) splits at 60, and taking 60 as white would blank the whole logo.
    QImage out(w, h, QImage::Format_Mono);
    out.setColorTable({qRgba(0, 0, 0, 255), qRgba(255, 255, 255, 255)});
    for (int y = 0; y < h; ++y) {
        const uchar* line = rgba.constScanLine(y);
        for (int x = 0; x < w; ++x) out.setPixel(x, y, grey(line + 4 * x) > t ? 1 : 0);
    }

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!out.save(&buffer, "PNG")) throw LogoError("the image could not be encoded as PNG");
    return QString::fromLatin1(png.toBase64());
}

int LogoTools::_otsu(const std::array<qint64, 256>& hist, qint64 total) {
    double sum = 0;
    for (int i = 0; i < 256; ++i) sum += double(i) * double(hist[i]);
    int best = 128;
    double bestVar = 0;
    qint64 wB = 0;
    double sumB = 0;
    for (int i = 0; i < 256; ++i) {
        wB += hist[i];
        if (wB == 0) continue;
        if (wB == total) break;
        sumB += double(i) * double(hist[i]);
        const double mB = sumB / double(wB);
        const double mF = (sum - sumB) / double(total - wB);
        const double v = double(wB) * double(total - wB) * (mB - mF) * (mB - mF);
        if (v > bestVar) {
            best = i;
            bestVar = v;
        }
    }
    return std::clamp(best, 40, 220);
}

}  // namespace services
