#pragma once
// One paragraph of printed text, laid out once and then measured or drawn.
//
// Qt shapes Arabic and orders mixed runs, but it does not mirror alignment: start and end are
// resolved here, per line, from the paragraph's direction. The paragraph box is as wide as the
// text on one unbroken line, capped at the maximum width (a paragraph that wraps is exactly as
// wide as the maximum), and each line sits inside that box by the alignment. Lines are
// `lineHeight` x font size apart. Sizes are pixels: layout uses a 72 dpi device, on which a
// point is a pixel, and the renderer paints on images of the same resolution.
#include "services/print/text_align.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>

class QPainter;

namespace print {

// Right to left when the text holds any character of the Arabic block U+0600..U+06FF.
Qt::LayoutDirection dirFor(const QString& text);
// Whether the text holds a character of the Arabic block.
bool hasArabic(const QString& text);

// The family every printed document uses.
inline constexpr char kPrintFamily[] = "Plex";

struct TextStyle {
    TextAlign align = TextAlign::start;
    QColor color = Qt::black;
    std::optional<Qt::LayoutDirection> dir;  // none: dirFor(text)
    double lineHeight = 1.25;
    std::optional<int> maxLines;  // the cut line ends in "…"
};

class TextPainter {
  public:
    // Lays out text in family "Plex", weight 700 when bold else 500, at fontSize pixels, within
    // maxWidth (at least 0).
    TextPainter(const QString& text, bool bold, double fontSize, double maxWidth,
                const TextStyle& style = {});
    ~TextPainter();
    TextPainter(TextPainter&&) noexcept;
    TextPainter& operator=(TextPainter&&) noexcept;

    double width() const { return _width; }
    double height() const { return _height; }
    int lineCount() const;
    Qt::LayoutDirection direction() const { return _dir; }
    // The text as laid out, after any cut with "…".
    QString shownText() const;

    // Draws the paragraph with its box's top-left corner at (x, y).
    void paint(QPainter& canvas, double x, double y) const;

  private:
    std::unique_ptr<QTextLayout> _layout;
    QColor _color;
    Qt::LayoutDirection _dir;
    TextAlign _align;
    double _lineStep = 0;
    double _width = 0;
    double _height = 0;
};

// The font of printed text at a pixel size, resolved for the 72 dpi print raster.
QFont printFont(bool bold, double pixelSize);

}  // namespace print
