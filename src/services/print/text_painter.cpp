#include "services/print/text_painter.h"

#include "services/print/plex_font.h"
#include "services/print/print_raster.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>
#include <QTextOption>
#include <algorithm>
#include <limits>

namespace print {
namespace {

const QString kEllipsis = QStringLiteral("\u2026");

// Lays out at most `cap` lines of `layout` within lineWidth; returns how many it made.
int layoutLines(QTextLayout& layout, double lineWidth, int cap) {
    int count = 0;
    layout.beginLayout();
    while (count < cap) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        ++count;
    }
    layout.endLayout();
    return count;
}

QTextOption optionFor(Qt::LayoutDirection dir) {
    QTextOption option;
    option.setTextDirection(dir);
    // Lines are placed by hand (see paint), so Qt keeps every line at the left of its box.
    option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    return option;
}

// The paragraph's width on unbroken lines, from its layout within maxWidth: the widest line
// when every line ends at a hard break, else (a line had to wrap) maxWidth itself.
// The widest hard line of the text, laid out without a width limit.
double intrinsicWidth(const QString& text, const QFont& font, Qt::LayoutDirection dir) {
    QTextLayout layout(text, font, rasterDevice());
    layout.setTextOption(optionFor(dir));
    double widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(1e7);
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return widest;
}

double boxWidth(const QTextLayout& layout, double maxWidth) {
    const QString& text = layout.text();
    double widest = 0;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        const int end = line.textStart() + line.textLength();
        const bool hardEnd = end >= text.size() || (end > 0 && text.at(end - 1) == QChar::LineSeparator) ||
                             text.at(end) == QChar::LineSeparator;
        if (!hardEnd) return maxWidth;
        widest = std::max(widest, line.naturalTextWidth());
    }
    return std::min(widest, maxWidth);
}

}  // namespace

bool hasArabic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0600 && c.unicode() <= 0x06FF; });
}

Qt::LayoutDirection dirFor(const QString& text) {
    return hasArabic(text) ? Qt::RightToLeft : Qt::LeftToRight;
}

QFont printFont(bool bold, double pixelSize) {
    registerPlexFont();
    QFont font(QString::fromLatin1(kPrintFamily));
    font.setWeight(bold ? QFont::Bold : QFont::Medium);
    // On the 72 dpi raster a point is a pixel; Qt refuses sizes of zero.
    font.setPointSizeF(std::max(pixelSize, 0.01));
    // Outlines without hinting: the same glyphs whatever FreeType's hinter does on the machine.
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFont(font, rasterDevice());
}

TextPainter::TextPainter(const QString& text, bool bold, double fontSize, double maxWidth,
                         const TextStyle& style)
    : _color(style.color), _dir(style.dir.value_or(dirFor(text))), _align(style.align) {
    maxWidth = std::max(maxWidth, 0.0);
    const QFont font = printFont(bold, fontSize);
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QChar::LineSeparator);

    const int limit = style.maxLines ? std::max(*style.maxLines, 1) : std::numeric_limits<int>::max() - 1;
    _layout = std::make_unique<QTextLayout>(shown, font, rasterDevice());
    _layout->setTextOption(optionFor(_dir));
    const int made = layoutLines(*_layout, maxWidth, limit + 1);
    _width = boxWidth(*_layout, maxWidth);
    if (made > limit) {
        _width = std::min(intrinsicWidth(shown, font, _dir), maxWidth);
        // Keep the lines before the last allowed one and end that one with "…" where it fits.
        const int cutAt = _layout->lineAt(limit - 1).textStart();
        QString rest = shown.mid(cutAt);
        rest.replace(QChar::LineSeparator, QLatin1Char(' '));
        QString last = QFontMetricsF(font).elidedText(rest + kEllipsis, Qt::ElideRight, maxWidth);
        if (!last.endsWith(kEllipsis)) last = kEllipsis;
        shown = shown.left(cutAt) + last;
        _layout = std::make_unique<QTextLayout>(shown, font, rasterDevice());
        _layout->setTextOption(optionFor(_dir));
        layoutLines(*_layout, maxWidth, limit);
    }

    // Each line is lineHeight x size tall, with the font's ascent and descent stretched over it
    // in proportion, so the first line's ink sits where a taller line would put it.
    _lineStep = style.lineHeight * fontSize;
    const QFontMetricsF metrics(font);
    const double fontHeight = metrics.ascent() + metrics.descent();
    const double baseline = fontHeight > 0 ? metrics.ascent() * _lineStep / fontHeight : 0;
    const int lines = _layout->lineCount();
    for (int i = 0; i < _layout->lineCount(); ++i) {
        QTextLine line = _layout->lineAt(i);
        const double natural = line.naturalTextWidth();
        const bool rtl = _dir == Qt::RightToLeft;
        double x = 0;
        if (_align == TextAlign::center) {
            x = (_width - natural) / 2;
        } else if ((_align == TextAlign::end) != rtl) {
            x = _width - natural;  // end of a left-to-right line, start of a right-to-left one
        }
        line.setPosition(QPointF(x, i * _lineStep + baseline - line.ascent()));
    }
    _height = lines * _lineStep;
}

TextPainter::~TextPainter() = default;
TextPainter::TextPainter(TextPainter&&) noexcept = default;
TextPainter& TextPainter::operator=(TextPainter&&) noexcept = default;

int TextPainter::lineCount() const {
    return _layout->lineCount();
}

QString TextPainter::shownText() const {
    QString text = _layout->text();
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void TextPainter::paint(QPainter& canvas, double x, double y) const {
    canvas.save();
    canvas.setPen(_color);
    _layout->draw(&canvas, QPointF(x, y));
    canvas.restore();
}

}  // namespace print
