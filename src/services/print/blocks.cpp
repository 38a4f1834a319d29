/*
 * Measures and paints each kind of print block on a QPainter canvas. Each block's height and paint
 * rebuild the same layout from width and scale (text painters, column widths, QR placement), so
 * the height the renderer adds up matches what paint draws. describe gives a block as a short text
 * form. Rules, bars and QR modules are drawn without anti-aliasing and snapped to whole pixels.
 * Rows and columns follow the receipt language: English runs left to right, any other language is
 * mirrored.
 */
#include "services/print/blocks.h"

#include "core/i18n.h"
#include "services/print/barcodes.h"
#include "services/print/logo_images.h"
#include "services/print/print_raster.h"
#include "services/print/qr_symbol.h"
#include "services/print/text_painter.h"

#include <QPainter>
#include <QPen>
#include <algorithm>
#include <cmath>
#include <numeric>

namespace print {
namespace {

// Any receipt language other than "en" makes RowBlock and ColsBlock lay out mirrored.
bool receiptInEnglish() {
    return i18n::receiptLang() == QLatin1String("en");
}

// Shapes that must land on whole pixels (rules, bars, modules) are drawn without anti-aliasing.
class NoAntialias {
  public:
    // save and restore bracket the hint change, so the painter's earlier state comes back when the
    // guard leaves scope.
    explicit NoAntialias(QPainter& canvas) : _canvas(canvas) {
        _canvas.save();
        _canvas.setRenderHint(QPainter::Antialiasing, false);
    }
    ~NoAntialias() { _canvas.restore(); }

  private:
    QPainter& _canvas;
};

void horizontalRule(QPainter& canvas, double x1, double x2, double y, double thickness) {
    NoAntialias plain(canvas);
    QPen pen(Qt::black);
    pen.setWidthF(thickness);
    // Flat caps end the line exactly at x1 and x2 instead of extending it by half the pen width.
    pen.setCapStyle(Qt::FlatCap);
    canvas.setPen(pen);
    canvas.drawLine(QPointF(x1, y), QPointF(x2, y));
}

void fillRun(QPainter& canvas, double x1, double x2, double y1, double y2) {
    // One rectangle covers a whole run of bars or modules, fewer fills than one per module.
    canvas.fillRect(QRectF(QPointF(x1, y1), QPointF(x2, y2)), Qt::black);
}

// Dark modules of a QR symbol as m x m squares from (x, y), on whole pixels.
void paintQr(QPainter& canvas, const QrSymbol& symbol, int m, double x, double y) {
    NoAntialias plain(canvas);
    // The origin is snapped once; because m is a whole number, every module edge then stays on a
    // whole pixel.
    x = snapX(canvas, x);
    y = snapY(canvas, y);
    for (int r = 0; r < symbol.side; ++r) {
        int c = 0;
        // Adjacent dark modules of a row merge into one rectangle: three dark modules from column
        // 4 with m 3 fill x + 12 to x + 21.
        while (c < symbol.side) {
            if (!symbol.at(r, c)) {
                ++c;
                continue;
            }
            const int start = c;
            while (c < symbol.side && symbol.at(r, c)) ++c;
            fillRun(canvas, x + start * m, x + c * m, y + r * m, y + (r + 1) * m);
        }
    }
}

QString alignName(TextAlign align) {
    switch (align) {
        case TextAlign::start:
            return QStringLiteral("start");
        case TextAlign::center:
            return QStringLiteral("center");
        case TextAlign::end:
            return QStringLiteral("end");
        case TextAlign::left:
            return QStringLiteral("left");
        case TextAlign::right:
            return QStringLiteral("right");
        case TextAlign::justify:
            return QStringLiteral("justify");
    }
    // Reached only for a value outside the enumerators; describe then shows an empty name.
    return {};
}

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}
QString num(double v) {
    return QString::number(v);
}
QString flag(bool on, const char* name) {
    // Gives ", name" when on, so optional flags append to a describe list with no stray separator
    // when off.
    return on ? QStringLiteral(", ") + QLatin1String(name) : QString();
}

}  // namespace

// ---- TextBlock ------------------------------------------------------------------------------

namespace {
TextPainter textPainter(const TextBlock& b, double width, double scale) {
    TextStyle style;
    style.align = b.align;
    // Inverted text is white on the black band paint draws under it, and is always bold.
    style.color = b.invert ? Qt::white : Qt::black;
    style.maxLines = b.maxLines;
    // An inverted block loses 8 × scale of width on each side for the band's padding.
    return TextPainter(b.text, b.bold || b.invert, b.size * scale, b.invert ? width - 16 * scale : width,
                       style);
}
}  // namespace

double TextBlock::height(double width, double scale) const {
    // An inverted block reserves the band (text plus 8 × scale) and 2 × scale more; a plain one
    // its text plus 2 × scale.
    return textPainter(*this, width, scale).height() + (invert ? 10 : 2) * scale;
}

void TextBlock::paint(QPainter& canvas, double width, double scale, double top) const {
    const TextPainter tp = textPainter(*this, width, scale);
    const double tw = tp.width();
    if (!invert) {
        const bool rtl = tp.direction() == Qt::RightToLeft;
        // Start follows the text's own direction, the right edge for right-to-left text and the
        // left edge otherwise; end takes the opposite edge.
        double x = rtl ? width - tw : 0;
        if (align == TextAlign::center) x = (width - tw) / 2;
        if (align == TextAlign::end) x = rtl ? 0 : width - tw;
        tp.paint(canvas, x, top);
        return;
    }
    // The band spans the full width and the text sits 4 × scale below its top.
    canvas.fillRect(QRectF(0, top, width, tp.height() + 8 * scale), Qt::black);
    // Inverted text defaults to the right edge, 8 × scale in, whatever its direction; end puts it
    // 8 × scale from the left.
    double x = width - tw - 8 * scale;
    if (align == TextAlign::center) x = (width - tw) / 2;
    if (align == TextAlign::end) x = 8 * scale;
    tp.paint(canvas, x, top + 4 * scale);
}

QString TextBlock::describe() const {
    // A bold, centred "Total" of size 20 describes as text("Total", 20, bold, center).
    return QStringLiteral("text(%1, %2%3, %4%5%6)")
        .arg(quoted(text), num(size), flag(bold, "bold"), alignName(align), flag(invert, "invert"),
             maxLines ? QStringLiteral(", maxLines %1").arg(*maxLines) : QString());
}

// ---- RowBlock -------------------------------------------------------------------------------

namespace {
TextPainter valuePainter(const RowBlock& b, double width, double scale) {
    TextStyle style;
    // Values are laid out left to right whatever characters they hold.
    style.dir = Qt::LeftToRight;
    // The value may take up to 60% of the width and is measured before the label.
    return TextPainter(b.value, b.bold, b.size * scale, 0.6 * width, style);
}
// The label gets what the value leaves, both when measured and when painted, so the row is
// never drawn taller than it said it was.
TextPainter labelPainter(const RowBlock& b, double width, double scale, double valueWidth) {
    // An 8 × scale gap separates label and value: width 536, scale 2 and a 100-pixel value leave
    // 420 pixels for the label.
    return TextPainter(b.label, b.bold, b.size * scale, width - valueWidth - 8 * scale);
}
}  // namespace

double RowBlock::height(double width, double scale) const {
    const TextPainter value = valuePainter(*this, width, scale);
    const TextPainter label = labelPainter(*this, width, scale, value.width());
    // The taller of the two, since either may wrap.
    return std::max(label.height(), value.height()) + 2 * scale;
}

void RowBlock::paint(QPainter& canvas, double width, double scale, double top) const {
    const TextPainter value = valuePainter(*this, width, scale);
    const TextPainter label = labelPainter(*this, width, scale, value.width());
    // English puts the label at the left and the value at the right; otherwise the label is
    // right-aligned and the value starts at the left edge.
    if (receiptInEnglish()) {
        label.paint(canvas, 0, top);
        value.paint(canvas, width - value.width(), top);
    } else {
        label.paint(canvas, width - label.width(), top);
        value.paint(canvas, 0, top);
    }
}

QString RowBlock::describe() const {
    return QStringLiteral("row(%1, %2, %3%4)")
        .arg(quoted(label), quoted(value), num(size), flag(bold, "bold"));
}

// ---- ColsBlock ------------------------------------------------------------------------------

namespace {
std::vector<double> columnWidths(const ColsBlock& b, double width) {
    // Every cell gets a column; missing weights count as 1, negative ones as 0.
    const qsizetype n = b.cells.size();
    std::vector<double> weights(size_t(n), 1.0);
    for (qsizetype i = 0; i < n && i < b.weights.size(); ++i)
        weights[size_t(i)] = std::max(b.weights[i], 0.0);
    double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    // When every weight is 0 the columns share the width equally rather than dividing by zero.
    if (sum <= 0) {
        std::fill(weights.begin(), weights.end(), 1.0);
        sum = double(n);
    }
    // Example: width 500 with weights 2, 1 and 1 gives columns of 250, 125 and 125.
    for (double& w : weights) w = width * w / sum;
    return weights;
}

std::vector<TextPainter> cellPainters(const ColsBlock& b, const std::vector<double>& widths, double scale) {
    // A cell wraps to at most ColsBlock::kMaxLines lines, the last ending in "…": a long
    // product name must not stretch the receipt. Far more text than those lines can hold is
    // cut before the layout, which would otherwise shape all of it.
    TextStyle style;
    style.maxLines = ColsBlock::kMaxLines;
    std::vector<TextPainter> painters;
    painters.reserve(widths.size());
    // Each cell keeps 2 × scale of padding on either side of its text; header cells are bold.
    for (size_t i = 0; i < widths.size(); ++i)
        painters.emplace_back(b.cells[qsizetype(i)].left(ColsBlock::kMaxCellText), b.header, b.size * scale,
                              widths[i] - 4 * scale, style);
    return painters;
}

double tallest(const std::vector<TextPainter>& painters) {
    double h = 0;
    for (const TextPainter& tp : painters) h = std::max(h, tp.height());
    return h;
}
}  // namespace

double ColsBlock::height(double width, double scale) const {
    // A header row adds 8 × scale, 2 above the text and room for the rule drawn 5 below it; other
    // rows add 2 × scale.
    return tallest(cellPainters(*this, columnWidths(*this, width), scale)) + (header ? 8 : 2) * scale;
}

void ColsBlock::paint(QPainter& canvas, double width, double scale, double top) const {
    const std::vector<double> widths = columnWidths(*this, width);
    const std::vector<TextPainter> painters = cellPainters(*this, widths, scale);
    const bool english = receiptInEnglish();
    const double y = header ? top + 2 * scale : top;
    // In Arabic the first column sits at the right edge and the columns run leftwards.
    double edge = english ? 0 : width;
    for (size_t i = 0; i < widths.size(); ++i) {
        const double cw = widths[i];
        // x0 is the left edge of column i in both directions; edge moves on to the next column's
        // outer side.
        const double x0 = english ? edge : edge - cw;
        edge = english ? edge + cw : edge - cw;
        const double tw = painters[i].width();
        // A column with no align of its own uses start.
        const TextAlign align = qsizetype(i) < aligns.size() ? aligns[qsizetype(i)] : TextAlign::start;
        // nearStart and nearEnd swap sides in mirrored layout, each 2 × scale in from the column's
        // edge.
        const double nearStart = english ? x0 + 2 * scale : x0 + cw - tw - 2 * scale;
        const double nearEnd = english ? x0 + cw - tw - 2 * scale : x0 + 2 * scale;
        double x = nearStart;
        if (align == TextAlign::center) x = x0 + (cw - tw) / 2;
        if (align == TextAlign::end) x = nearEnd;
        painters[i].paint(canvas, x, y);
    }
    if (header) {
        const double h = tallest(painters);
        // The rule runs under the tallest cell, 1.5 × scale thick.
        horizontalRule(canvas, 0, width, top + h + 5 * scale, 1.5 * scale);
    }
}

QString ColsBlock::describe() const {
    QStringList w, a;
    for (double v : weights) w << num(v);
    for (TextAlign v : aligns) a << alignName(v);
    QStringList c;
    for (const QString& cell : cells) c << quoted(cell);
    return QStringLiteral("cols([%1], [%2], [%3], %4%5)")
        .arg(c.join(QStringLiteral(", ")), w.join(QStringLiteral(", ")), a.join(QStringLiteral(", ")),
             num(size), flag(header, "header"));
}

// ---- DividerBlock ---------------------------------------------------------------------------

double DividerBlock::height(double, double scale) const {
    // A fixed 8 × scale; paint draws the rule through its middle.
    return 8 * scale;
}

void DividerBlock::paint(QPainter& canvas, double width, double scale, double top) const {
    const double y = top + 4 * scale;
    if (!dashed) {
        horizontalRule(canvas, 0, width, y, 1.5 * scale);
        return;
    }
    const double dash = 6 * scale;
    // Guards the loop below: a zero or negative scale would never advance x.
    if (dash <= 0) return;
    // Dashes 6 × scale long with equal gaps, the last one clipped at the width.
    for (double x = 0; x < width; x += 2 * dash)
        horizontalRule(canvas, x, std::min(x + dash, width), y, 1.5 * scale);
}

QString DividerBlock::describe() const {
    return dashed ? QStringLiteral("divider(dashed)") : QStringLiteral("divider");
}

// ---- BarcodeBlock ---------------------------------------------------------------------------

double BarcodeBlock::height(double, double scale) const {
    // The bars plus 26 × scale for the human-readable line under them.
    return barHeight * scale + 26 * scale;
}

void BarcodeBlock::paint(QPainter& canvas, double width, double scale, double top) const {
    // Any type other than "ean13" is drawn as Code 39.
    const bool ean = type == QLatin1String("ean13");
    const std::vector<bool> modules = ean ? barcodes::ean13Modules(data) : barcodes::code39Modules(data);
    if (modules.empty()) return;  // nothing encodable: no bars and no line claiming any
    const int n = int(modules.size());
    // The module width is a whole number of pixels, the largest that fits the symbol in 94% of the
    // width, held to 1..6: 95 EAN modules in 536 pixels give floor(5.30) = 5.
    const int m = std::clamp(int(std::floor(0.94 * width / n)), 1, 6);
    // Centred, then snapped, so every bar edge falls on a whole pixel.
    const double x0 = snapX(canvas, (width - double(n) * m) / 2);
    {
        NoAntialias plain(canvas);
        const double y1 = snapY(canvas, top);
        const double y2 = snapY(canvas, top + barHeight * scale);
        int i = 0;
        // Runs of adjacent bar modules are filled as one rectangle each.
        while (i < n) {
            if (!modules[size_t(i)]) {
                ++i;
                continue;
            }
            int j = i;
            while (j < n && modules[size_t(j)]) ++j;
            fillRun(canvas, x0 + i * m, x0 + j * m, y1, y2);
            i = j;
        }
    }
    // Only "code39" shows the framing asterisks in the human-readable line.
    const QString human = type == QLatin1String("code39") ? QLatin1Char('*') + data + QLatin1Char('*') : data;
    TextStyle style;
    style.dir = Qt::LeftToRight;
    style.lineHeight = 1.1;
    const TextPainter tp(human, false, 18 * scale, width, style);
    tp.paint(canvas, (width - tp.width()) / 2, top + barHeight * scale + 3 * scale);
}

QString BarcodeBlock::describe() const {
    return QStringLiteral("barcode(%1, %2, %3)").arg(quoted(data), type, num(barHeight));
}

// ---- QrBlock --------------------------------------------------------------------------------

namespace {
// The side in pixels the symbol of `data` takes at its module size; 0 when it cannot be encoded.
struct PlacedQr {
    std::optional<QrSymbol> symbol;
    int module = 0;
    // 0 when there is no symbol, so callers can size with it either way.
    double side() const { return symbol ? double(symbol->side) * module : 0.0; }
};

PlacedQr placeQr(const QString& data, double nominal, double available) {
    PlacedQr placed{qrSymbol(data)};
    // qrSymbol gives none for data it cannot encode, and then the module stays 0.
    if (placed.symbol) placed.module = qrModuleSize(nominal, available, placed.symbol->side);
    return placed;
}
}  // namespace

// Never below the nominal size, so an unencodable code still reserves its square; 3 × scale of
// margin above and below.
double QrBlock::height(double width, double scale) const {
    // A symbol grown past its nominal size to stay readable takes the room it needs.
    return std::max(size * scale, placeQr(data, size * scale, width).side()) + 6 * scale;
}

void QrBlock::paint(QPainter& canvas, double width, double scale, double top) const {
    const PlacedQr placed = placeQr(data, size * scale, width);
    // Nothing is painted for unencodable data, though its room was reserved.
    if (!placed.symbol) return;
    // Centred across the width, 3 × scale below the top, matching the margin in height.
    paintQr(canvas, *placed.symbol, placed.module, (width - placed.side()) / 2, top + 3 * scale);
}

QString QrBlock::describe() const {
    return QStringLiteral("qr(%1, %2)").arg(quoted(data), num(size));
}

// ---- QrRowBlock -----------------------------------------------------------------------------

namespace {
struct QrRowLayout {
    int count = 1;
    double cell = 0;  // the nominal square of each code
    double slot = 0;  // the room each code takes: the cell, or more for a code that had to grow
    std::vector<PlacedQr> codes;
};

QrRowLayout layoutRow(const QrRowBlock& b, double width, double scale) {
    QrRowLayout row;
    // At most three codes per row; further items are left out, and an empty list still reserves
    // one cell.
    row.count = std::clamp(int(b.items.size()), 1, 3);
    const double gap = 10 * scale;
    // Example: width 536, scale 2 and three items leave (536 − 2 × 20) / 3 ≈ 165.3 pixels per
    // code.
    const double room = std::max(0.0, (width - gap * (row.count - 1)) / row.count);
    // The nominal cell is the block's size unless the room is smaller.
    row.cell = std::clamp(room, 0.0, std::max(0.0, b.size * scale));
    row.slot = row.cell;
    for (int i = 0; i < row.count && i < b.items.size(); ++i) {
        row.codes.push_back(placeQr(b.items[i].data, row.cell, room));
        // slot becomes the largest side among the codes, so every code sits in an equal slot.
        row.slot = std::max(row.slot, row.codes.back().side());
    }
    return row;
}
}  // namespace

double QrRowBlock::height(double width, double scale) const {
    // The slot plus 34 × scale for the captions and 8 × scale of margins.
    return layoutRow(*this, width, scale).slot + 34 * scale + 8 * scale;
}

void QrRowBlock::paint(QPainter& canvas, double width, double scale, double top) const {
    const QrRowLayout row = layoutRow(*this, width, scale);
    const double gap = 10 * scale;
    // The whole row of slots and gaps is centred.
    double x = (width - (row.count * row.slot + (row.count - 1) * gap)) / 2;
    for (size_t i = 0; i < row.codes.size(); ++i) {
        const PlacedQr& code = row.codes[i];
        if (code.symbol)
            paintQr(canvas, *code.symbol, code.module, x + (row.slot - code.side()) / 2, top + 4 * scale);
        const QString& caption = items[qsizetype(i)].caption;
        if (!caption.isEmpty()) {
            TextStyle style;
            style.align = TextAlign::center;
            style.maxLines = 2;
            style.lineHeight = 1.1;
            // A caption may spread into the gap too, up to two bold lines centred under its slot.
            const TextPainter tp(caption, true, 17 * scale, row.slot + gap, style);
            tp.paint(canvas, x + (row.slot - tp.width()) / 2, top + 4 * scale + row.slot + 3 * scale);
        }
        x += row.slot + gap;
    }
}

QString QrRowBlock::describe() const {
    QStringList parts;
    for (const QrItem& item : items)
        parts << QStringLiteral("%1: %2").arg(quoted(item.caption), quoted(item.data));
    return QStringLiteral("qrRow([%1], %2)").arg(parts.join(QStringLiteral(", ")), num(size));
}

// ---- LogoBlock ------------------------------------------------------------------------------

namespace {
// The box depends on the shop's own logo only, also when the built-in image is drawn in it.
QSizeF logoBox(double size, double width, double scale) {
    const double side = size * scale;
    const QImage& custom = customLogo();
    // Without a shop logo the box is a size × scale square.
    if (custom.isNull() || custom.height() <= 0) return {side, side};
    const double aspect = double(custom.width()) / custom.height();
    // A wide logo is shrunk to 90% of the width keeping its aspect: side 100 and aspect 6 in width
    // 500 give 450 × 75.
    if (side * aspect > 0.9 * width) return {0.9 * width, 0.9 * width / aspect};
    return {side * aspect, side};
}
}  // namespace

double LogoBlock::height(double width, double scale) const {
    return logoBox(size, width, scale).height() + 6 * scale;
}

void LogoBlock::paint(QPainter& canvas, double width, double scale, double top) const {
    const QSizeF box = logoBox(size, width, scale);
    const QPointF centre(width / 2, top + 3 * scale + box.height() / 2);
    // drawImage scales the whole image to fill the box.
    const QImage& image = customLogo().isNull() ? builtInLogo() : customLogo();
    if (!image.isNull()) {
        canvas.save();
        canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
        const QRectF target(centre.x() - box.width() / 2, centre.y() - box.height() / 2, box.width(),
                            box.height());
        canvas.drawImage(target, image, QRectF(image.rect()));
        canvas.restore();
        return;
    }
    // With neither image available, a black disc of the nominal side is drawn with a translated
    // word in white, its text sized at 0.34 of the side.
    const double side = size * scale;
    canvas.save();
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(Qt::black);
    canvas.drawEllipse(centre, side / 2, side / 2);
    canvas.restore();
    TextStyle style;
    style.align = TextAlign::center;
    style.color = Qt::white;
    style.lineHeight = 1.0;
    const TextPainter tp(i18n::tr(QStringLiteral("توفرا")), true, 0.34 * side, side, style);
    tp.paint(canvas, centre.x() - tp.width() / 2, centre.y() - tp.height() / 2);
}

QString LogoBlock::describe() const {
    return QStringLiteral("logo(%1)").arg(num(size));
}

void LogoBlock::preload(const QString& customLogo) {
    preloadLogos(customLogo);
}

void LogoBlock::setCustom(const QString& base64Png) {
    setCustomLogo(base64Png);
}

// ---- SpaceBlock -----------------------------------------------------------------------------

double SpaceBlock::height(double, double scale) const {
    // Only vertical room; paint draws nothing.
    return h * scale;
}

void SpaceBlock::paint(QPainter&, double, double, double) const {}

QString SpaceBlock::describe() const {
    return QStringLiteral("space(%1)").arg(num(h));
}

}  // namespace print
