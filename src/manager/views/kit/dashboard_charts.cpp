/*
 * Paints the dashboard's small graphics with QPainter rather than font glyphs. RoundIcon draws a
 * named glyph on a circle, either tinted (a faint disc under a coloured stroke) or filled (a solid
 * disc under white strokes), and drawnIcon renders one offscreen into a QIcon for buttons.
 * PaySplitBar paints one rounded bar whose segments share its width by their flex. The two colour
 * helpers map a Tone and a payment index to theme colours.
 */
#include "manager/views/kit/dashboard_charts.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

namespace manager::views {

namespace {
}

// Red, amber and blue have their own colours; green, and any value outside the listed cases, falls
// through to green.
QColor toneColor(Tone tone) {
    switch (tone) {
        case Tone::red: return ui::colors::kRed;
        case Tone::amber: return ui::colors::kAmber;
        case Tone::blue: return ui::colors::kInfo;
        case Tone::green: break;
    }
    return ui::colors::kGreen;
}

// The palette repeats every six entries: index 7 gives 7 % 6 = 1, amber, the same as index 1.
QColor payColor(int index) {
    static const QColor palette[] = {ui::colors::kBrand, ui::colors::kAmber, ui::colors::kInfo, QColor(0x7C, 0x3A, 0xED),
                                     ui::colors::kRed, ui::colors::kGrey};
    return palette[index % 6];
}

// A square of side size. Mouse events pass through to the widget beneath, so an icon inside a
// tappable card does not take the tap.
RoundIcon::RoundIcon(QString icon, QColor color, int size, QWidget* parent, bool filled)
    : QWidget(parent), _icon(std::move(icon)), _color(color), _filled(filled) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Repaints only when the glyph or the colour differs, so a caller can set the same state on every
// refresh without a redraw.
void RoundIcon::set(const QString& icon, QColor color) {
    if (icon == _icon && color == _color) return;
    _icon = icon;
    _color = color;
    update();
}

void RoundIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    QColor tint = _color;
    // In tinted mode the disc gets alpha 40 of 255 while the glyph keeps the full colour; in
    // filled mode the disc stays opaque and the glyph is white.
    if (!_filled) tint.setAlpha(40);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(r);
    const QColor ink = _filled ? QColor(Qt::white) : _color;
    const double s = r.width();
    const QPointF c = r.center();
    // The stroke grows with the icon but never drops below 1.5 px: a 36 px icon has r 34 wide, so
    // 34 / 14 gives about 2.4 px.
    QPen pen(ink, std::max(1.5, s / 14), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A w by h rectangle centred on the circle, moved down by dy (up when negative); each glyph is
    // sized in fractions of s.
    auto box = [&](double w, double h, double dy = 0) { return QRectF(c.x() - w / 2, c.y() - h / 2 + dy, w, h); };
    if (_icon == QStringLiteral("lock")) {
        // Qt arc angles are in sixteenths of a degree, so 180 * 16 is the upper half circle, the
        // shackle above the body.
        p.drawArc(box(s * 0.3, s * 0.34, -s * 0.12), 0, 180 * 16);
        p.setBrush(ink);
        p.drawRoundedRect(box(s * 0.42, s * 0.3, s * 0.08), 2, 2);
    } else if (_icon == QStringLiteral("lockOpen")) {
        p.drawArc(box(s * 0.3, s * 0.34, -s * 0.18).translated(s * 0.12, 0), 0, 180 * 16);
        p.setBrush(ink);
        p.drawRoundedRect(box(s * 0.42, s * 0.3, s * 0.08), 2, 2);
    } else if (_icon == QStringLiteral("phone")) {
        p.drawRoundedRect(box(s * 0.3, s * 0.5), 3, 3);
        p.drawPoint(c + QPointF(0, s * 0.17));
    } else if (_icon == QStringLiteral("pos") || _icon == QStringLiteral("devices")) {
        p.drawRoundedRect(box(s * 0.46, s * 0.3, -s * 0.06), 2, 2);
        p.drawLine(QPointF(c.x() - s * 0.25, c.y() + s * 0.2), QPointF(c.x() + s * 0.25, c.y() + s * 0.2));
    } else if (_icon == QStringLiteral("verified") || _icon == QStringLiteral("ok")) {
        QPainterPath tick;
        tick.moveTo(c.x() - s * 0.18, c.y());
        tick.lineTo(c.x() - s * 0.04, c.y() + s * 0.14);
        tick.lineTo(c.x() + s * 0.2, c.y() - s * 0.14);
        p.drawPath(tick);
    } else if (_icon == QStringLiteral("cancel") || _icon == QStringLiteral("error")) {
        p.drawLine(c + QPointF(-s * 0.15, -s * 0.15), c + QPointF(s * 0.15, s * 0.15));
        p.drawLine(c + QPointF(s * 0.15, -s * 0.15), c + QPointF(-s * 0.15, s * 0.15));
    } else if (_icon == QStringLiteral("upload") || _icon == QStringLiteral("trending")) {
        p.drawLine(c + QPointF(0, s * 0.2), c + QPointF(0, -s * 0.2));
        p.drawLine(c + QPointF(0, -s * 0.2), c + QPointF(-s * 0.13, -s * 0.06));
        p.drawLine(c + QPointF(0, -s * 0.2), c + QPointF(s * 0.13, -s * 0.06));
    } else if (_icon == QStringLiteral("clock")) {
        p.drawEllipse(box(s * 0.46, s * 0.46));
        p.drawLine(c, c + QPointF(0, -s * 0.15));
        p.drawLine(c, c + QPointF(s * 0.1, s * 0.06));
    } else if (_icon == QStringLiteral("wifiOff")) {
        // Three arcs of radius 0.16s, 0.32s and 0.48s around a point below the centre, each
        // spanning 45° to 135°, then one diagonal stroke across them.
        for (int i = 1; i <= 3; ++i) {
            const double d = s * 0.16 * i;
            p.drawArc(QRectF(c.x() - d, c.y() + s * 0.16 - d, 2 * d, 2 * d), 45 * 16, 90 * 16);
        }
        p.drawLine(c + QPointF(-s * 0.22, -s * 0.22), c + QPointF(s * 0.22, s * 0.22));
    } else if (_icon == QStringLiteral("undo")) {
        p.drawArc(box(s * 0.4, s * 0.4), 0, 270 * 16);
        p.drawLine(c + QPointF(s * 0.2, 0), c + QPointF(s * 0.28, -s * 0.1));
        p.drawLine(c + QPointF(s * 0.2, 0), c + QPointF(s * 0.1, -s * 0.08));
    } else if (_icon == QStringLiteral("power")) {
        // The arc starts at 120° and sweeps 300°, ending at 60°, which leaves the gap at the top
        // where the vertical bar is drawn.
        p.drawArc(box(s * 0.44, s * 0.44, s * 0.03), 120 * 16, 300 * 16);
        p.drawLine(c + QPointF(0, -s * 0.24), c + QPointF(0, -s * 0.02));
    } else if (_icon == QStringLiteral("warning")) {
        QPainterPath tri;
        tri.moveTo(c.x(), c.y() - s * 0.22);
        tri.lineTo(c.x() + s * 0.22, c.y() + s * 0.18);
        tri.lineTo(c.x() - s * 0.22, c.y() + s * 0.18);
        tri.closeSubpath();
        p.drawPath(tri);
        p.drawLine(c + QPointF(0, -s * 0.08), c + QPointF(0, s * 0.04));
        p.drawPoint(c + QPointF(0, s * 0.11));
    } else {
        // A letter stands for the rest: savings, inventory, event, update, qr, net.
        static const QHash<QString, QString> letters{
            {QStringLiteral("savings"), QStringLiteral("$")}, {QStringLiteral("inventory"), QStringLiteral("▤")},
            {QStringLiteral("event"), QStringLiteral("⌛")},   {QStringLiteral("update"), QStringLiteral("↻")},
            {QStringLiteral("qr"), QStringLiteral("▦")},       {QStringLiteral("net"), QStringLiteral("⇅")},
            {QStringLiteral("server"), QStringLiteral("☁")},   {QStringLiteral("message"), QStringLiteral("✉")},
            {QStringLiteral("sync"), QStringLiteral("⇅")},     {QStringLiteral("backup"), QStringLiteral("⛁")},
            {QStringLiteral("ping"), QStringLiteral("?")}};
        // Names without a drawn shape get a bold character half the circle's width; a name missing
        // from the table shows a bullet.
        QFont f = font();
        f.setPixelSize(int(s * 0.5));
        f.setBold(true);
        p.setFont(f);
        p.drawText(r, Qt::AlignCenter, letters.value(_icon, QStringLiteral("•")));
    }
}

// The RoundIcon is never shown: grab renders it into a pixmap, and the widget is destroyed on
// return.
QIcon drawnIcon(const QString& icon, QColor color, int size) {
    RoundIcon drawn(icon, color, size);
    return QIcon(drawn.grab());
}

// Fourteen pixels high; the clip radius of 7 in paintEvent is half of that, so both ends of the
// bar are fully round.
PaySplitBar::PaySplitBar(QList<std::pair<int, QColor>> segments, QWidget* parent)
    : QWidget(parent), _segments(std::move(segments)) {
    setObjectName(QStringLiteral("paySplitBar"));
    setFixedHeight(14);
}

void PaySplitBar::setSegments(QList<std::pair<int, QColor>> segments) {
    if (segments == _segments) return;
    _segments = std::move(segments);
    update();
}

void PaySplitBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    int total = 0;
    for (const auto& [flex, c] : _segments) total += flex;
    // An empty list or flexes summing to zero draw nothing, which also keeps the width division
    // below from dividing by zero.
    if (total == 0) return;
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 7, 7);
    p.setClipPath(clip);
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    double x = 0;
    for (const auto& [flex, c] : _segments) {
        // Every segment at least a sliver wide, so a tiny share still shows.
        const double w = std::max(3.0, double(width()) * flex / total);
        // Width 200 with flexes 3 and 1 gives total 4 and widths 150 and 50; right to left, the
        // first covers 50 to 200 and the second 0 to 50. The 3 px floor can push the sum past the
        // width, and the rounded clip cuts off what lies beyond.
        const QRectF seg(rtl ? width() - x - w : x, 0, w, height());
        p.fillRect(seg, c);
        x += w;
    }
}

}  // namespace manager::views
