#pragma once
// The size of each paper a route prints on: how wide the rendered image is in pixels, at what
// scale blocks are drawn on it, and the printed page every image becomes.
//
// Roll and label paper print at 8 dots per millimetre (203 dpi thermal heads). A roll's image
// is narrower than its paper (576 dots of an 80 mm roll, 384 of 58 mm, the rest is the head's
// dead margin), so it is drawn at its true 8 dots per millimetre both ways and centred across
// the page, never stretched to the paper's edges: a stretched image prints logos oval and QR
// modules out of square. An A4 page image (150 dpi) fills its page.
#include "platform/printing.h"

#include <QRectF>
#include <QString>
#include <QtGlobal>

namespace services {
class AppSettings;
}

namespace print {

// Dots per millimetre of roll and label paper.
inline constexpr int kDotsPerMm = 8;

struct PaperGeometry {
    double scale = 1;
    double widthMm = 80;
    int widthPx = 576;

    bool operator==(const PaperGeometry&) const = default;
};

// The geometry of a route's paper: "t58", "a4", "label" (its width from the settings), and
// 80 mm for "t80" and anything else.
PaperGeometry paperGeometry(const QString& paper, const services::AppSettings& settings);

// The page a rendered image of the given height prints on: A4, the label's size from the
// settings, or the roll's width by the image's height at 8 dots per millimetre.
platform::PageFormat pageFormat(const QString& paper, const PaperGeometry& geometry, int imageHeightPx,
                                const services::AppSettings& settings);

// Where an image widthPx x heightPx pixels goes on the page, in millimetres from the top left:
// an empty rectangle (the whole page) for A4, else 8 dots per millimetre, centred across.
QRectF imagePlacement(const QString& paper, const platform::PageFormat& page, int widthPx, int heightPx);

// The height field of a PNG's header: the big-endian 32-bit integer at byte 20. Throws
// RenderError when the bytes are too short or do not start with the PNG signature.
int pngHeight(const QByteArray& png);

}  // namespace print
