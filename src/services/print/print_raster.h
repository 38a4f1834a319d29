#pragma once
// The raster every document is drawn on: 72 dots per inch, so that a font's point size is its
// size in pixels, as block sizes are given.
#include <QImage>

class QPainter;
class QPaintDevice;

namespace print {

// 72 dpi in dots per metre (72 / 0.0254, rounded).
inline constexpr int kDotsPerMeter = 2835;

// A white image of the given size at the print resolution. Throws RenderError when the
// platform cannot allocate it.
QImage newRaster(int width, int height);
// A small image at the print resolution on which text is measured.
QPaintDevice* rasterDevice();

// x moved onto the device pixel grid of the canvas, so that shapes drawn without
// anti-aliasing (bars, QR modules) start exactly on a pixel edge.
double snapX(const QPainter& canvas, double x);
double snapY(const QPainter& canvas, double y);

}  // namespace print
