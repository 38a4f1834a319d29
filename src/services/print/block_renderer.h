#pragma once
// Turns a document into images: one long image for roll paper and labels, or A4 pages.
//
// Rendering is plain CPU work on the calling (UI) thread. The images are drawn at 72 dpi so a
// block's pixel sizes are the image's pixels, black on white, then made one bit a pixel: what a
// thermal printer prints. Printing hands those images straight to the PDF; previews get them as
// one-bit PNG, a tenth of the bytes and time of a grey image.
#include "services/print/blocks.h"
#include "services/print/render_error.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <optional>

namespace print {

class BlockRenderer {
  public:
    // The height of an A4 page at 150 dpi.
    static constexpr int kA4Height = 1754;

    // The blocks drawn one under another in a column `width` pixels wide with a margin of
    // pad x scale on every side; the image is as tall as the blocks plus both margins, or
    // fixedHeight (content below it is cut off). Throws RenderError.
    static QImage renderImage(const Blocks& blocks, int width, double scale, double pad = 10,
                              std::optional<int> fixedHeight = std::nullopt);
    // renderImage as the printer prints it: one bit a pixel (see oneBit). Throws RenderError.
    static QImage renderBits(const Blocks& blocks, int width, double scale, double pad = 10,
                             std::optional<int> fixedHeight = std::nullopt);
    // renderImage encoded as PNG. Throws RenderError.
    static QByteArray renderOne(const Blocks& blocks, int width, double scale, double pad = 10,
                                std::optional<int> fixedHeight = std::nullopt);
    // The blocks spread over A4 pages 1754 pixels tall, a block never split: one that does not
    // fit on a page that already holds blocks starts the next page. At least one page, each one
    // bit a pixel. Throws RenderError.
    static QList<QImage> renderPageBits(const Blocks& blocks, int width, double scale);
    // renderPageBits encoded as PNG. Throws RenderError.
    static QList<QByteArray> renderPages(const Blocks& blocks, int width, double scale);
    // The page breaks of renderPages: the blocks of each page, in order.
    static QList<Blocks> paginate(const Blocks& blocks, int width, double scale);

    // The drawn image one bit a pixel (QImage::Format_Mono, white and black in that order):
    // black where a pixel is darker than mid-grey. Throws RenderError.
    static QImage oneBit(const QImage& drawn);
    // The image as one-bit PNG bytes (oneBit unless it is one bit already). Throws RenderError.
    static QByteArray encodePng(const QImage& image);
};

}  // namespace print
