/*
 * Creates white images at the print resolution and rounds coordinates onto a painter's pixel grid.
 */
#include "services/print/print_raster.h"

#include "services/print/render_error.h"

#include <QPainter>
#include <cmath>

namespace print {

QImage newRaster(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull())
        throw RenderError(
            QStringLiteral("cannot allocate a %1 x %2 page").arg(width).arg(height).toStdString());
    image.setDotsPerMeterX(kDotsPerMeter);
    image.setDotsPerMeterY(kDotsPerMeter);
    // A new QImage's pixels are uninitialised, so the fill is needed.
    image.fill(Qt::white);
    return image;
}

QPaintDevice* rasterDevice() {
    // Built on the first call and shared; the pointer stays valid for the whole process.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(kDotsPerMeter);
        image.setDotsPerMeterY(kDotsPerMeter);
        return image;
    }();
    return &device;
}

double snapX(const QPainter& canvas, double x) {
    const double dx = canvas.transform().dx();
    // Rounds in device space, then removes the translation again: with dx 10.3 and x 4,
    // round(14.3) is 14, so 3.7 is returned. Only the translation is used, not any scale.
    return std::round(dx + x) - dx;
}

double snapY(const QPainter& canvas, double y) {
    const double dy = canvas.transform().dy();
    return std::round(dy + y) - dy;
}

}  // namespace print
