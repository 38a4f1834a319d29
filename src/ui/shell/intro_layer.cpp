/*
 * Draws a timed splash over its parent: a coin falls, spins and lands with rings, sparks and a
 * flash, then breathes until start-up is ready, then fades out and deletes itself. Three
 * QVariantAnimations from 0 to 1 drive it: enter, a looping idle and leave. paintIntro turns their
 * current values into one frame and keeps no state of its own. check starts the leave once the
 * minimum time has passed, the entrance has reached its end and AppFace reports ready; each of
 * those events calls check. An event filter keeps the layer covering its parent and on top.
 */
#include "ui/shell/intro_layer.h"

#include "core/constants.h"
#include "ui/shell/app_face.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QtMath>

namespace ui {
namespace {

// The entrance progress t mapped onto [begin, end], then through the curve.
double part(double t, double begin, double end, QEasingCurve::Type curve = QEasingCurve::OutQuad) {
    // Maps t into the window and clamps it: for t = 0.6 in [0.55, 0.72], x = 0.05/0.17 ≈ 0.29.
    // Before begin x is 0, after end it is 1.
    const double x = qBound(0.0, (t - begin) / (end - begin), 1.0);
    return QEasingCurve(curve).valueForProgress(x);
}

QColor amber(double opacity) {
    QColor c = colors::kAmberLight;
    // Opacity is clamped into [0, 1], so callers can pass raw expressions such as (1 - q) * 0.8.
    c.setAlphaF(qBound(0.0, opacity, 1.0));
    return c;
}

}  // namespace

void paintIntro(QPainter& p, const QSizeF& area, const QColor& background, const IntroFrame& f) {
    const double t = f.enter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    // The leave progress fades everything drawn in this frame, background included.
    p.setOpacity(1 - f.leave);
    p.fillRect(QRectF(QPointF(0, 0), area), background);
    const double fall = part(t, 0, 0.55, QEasingCurve::InQuad);
    const double land = part(t, 0.55, 0.72, QEasingCurve::OutBack);
    const double spin = part(t, 0, 0.62, QEasingCurve::OutQuad);
    const double impact = part(t, 0.55, 0.72, QEasingCurve::Linear);
    const double shine = part(t, 0.72, 0.9, QEasingCurve::InOutQuad);
    const double name = part(t, 0.68, 0.82);
    const double slogan = part(t, 0.78, 0.92);
    const double breath = f.entered ? (1 - std::cos(2 * M_PI * f.idle)) / 2 : 0;
    // During the fall (t < 0.55) the scale grows from 0.35 to 1.22. It then settles back toward 1
    // as land goes to 1, and OutBack lets it overshoot briefly. At t = 0.55 land is 0, so the
    // scale is still 1.22.
    double scale = t < 0.55 ? 0.35 + 0.87 * fall : 1.22 - 0.22 * land;
    scale *= 1 + 0.035 * breath;
    // Shake and flash apply only strictly inside the impact window, so both are zero before the
    // landing and once it is over.
    const bool hit = impact > 0 && impact < 1;
    // The amplitude decays linearly: at impact 0.1 the shake is sin(3)·12·0.9 ≈ 1.5px.
    const double shake = hit ? std::sin(30 * impact) * 12 * (1 - impact) : 0;
    const double flash = hit ? (1 - impact) * (1 - impact) : 0;
    // Glow rises with the fall to 0.5, then fades after the landing; in idle it follows the
    // breath, whichever value is larger.
    const double glow = std::max(breath, t > 0.55 ? 1 - part(t, 0.55, 1) : 0.5 * fall);
    // turn starts at 16π, eight full turns, and reaches 0 as spin ends at t = 0.62.
    const double turn = (1 - spin) * 16 * M_PI;
    const QPointF centre(area.width() / 2, area.height() / 2 - 50);
    // The rings grow with the longer side: the outer one ends at a radius of 0.6 of it plus 85.
    const double longer = std::max(area.width(), area.height());

    // 1. The veil that lifts as the coin lands.
    p.fillRect(QRectF(QPointF(0, 0), area), QColor(0, 0, 0, int(255 * (1 - part(t, 0.55, 0.75)) * 0.55)));
    // 2. Shock wave: two rings.
    const double shock = part(t, 0.55, 0.9, QEasingCurve::OutCubic);
    if (shock > 0 && shock < 1)
        for (double q : {shock, (shock - 0.2) / 0.8}) {
            if (q <= 0) continue;
            p.setPen(QPen(amber((1 - q) * 0.8), (1 - q) * 10 + 1));
            p.setBrush(Qt::NoBrush);
            const double r = 0.6 * longer * q + 85;
            p.drawEllipse(centre, r, r);
        }
    // 3. Burst of sparks.
    const double burst = part(t, 0.55, 1, QEasingCurve::OutCubic);
    if (burst > 0 && burst < 1) {
        p.setPen(Qt::NoPen);
        p.setBrush(amber(1 - burst));
        // 24 sparks at 15° steps; the even ones travel farther and are larger.
        for (int i = 0; i < 24; ++i) {
            const double a = 2 * M_PI * i / 24;
            const bool even = i % 2 == 0;
            const double dist = 110 + (even ? 1.0 : 0.7) * 260 * burst;
            const double r = (even ? 5 : 3.5) * (1 - burst / 2);
            p.drawEllipse(centre + QPointF(std::cos(a) * dist, std::sin(a) * dist), r, r);
        }
    }
    // 4. Orbiting sparks while breathing.
    if (f.entered) {
        p.setPen(Qt::NoPen);
        for (int i = 0; i < 3; ++i) {
            // Three sparks 120° apart at radius 118, turning once per idle loop.
            const double a = 2 * M_PI * i / 3 + 2 * M_PI * f.idle;
            p.setBrush(amber(0.55 + 0.35 * std::sin(a)));
            p.drawEllipse(centre + QPointF(std::cos(a) * 118, std::sin(a) * 118), 6, 6);
        }
    }
    // 5. The centre group: coin, name, slogan.
    const QPointF shift(shake, 0.6 * shake);
    const QPointF c = centre + shift;
    const double logo = 170;
    if (glow > 0) {
        QRadialGradient g(c, logo / 2 + 70);
        g.setColorAt(0.5, amber(glow * 0.6));
        g.setColorAt(1, amber(0));
        p.setPen(Qt::NoPen);
        p.setBrush(g);
        p.drawEllipse(c, logo / 2 + 70, logo / 2 + 70);
    }
    // When cos(angle) < 0 the face would show mirrored; turning it by π keeps the logo drawn the
    // right way round.
    double angle = turn;
    if (std::cos(angle) < 0) angle += M_PI;
    QTransform coin;
    coin.translate(c.x(), c.y());
    coin.scale(scale, scale);
    // The coin tilts 0.3 rad about X during the fall, and the tilt vanishes as it lands.
    coin.rotate(qRadiansToDegrees((1 - land) * 0.3), Qt::XAxis);
    coin.rotate(qRadiansToDegrees(angle), Qt::YAxis);
    coin.translate(-logo / 2, -logo / 2);
    // The rim is drawn only while turn is above zero, that is until t = 0.62.
    if (turn > 0) {
        // The rim: gold discs a little behind the face while it spins.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xA9, 0x79, 0x1C));
        for (int depth : {12, 10, 8, 6, 4, 2}) {
            // Six discs shifted sideways by sin(angle) give the coin an edge. The shift comes
            // before the coin transform, so it is measured in the logo's own space.
            p.setTransform(QTransform().translate(depth * std::sin(angle) * 0.5, 0) * coin);
            p.drawEllipse(QPointF(logo / 2, logo / 2), 78, 78);
        }
    }
    p.setTransform(coin);
    QPixmap face = TovraLogo::image(int(logo));
    // The sweep is painted with SourceAtop onto the returned pixmap, so it lights only the logo's
    // opaque pixels.
    if (shine > 0 && shine < 1) {
        QPainter fp(&face);
        fp.setCompositionMode(QPainter::CompositionMode_SourceAtop);
        // at runs from -0.2 to 1.2, so the bright band enters and leaves fully; each stop is
        // clamped into [0, 1].
        const double at = 1.4 * shine - 0.2;
        QLinearGradient sweep(0, 0, logo, logo);
        sweep.setColorAt(qBound(0.0, at - 0.18, 1.0), QColor(255, 255, 255, 0));
        sweep.setColorAt(qBound(0.0, at, 1.0), QColor(255, 255, 255, 190));
        sweep.setColorAt(qBound(0.0, at + 0.18, 1.0), QColor(255, 255, 255, 0));
        fp.fillRect(QRectF(0, 0, logo, logo), sweep);
    }
    p.drawPixmap(QPointF(0, 0), face);
    p.resetTransform();
    QFont nameFont(kFontFamily);
    nameFont.setPointSize(44);
    nameFont.setWeight(QFont::Black);
    p.setFont(nameFont);
    p.setPen(QColor(255, 255, 255, int(255 * name)));
    // The name slides up 14px while it fades in.
    const double top = c.y() + logo / 2 + 22 + (1 - name) * 14;
    const QRectF nameBox(0, top, area.width(), QFontMetricsF(nameFont).height());
    p.drawText(nameBox.translated(shift.x(), 0), Qt::AlignHCenter | Qt::AlignTop, core::kAppName());
    QFont sloganFont(kFontFamily);
    sloganFont.setPointSize(19);
    sloganFont.setWeight(QFont::DemiBold);
    p.setFont(sloganFont);
    p.setPen(amber(slogan));
    p.drawText(QRectF(0, nameBox.bottom() + 6, area.width(), QFontMetricsF(sloganFont).height())
                   .translated(shift.x(), 0),
               Qt::AlignHCenter | Qt::AlignTop, core::kTagline());
    // 6. The flash of the landing.
    if (flash > 0) p.fillRect(QRectF(QPointF(0, 0), area), amber(flash * 0.6));
    p.restore();
}

IntroLayer::IntroLayer(const QColor& background, AppFace& face, QWidget* parent)
    : QWidget(parent), _background(background), _face(face) {
    setObjectName(QStringLiteral("introLayer"));
    setProperty("inputCover", false);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (auto* a : {&_enter, &_idle, &_leave}) {
        a->setStartValue(0.0);
        a->setEndValue(1.0);
        connect(a, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    _enter.setDuration(kEnterMs);
    _idle.setDuration(kIdleMs);
    _idle.setLoopCount(-1);
    _leave.setDuration(kLeaveMs);
    connect(&_enter, &QVariantAnimation::finished, this, [this] {
        _idle.start();
        check();
    });
    connect(&_leave, &QVariantAnimation::finished, this, [this] {
        emit finished();
        deleteLater();
    });
    connect(&_face, &AppFace::readyChanged, this, &IntroLayer::check);
    // The leave needs both the minimum time and a ready start-up. Each timer or signal calls
    // check, and whichever comes last starts the leave.
    QTimer::singleShot(kMinMs, this, [this] {
        _minTime = true;
        check();
    });
    // This delayed go returns at once if the entrance is already running or done, so the direct
    // call below and this one start it only once.
    QTimer::singleShot(kStartMs, this, &IntroLayer::go);
    // The logo is drawn, not loaded: it is ready at once, so the entrance starts now.
    TovraLogo::image(170);
    go();
    // The layer covers the parent from the start; the event filter keeps it that way.
    setGeometry(parent->rect());
    parent->installEventFilter(this);
    raise();
}

IntroFrame IntroLayer::frame() const {
    // Entered means stopped at the full duration, not merely stopped: before the entrance starts
    // it is stopped at time 0.
    const bool entered = _enter.state() != QAbstractAnimation::Running && _enter.currentTime() >= kEnterMs;
    return {_enter.currentValue().toDouble(), _idle.currentValue().toDouble(),
            _leave.currentValue().toDouble(), entered};
}

void IntroLayer::go() {
    // Runs the entrance at most once.
    if (_enter.state() == QAbstractAnimation::Running || _enter.currentTime() >= kEnterMs) return;
    // With reduced motion the entrance jumps straight to its end and idle starts at once.
    if (reducedMotion()) {
        _enter.setCurrentTime(kEnterMs);  // skipped to its end
        _idle.start();
        check();
        return;
    }
    _enter.start();
}

void IntroLayer::check() {
    // _leaving makes the leave start only once, however many events call check.
    if (_leaving || !_minTime) return;
    if (_enter.currentTime() < kEnterMs || !_face.ready()) return;
    _leaving = true;
    _leave.start();
}

bool IntroLayer::eventFilter(QObject* watched, QEvent* event) {
    // ChildAdded is watched too, because a child added to the parent later would cover the layer,
    // so the layer is raised again.
    if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded)) {
        setGeometry(parentWidget()->rect());
        raise();
    }
    // Returns false, so the parent still receives all its events.
    return false;
}

void IntroLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paintIntro(p, size(), _background, frame());
}

void IntroLayer::mousePressEvent(QMouseEvent*) {
    // Clicks stop here: nothing under the splash reacts while it shows.
}

}  // namespace ui
