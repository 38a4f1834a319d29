#include "services/print/label_fitting.h"

#include "services/print/block_renderer.h"

namespace print {

double labelScale(const Blocks& blocks, int widthPx, int heightPx) {
    // The renderer draws with a margin of pad x scale; the label passes pad = 6 / scale, so the
    // column is widthPx - 12 at every scale.
    const double inner = widthPx - 2 * kLabelMarginPx;
    double scale = 1;
    for (int reduction = 0; reduction < kLabelMaxReductions; ++reduction) {
        double total = 2 * kLabelMarginPx;
        for (const BlockPtr& block : blocks) total += block->height(inner, scale);
        if (total <= heightPx) return scale;
        scale *= 0.9;
    }
    return scale;
}

QImage renderLabelBits(const Blocks& blocks, int widthPx, int heightPx) {
    const double scale = labelScale(blocks, widthPx, heightPx);
    return BlockRenderer::renderBits(blocks, widthPx, scale, kLabelMarginPx / scale, heightPx);
}

LabelImage renderLabel(const Blocks& blocks, int widthPx, int heightPx) {
    return {heightPx, BlockRenderer::encodePng(renderLabelBits(blocks, widthPx, heightPx))};
}

}  // namespace print
