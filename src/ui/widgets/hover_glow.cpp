/*
 * Implements HoverGlow, where a single animated value from 0 to 1 drives the whole effect. Enter
 * and leave events restart the animation from the current value toward 1 or 0, and each step calls
 * place, which lifts the child, lays the GlowFront overlay over it and sets the shadow's alpha.
 * GlowFront reads the same value through glow() when it paints.
 */
#include "ui/widgets/hover_glow.h"

#include "ui_kit/theme.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

namespace ui {
namespace {

// The fill and border in front of the child; it never takes a click.
class GlowFront final : public QWidget {
  public:
    GlowFront(const HoverGlow* owner, int radius, QWidget* parent)
        : QWidget(parent), _owner(owner), _radius(radius) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const double g = _owner->glow();
        // At zero glow nothing is painted, so the overlay is invisible while the tile is at rest.
        if (g <= 0) return;
        const Theme& t = TovraTheme::current();
        QColor fill = t.colors.primary, line = t.colors.primary;
        // Both alphas scale with the glow value; dark themes use the stronger pair, so a dark fill
        // at g 0.5 has alpha 0.05.
        fill.setAlphaF((t.dark ? 0.10 : 0.045) * g);
        line.setAlphaF((t.dark ? 0.95 : 0.75) * g);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.7, 0.7, -0.7, -0.7), _radius, _radius);
        p.fillPath(path, fill);
        p.setPen(QPen(line, 1.4));
        p.drawPath(path);
    }

  private:
    const HoverGlow* _owner;
    int _radius;
};

}  // namespace

HoverGlow::HoverGlow(QWidget* child, int radius, QWidget* parent)
    : QWidget(parent), _child(child), _radius(radius) {
    setObjectName(QStringLiteral("hoverGlow"));
    _child->setParent(this);
    _shadow = new QGraphicsDropShadowEffect(this);
    _shadow->setOffset(0, 3);
    _shadow->setBlurRadius(14);
    // The shadow starts transparent; place gives it a colour in proportion to the glow value.
    _shadow->setColor(Qt::transparent);
    _child->setGraphicsEffect(_shadow);
    _front = new GlowFront(this, radius, this);
    _anim.setDuration(160);
    _anim.setEasingCurve(QEasingCurve::OutCubic);
    _anim.setStartValue(0.0);
    // With both ends at 0, glow() reads 0 before the first hover.
    _anim.setEndValue(0.0);
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this] { place(); });
    setMinimumSize(_child->minimumSizeHint());
}

void HoverGlow::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    setHovered(true);
}

void HoverGlow::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(false);
}

void HoverGlow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void HoverGlow::setHovered(bool on) {
    if (on == _hovered) return;
    _hovered = on;
    _anim.stop();
    // Starting from the current value means a fade cut off halfway turns back from where it is
    // instead of jumping to an end.
    _anim.setStartValue(glow());
    _anim.setEndValue(on ? 1.0 : 0.0);
    _anim.start();
}

void HoverGlow::place() {
    const double g = glow();
    // A 200 px tile at full glow is lifted by qRound(200 × 0.015) = 3 px.
    const int lift = qRound(height() * 0.015 * g);
    _child->setGeometry(rect().translated(0, -lift));
    // The overlay follows the child's shifted geometry and is raised above it, so it is painted in
    // front.
    _front->setGeometry(_child->geometry());
    _front->raise();
    QColor shadow = TovraTheme::current().colors.primary;
    shadow.setAlphaF((TovraTheme::current().dark ? 0.55 : 0.28) * g);
    _shadow->setColor(shadow);
    _front->update();
}

}  // namespace ui
