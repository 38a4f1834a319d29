#pragma once
// Writes rendered pages as a PDF: each page exactly its format in millimetres (zero margins),
// its image drawn into the page's placement. Pages that show the same picture (the copies of a
// document) share one image object, so ten copies cost one image. Images are stored
// losslessly: one bit per pixel when the picture is only black and white, as a printer's
// raster usually is, else gray or colour; transparency is laid on white.
#include "platform/printing.h"

#include <QByteArray>
#include <QList>

namespace platform {

class PdfWriter {
  public:
    // The PDF of the pages. Throws std::invalid_argument for no page, a page whose format is
    // not positive, or a null image.
    static QByteArray write(const QList<RasterPage>& pages);
};

}  // namespace platform
