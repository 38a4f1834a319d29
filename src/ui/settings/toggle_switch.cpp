/*
 * Paints the ToggleSwitch and draws the settings screen's small vector icons. The switch is a
 * checkable QAbstractButton whose look comes entirely from paintEvent, which reads the current
 * theme on every repaint. Each icon helper hands a drawing lambda to drawnIcon, which paints at
 * double resolution with device pixel ratio 2 so the icon stays sharp on dense screens.
 */
#include "ui/settings/toggle_switch.h"

#include "ui_kit/theme.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace ui {

ToggleSwitch::ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Fixed at the 44×24 size hint, so layouts never stretch the track.
    setFixedSize(sizeHint());
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    const Theme& theme = TovraTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset 1 pixel at the sides and 3 at top and bottom. For 44×24 this gives a 42×18 track at
    // (1, 3), and a radius of half its height (9) makes the ends full half-circles.
    const QRectF track = QRectF(rect()).adjusted(1, 3, -1, -3);
    QColor fill = isChecked() ? theme.colors.primary : theme.line.darker(115);
    // A disabled switch keeps its colour but is faded.
    if (!isEnabled()) fill.setAlphaF(0.45);
    // Focus shows as a 2-pixel ring in the theme's light colour; without focus the track has no
    // outline.
    p.setPen(hasFocus() ? QPen(theme.colors.light, 2) : Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    // The knob keeps 2 pixels clear on each side of the track: an 18-pixel track gives a 14-pixel
    // knob.
    const qreal d = track.height() - 4;
    // The knob sits at the reading direction's end when on.
    const bool atRight = isChecked() != (layoutDirection() == Qt::RightToLeft);
    // For the 42-wide track at x = 1 (right edge 43), the knob sits at 43 − 2 − 14 = 27 on the
    // right or at 3 on the left. Checked in a right-to-left layout therefore puts it at 3.
    const qreal x = atRight ? track.right() - 2 - d : track.left() + 2;
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, d, d));
}

namespace {

template <typename Draw>
QIcon drawnIcon(int size, Draw draw) {
    // Twice the pixels with a device pixel ratio of 2, so the icon measures size×size logical
    // pixels. The lambda is handed the logical size.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw(p, qreal(size));
    return QIcon(pm);
}

}  // namespace

QIcon personIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p, qreal s) {
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // The head is a disc 0.36·s wide, centred across the icon near the top.
        p.drawEllipse(QRectF(s * 0.32, s * 0.08, s * 0.36, s * 0.36));
        QPainterPath body;
        // The body is a rounded block over the lower part, starting just below the head.
        body.addRoundedRect(QRectF(s * 0.14, s * 0.52, s * 0.72, s * 0.44), s * 0.2, s * 0.2);
        p.drawPath(body);
    });
}

QIcon plusIcon(const QColor& color, int size) {
    return drawnIcon(size, [&](QPainter& p, qreal s) {
        // The pen width scales with the icon: 0.16 × 16 ≈ 2.6 pixels at the default size. Round
        // caps soften the four arm ends.
        p.setPen(QPen(color, s * 0.16, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s / 2, s * 0.15), QPointF(s / 2, s * 0.85));
        p.drawLine(QPointF(s * 0.15, s / 2), QPointF(s * 0.85, s / 2));
    });
}

QIcon eyeIcon(const QColor& color, bool open, int size) {
    return drawnIcon(size, [&](QPainter& p, qreal s) {
        p.setPen(QPen(color, s * 0.09));
        p.setBrush(Qt::NoBrush);
        QPainterPath lid;
        lid.moveTo(s * 0.06, s / 2);
        // Two quadratic curves between the same end points, one bulging up and one down, close the
        // lid outline.
        lid.quadTo(s / 2, s * 0.08, s * 0.94, s / 2);
        lid.quadTo(s / 2, s * 0.92, s * 0.06, s / 2);
        p.drawPath(lid);
        p.setBrush(color);
        p.drawEllipse(QPointF(s / 2, s / 2), s * 0.13, s * 0.13);
        // A closed eye adds a slash from bottom-left to top-right, drawn with the pen already set.
        if (!open) p.drawLine(QPointF(s * 0.15, s * 0.85), QPointF(s * 0.85, s * 0.15));
    });
}

}  // namespace ui
