/*
 * Maps a route's paper key to a drawing scale, a width in millimetres and an image width in
 * pixels, then turns a rendered image into its printed page and its place on it. paperGeometry
 * sizes the render; pageFormat and imagePlacement take the same key afterwards with the rendered
 * height, so all three must be given the same key. pngHeight reads that height straight from the
 * PNG bytes.
 */
#include "services/print/paper_geometry.h"

#include "services/print/block_renderer.h"
#include "services/settings/app_settings.h"

namespace print {

namespace {

bool isA4(const QString& paper) {
    return paper == u"a4";
}

}  // namespace

PaperGeometry paperGeometry(const QString& paper, const services::AppSettings& settings) {
    // 58 mm roll: the 576-dot layout drawn at two thirds, 576 × 2/3 = 384 dots.
    if (paper == u"t58") return {2.0 / 3.0, 58, 384};
    // A4 at 150 dpi: 1240 pixels across 210 mm, the 576-dot layout scaled by about 2.15 to fill
    // it.
    if (isA4(paper)) return {1240.0 / 576.0, 210, 1240};
    if (paper == u"label") {
        const qint64 widthMm = settings.labelWidthMm();
        // The label width comes from the settings at 8 dots per mm, e.g. 50 mm gives 400 pixels.
        return {1, double(widthMm), int(widthMm * kDotsPerMm)};
    }
    // "t80" and any unknown key fall back to the 80 mm roll.
    return {1, 80, 576};
}

platform::PageFormat pageFormat(const QString& paper, const PaperGeometry& geometry, int imageHeightPx,
                                const services::AppSettings& settings) {
    if (isA4(paper)) return platform::PageFormat::a4();
    if (paper == u"label")
        return platform::PageFormat::mm(geometry.widthMm, double(settings.labelHeightMm()));
    // A roll page is as tall as its image: 2000 pixels make a 250 mm page.
    return platform::PageFormat::mm(geometry.widthMm, double(imageHeightPx) / kDotsPerMm);
}

QRectF imagePlacement(const QString& paper, const platform::PageFormat& page, int widthPx, int heightPx) {
    if (isA4(paper)) return {};
    const double width = double(widthPx) / kDotsPerMm;
    // A 576-pixel image is 72 mm wide, so on an 80 mm page it starts 4 mm in.
    return {(page.widthMm - width) / 2, 0, width, double(heightPx) / kDotsPerMm};
}

int pngHeight(const QByteArray& png) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    if (png.size() < 24 || !png.startsWith(signature)) throw RenderError("not a PNG image");
    // The height field follows the 8 signature bytes and the IHDR chunk's length, type and width,
    // four bytes each.
    const auto* b = reinterpret_cast<const uchar*>(png.constData()) + 20;
    const quint32 height = quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8 | quint32(b[3]);
    // PNG limits dimensions to 2^31 - 1.
    if (height == 0 || height > 0x7fffffffu) throw RenderError("PNG height out of range");
    return int(height);
}

}  // namespace print
