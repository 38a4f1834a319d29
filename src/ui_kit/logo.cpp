/*
 * Draws the brand mark into a pixmap at twice its side, caches one per side in TovraLogo::image,
 * and shows it still in TovraLogo or turning in LiveLogo. reducedMotion prefers the value given to
 * setReducedMotion over the environment variable. LiveLogo checks it only for the spin on first
 * show. Its animation runs from 0 to 1 over 750 ms and repaints on each step, and paintEvent turns
 * that value into a turn about the vertical axis under an amber glow.
 */
#include "ui_kit/logo.h"

#include "ui_kit/theme.h"

#include <QHash>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QtMath>

namespace ui {
namespace {

// A function-local static: empty until setReducedMotion sets it, after which the environment is no
// longer read.
std::optional<bool>& reducedMotionOverride() {
    static std::optional<bool> value;
    return value;
}

// The brand mark: a teal tile holding an amber coin with the shop's initial.
QPixmap drawLogo(int size, LogoVariant variant) {
    const qreal dpr = 2.0;
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0, 0, size, size);
    QLinearGradient tile(box.topLeft(), box.bottomRight());
    tile.setColorAt(0, QColor(0x14, 0xB8, 0xA6));
    tile.setColorAt(1, QColor(0x0B, 0x5A, 0x54));
    p.setPen(Qt::NoPen);
    // The small variant uses a flat fill instead of the gradient and skips the inner ring below.
    p.setBrush(variant == LogoVariant::Full ? QBrush(tile) : QBrush(QColor(0x0F, 0x76, 0x6E)));
    p.drawRoundedRect(box, size * 0.22, size * 0.22);
    const QPointF c = box.center();
    const qreal r = size * 0.32;
    p.setBrush(colors::kAmberLight);
    p.drawEllipse(c, r, r);
    if (variant == LogoVariant::Full) {
        p.setPen(QPen(colors::kAmber, size * 0.025));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(c, r * 0.84, r * 0.84);
    }
    QFont f(kFontFamily);
    // The pixel size never drops below 6: a side of 10 gives int(3.4) = 3, which is raised to 6.
    f.setPixelSize(qMax(6, int(size * 0.34)));
    f.setWeight(QFont::Black);
    p.setFont(f);
    p.setPen(QColor(0x0B, 0x5A, 0x54));
    // The text box sits 5 % of the radius above the coin's centre.
    p.drawText(QRectF(c.x() - r, c.y() - r * 1.05, 2 * r, 2 * r), Qt::AlignCenter, QStringLiteral("ت"));
    return pm;
}

}  // namespace

bool reducedMotion() {
    if (reducedMotionOverride()) return *reducedMotionOverride();
    // Any non-zero integer skips motion; an unset or non-numeric value reads as 0.
    return qEnvironmentVariableIntValue("TOVRA_REDUCED_MOTION") != 0;
}

void setReducedMotion(bool on) {
    reducedMotionOverride() = on;
}

TovraLogo::TovraLogo(int size, QWidget* parent) : QWidget(parent), _size(size) {
    setObjectName(QStringLiteral("tovraLogo"));
    setFixedSize(size, size);
}

QPixmap TovraLogo::image(int size) {
    // Kept for the program's life, holding one pixmap for each distinct side requested.
    static QHash<int, QPixmap> cache;
    auto it = cache.find(size);
    if (it == cache.end()) it = cache.insert(size, drawLogo(size, variantFor(size)));
    return *it;
}

void TovraLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawPixmap(0, 0, image(_size));
}

LiveLogo::LiveLogo(int size, QWidget* parent) : QWidget(parent), _size(size) {
    setObjectName(QStringLiteral("liveLogo"));
    setFixedSize(size, size);
    _spin.setStartValue(0.0);
    _spin.setEndValue(1.0);
    _spin.setDuration(750);
    _spin.setEasingCurve(QEasingCurve::InOutCubic);
    connect(&_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    connect(&_spin, &QVariantAnimation::finished, this, qOverload<>(&QWidget::update));
}

void LiveLogo::spin() {
    // A running spin is left to finish, so hovering or clicking during a turn does not restart it.
    if (spinning()) return;
    _spin.start();
}

void LiveLogo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only the first show may spin; later shows of the same widget do not.
    if (_started) return;
    _started = true;
    if (!reducedMotion()) spin();
}

void LiveLogo::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    spin();
}

void LiveLogo::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    spin();
}

void LiveLogo::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QPixmap logo = TovraLogo::image(_size);
    if (!spinning()) {
        p.drawPixmap(0, 0, logo);
        return;
    }
    const double t = turn();
    // The glow swells and fades with the turn.
    QRadialGradient glow(QPointF(_size / 2.0, _size / 2.0), _size * 0.6);
    QColor amber = colors::kAmberLight;
    // sin(t·π) is 0 at the start and end of the turn, so the glow's alpha peaks at 0.65 halfway.
    amber.setAlphaF(std::sin(t * M_PI) * 0.65);
    glow.setColorAt(0, amber);
    amber.setAlphaF(0);
    glow.setColorAt(1, amber);
    p.fillRect(rect(), glow);
    // About the vertical centre line, always showing the front.
    double angle = t * 2 * M_PI;
    // For angles whose cosine is negative the back would face the viewer. Adding half a turn flips
    // to the matching front view: at t 0.4, 0.8π becomes 1.8π.
    if (std::cos(angle) < 0) angle += M_PI;
    QTransform tr;
    // Translating to the centre, rotating, and translating back turns the picture about its own
    // vertical centre line rather than its left edge.
    tr.translate(_size / 2.0, _size / 2.0);
    tr.rotate(qRadiansToDegrees(angle), Qt::YAxis);
    tr.translate(-_size / 2.0, -_size / 2.0);
    p.setTransform(tr);
    p.drawPixmap(0, 0, logo);
}

}  // namespace ui
