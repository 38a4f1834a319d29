/*
 * Lays blocks out top to bottom on a QPainter canvas, then reduces the drawing to one bit per
 * pixel and, where asked, to PNG. renderImage measures every block once and paints each at the
 * running top. renderBits, renderOne, renderPageBits and renderPages are chains of renderImage,
 * oneBit and encodePng. Paging first splits the blocks with paginate and then renders each page at
 * the fixed A4 height.
 */
#include "services/print/block_renderer.h"

#include "services/print/print_raster.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>
#include <cmath>

namespace print {

QImage BlockRenderer::renderImage(const Blocks& blocks, int width, double scale, double pad,
                                  std::optional<int> fixedHeight) {
    // Example: pad 10 at scale 2 gives a 20-pixel margin, so a 576-pixel image lays its blocks out
    // 536 wide.
    const double margin = pad * scale;
    const double inner = width - 2 * margin;
    // Measured once: laying text out is most of the work.
    std::vector<double> heights;
    heights.reserve(blocks.size());
    double total = 2 * margin;
    // The stored heights are reused in the paint loop below, so painting advances by exactly what
    // was measured.
    for (const BlockPtr& block : blocks) total += heights.emplace_back(block->height(inner, scale));
    // With a fixed height the measured total is ignored and whatever lies below it falls outside
    // the image.
    const int height = fixedHeight ? *fixedHeight : int(std::ceil(total));
    // Checked after measuring because the height may come from the blocks; no blocks and a zero
    // margin give height 0 and throw.
    if (width <= 0 || height <= 0)
        throw RenderError(QStringLiteral("empty page %1 x %2").arg(width).arg(height).toStdString());

    QImage image = newRaster(width, height);
    QPainter canvas;
    if (!canvas.begin(&image)) throw RenderError("the canvas could not be opened");
    canvas.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Only x is translated: blocks paint from x 0 across the inner width, while their y is passed
    // to them as top.
    canvas.translate(margin, 0);
    double top = margin;
    // Stops once a block would start below the image, so blocks wholly past a fixed height are not
    // painted.
    for (size_t i = 0; i < blocks.size() && top < height; ++i) {
        blocks[i]->paint(canvas, inner, scale, top);
        top += heights[i];
    }
    canvas.end();
    return image;
}

// Black where the drawn pixel is darker than mid-grey, white elsewhere: exactly the dots a
// thermal head prints, with anti-aliased edges settled once here rather than by each driver's
// dithering.
QImage BlockRenderer::oneBit(const QImage& drawn) {
    const QImage rgb =
        drawn.format() == QImage::Format_RGB32 ? drawn : drawn.convertToFormat(QImage::Format_RGB32);
    QImage bits(rgb.size(), QImage::Format_Mono);
    if (bits.isNull())
        throw RenderError(QStringLiteral("cannot allocate a %1 x %2 page")
                              .arg(rgb.width())
                              .arg(rgb.height())
                              .toStdString());
    // Index 0 is white and 1 is black, so fill(0) clears the page to white and setting a bit draws
    // black.
    bits.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    bits.fill(0);
    // Keeps the drawing's resolution on the one-bit image.
    bits.setDotsPerMeterX(rgb.dotsPerMeterX());
    bits.setDotsPerMeterY(rgb.dotsPerMeterY());
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        uchar* out = bits.scanLine(y);
        // Format_Mono packs eight pixels per byte, most significant bit first: pixel x lives in
        // byte x >> 3 under mask 0x80 >> (x & 7).
        for (int x = 0; x < rgb.width(); ++x)
            if (qGray(in[x]) < 128) out[x >> 3] |= uchar(0x80 >> (x & 7));
    }
    return bits;
}

QByteArray BlockRenderer::encodePng(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // A middle deflate level: a one-bit page is small at any level, and higher ones cost time.
    writer.setQuality(50);
    // An image that is already one bit is written as it is; anything else goes through oneBit
    // first.
    const QImage bits = image.format() == QImage::Format_Mono ? image : oneBit(image);
    // An empty buffer counts as a failure even when the writer reported success.
    if (!writer.write(bits) || bytes.isEmpty())
        throw RenderError(("PNG encoding failed: " + writer.errorString()).toStdString());
    return bytes;
}

QImage BlockRenderer::renderBits(const Blocks& blocks, int width, double scale, double pad,
                                 std::optional<int> fixedHeight) {
    return oneBit(renderImage(blocks, width, scale, pad, fixedHeight));
}

QByteArray BlockRenderer::renderOne(const Blocks& blocks, int width, double scale, double pad,
                                    std::optional<int> fixedHeight) {
    return encodePng(renderBits(blocks, width, scale, pad, fixedHeight));
}

QList<Blocks> BlockRenderer::paginate(const Blocks& blocks, int width, double scale) {
    QList<Blocks> pages(1);
    // Uses the same margin as the pad of 10 that renderPageBits passes, so the inner width and
    // first top match renderImage's.
    const double inner = width - 20 * scale;
    const double start = 10 * scale;
    // Content must end above the bottom margin of a kA4Height page.
    const double limit = kA4Height - 20 * scale;
    double y = start;
    for (const BlockPtr& block : blocks) {
        const double h = block->height(inner, scale);
        // The non-empty check puts a block taller than a whole page on a page of its own instead
        // of breaking endlessly; what runs past kA4Height is then cut off.
        if (y + h > limit && !pages.back().empty()) {
            pages.emplace_back();
            y = start;
        }
        pages.back().push_back(block);
        y += h;
    }
    return pages;
}

QList<QImage> BlockRenderer::renderPageBits(const Blocks& blocks, int width, double scale) {
    QList<QImage> pages;
    for (const Blocks& page : paginate(blocks, width, scale))
        pages << renderBits(page, width, scale, 10, kA4Height);
    return pages;
}

QList<QByteArray> BlockRenderer::renderPages(const Blocks& blocks, int width, double scale) {
    QList<QByteArray> pngs;
    for (const QImage& page : renderPageBits(blocks, width, scale)) pngs << encodePng(page);
    return pngs;
}

}  // namespace print
