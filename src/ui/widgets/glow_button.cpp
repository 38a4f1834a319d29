/*
 * Paints GlowButton: a rounded fill whose colour comes from fillColor, a halo and bright border
 * while hovered, a fainter border while selected, and a box shrunk about its centre while pressed.
 * Enter and leave events set the hover flag, and the pressed and released signals repaint, so the
 * shrink shows as soon as the press starts and ends. The size hints come from the layout holding
 * the child, whose margins are the inset.
 */
#include "ui/widgets/glow_button.h"

#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

namespace ui {
namespace {

QColor withAlpha(QColor c, double opacity) {
    // Scales the alpha the colour already has rather than replacing it: a colour at alpha 0.5 with
    // opacity 0.6 ends at 0.3.
    c.setAlphaF(float(c.alphaF() * opacity));
    return c;
}

// Colour b at its own opacity laid over a.
QColor over(const QColor& a, const QColor& b) {
    const double ab = b.alphaF(), aa = a.alphaF();
    // Source-over compositing: the result's alpha is b's plus the part of a showing through, so b
    // at 0.3 over an opaque a gives 1.0.
    const double out = ab + aa * (1 - ab);
    // Two fully transparent colours give transparent black, which keeps the mix below from
    // dividing by zero.
    if (out <= 0) return QColor(0, 0, 0, 0);
    // Each channel is weighted by its share of the result's alpha, so the colour returned is not
    // premultiplied.
    auto mix = [&](double x, double y) { return (y * ab + x * aa * (1 - ab)) / out; };
    QColor c;
    c.setRgbF(float(mix(a.redF(), b.redF())), float(mix(a.greenF(), b.greenF())),
              float(mix(a.blueF(), b.blueF())), float(out));
    return c;
}

}  // namespace

GlowButton::GlowButton(QWidget* child, const QColor& base, const QColor& glow, int radius, int inset,
                       QWidget* parent)
    : QAbstractButton(parent), _child(child), _base(base), _glow(glow), _radius(radius) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    if (child) {
        child->setParent(this);
        // Mouse events pass through the child, so a click anywhere on the button reaches the
        // button.
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(child);
    }
    connect(this, &QAbstractButton::pressed, this, qOverload<>(&QWidget::update));
    connect(this, &QAbstractButton::released, this, qOverload<>(&QWidget::update));
}

void GlowButton::setSelected(bool on) {
    _selected = on;
    update();
}

void GlowButton::setBase(const QColor& base) {
    _base = base;
    update();
}

void GlowButton::setGlow(const QColor& glow) {
    _glow = glow;
    update();
}

QColor GlowButton::glowColor() const {
    return _glow.isValid() ? _glow : blendWhite(TovraTheme::current().colors.primary, 0.45);
}

QColor GlowButton::fillColor() const {
    if (!_hovered) return _base;
    // A nearly transparent base (alpha under 0.2) gets the stronger overlay, 0.34 instead of 0.28,
    // so the hover still shows over it.
    return over(_base, withAlpha(glowColor(), _base.alphaF() < 0.2 ? 0.34 : 0.28));
}

void GlowButton::enterEvent(QEnterEvent* event) {
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlowButton::leaveEvent(QEvent* event) {
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QSize GlowButton::sizeHint() const {
    return layout() ? layout()->sizeHint() : QSize(40, 40);
}

QSize GlowButton::minimumSizeHint() const {
    return layout() ? layout()->minimumSize() : QSize(20, 20);
}

void GlowButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The box is inset by one pixel, so the 1.4 px border and the antialiased edge stay inside the
    // widget.
    QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (isDown()) {
        // Pressed: 96 % of its size, about its centre.
        const QPointF c = box.center();
        // Going 0.48 of the size each way from the centre gives 96 %: a 100-wide box becomes 96
        // wide, still centred.
        box = QRectF(c.x() - box.width() * 0.48, c.y() - box.height() * 0.48, box.width() * 0.96,
                     box.height() * 0.96);
    }
    const QColor glow = glowColor();
    if (_hovered) {
        // The halo: two soft rings in the glow colour, drawn inside the button's own area.
        for (const auto& [opacity, spread] : {std::pair{0.35, 0.0}, {0.75, 1.0}}) {
            QPainterPath ring;
            ring.addRoundedRect(box.adjusted(spread, spread, -spread, -spread), _radius, _radius);
            p.setPen(QPen(withAlpha(glow, opacity * 0.6), 3));
            p.drawPath(ring);
        }
    }
    QPainterPath path;
    path.addRoundedRect(box, _radius, _radius);
    // The fill is drawn after the rings and covers their inner half, so the halo shows mostly at
    // the edge.
    p.fillPath(path, fillColor());
    if (_hovered || _selected) {
        // Under the pointer the border is drawn at 0.95 opacity, whether or not the button is
        // selected; selected alone gives 0.55.
        p.setPen(QPen(withAlpha(glow, _hovered ? 0.95 : 0.55), 1.4));
        p.drawPath(path);
    }
}

}  // namespace ui
