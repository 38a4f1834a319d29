#pragma once
// A document fitted on a label: a label has a fixed height, so a document that is too tall is
// drawn smaller, a tenth at a time, instead of losing its bottom lines (the barcode, usually).
#include "services/print/blocks.h"

#include <QByteArray>
#include <QImage>

namespace print {

struct LabelImage {
    int heightPx = 0;
    QByteArray png;
};

// The margin, in pixels, on every side of a label at every scale.
inline constexpr double kLabelMarginPx = 6;
// How many times the scale is reduced by a tenth before the label prints as it is.
inline constexpr int kLabelMaxReductions = 10;

// The largest of the scales 1, 0.9, 0.81, ... 0.9^10 at which the blocks, with the 6-pixel
// margins, fit heightPx pixels; 0.9^10 when none does. Measured with the column and margins the
// label is drawn with, so a scale that is said to fit really does.
double labelScale(const Blocks& blocks, int widthPx, int heightPx);

// The label as the printer prints it, one bit a pixel: widthPx x heightPx pixels, the blocks
// drawn at labelScale with a 6-pixel margin on every side; content below the label's height is
// cut off. Throws RenderError.
QImage renderLabelBits(const Blocks& blocks, int widthPx, int heightPx);
// renderLabelBits encoded as PNG. Throws RenderError.
LabelImage renderLabel(const Blocks& blocks, int widthPx, int heightPx);

}  // namespace print
