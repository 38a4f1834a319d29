/*
 * Provides the manager face's own small widgets, built from Qt layouts and custom painting. MCard
 * draws its rounded background in paintEvent and calls its tap callback on release. StatTile
 * stacks its badge, value and labels in the QVBoxLayout that MCard creates. Dot repaints on every
 * tick of a looping QVariantAnimation to draw its fading halo. MgrLangSwitch changes the app
 * language and layout direction, then reports the change through the application callback and its
 * own signal. Every text goes through plainLabel.
 */
#include "manager/mgr_kit.h"

#include "core/i18n.h"
#include "ui/shell/tovra_app.h"
#include "ui/theme.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace manager {

QLabel* plainLabel(const QString& text, QWidget* parent, int pointSize, bool bold) {
    auto* label = new QLabel(text, parent);
    // With plain text, any markup in the text shows literally instead of being rendered.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    // A pointSize of 0 or below keeps the inherited font size.
    if (pointSize > 0) f.setPointSize(pointSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

MCard::MCard(QWidget* child, QWidget* parent, int padding, std::function<void()> onTap,
             std::optional<std::pair<QColor, QColor>> gradient)
    : QFrame(parent), _onTap(std::move(onTap)), _gradient(std::move(gradient)) {
    setObjectName(QStringLiteral("mcard"));
    // This is the layout that StatTile later fetches through layout() and fills.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    if (child) layout->addWidget(child);
    // The pointing cursor appears only when a tap callback is given.
    if (_onTap) setCursor(Qt::PointingHandCursor);
}

void MCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ui::Theme& t = ui::TovraTheme::current();
    // On a light theme the card leaves 3 px at the bottom for the shadow; the dark theme draws no
    // shadow and insets evenly.
    QRectF r = QRectF(rect()).adjusted(1, 1, -1, t.dark ? -1 : -3);
    if (!t.dark) {
        // A soft shadow below the card.
        for (int i = 3; i >= 1; --i) {
            QPainterPath shadow;
            shadow.addRoundedRect(r.translated(0, i), 22, 22);
            p.fillPath(shadow, QColor(0, 0, 0, 6));
        }
    }
    QPainterPath path;
    path.addRoundedRect(r, 22, 22);
    if (_gradient) {
        // The gradient runs diagonally from the top-left corner to the bottom-right.
        QLinearGradient g(r.topLeft(), r.bottomRight());
        g.setColorAt(0, _gradient->first);
        g.setColorAt(1, _gradient->second);
        p.fillPath(path, g);
    } else {
        p.fillPath(path, t.surface);
    }
}

void MCard::mouseReleaseEvent(QMouseEvent* event) {
    // The callback fires only when the release lands inside the card, so dragging off before
    // letting go cancels the tap; the base handler runs either way.
    if (_onTap && rect().contains(event->position().toPoint())) _onTap();
    QFrame::mouseReleaseEvent(event);
}

Dot::Dot(QColor color, bool pulse, int size, QWidget* parent) : QWidget(parent), _color(color), _size(size) {
    // The square is twice the dot's size because the halo's diameter, size*(1+t), reaches 2*size
    // at the end of each loop.
    setFixedSize(2 * size, 2 * size);
    _anim.setStartValue(0.0);
    _anim.setEndValue(1.0);
    _anim.setDuration(1400);
    // A loop count of -1 repeats forever, and each valueChanged triggers a repaint.
    _anim.setLoopCount(-1);
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setPulse(pulse);
}

void Dot::setPulse(bool pulse) {
    // Starting only when not already running keeps a repeated setPulse(true) from restarting the
    // halo's phase.
    if (pulse && !pulsing()) _anim.start();
    else if (!pulse && pulsing()) _anim.stop();
    update();
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c(width() / 2.0, height() / 2.0);
    if (pulsing()) {
        const double t = _anim.currentValue().toDouble();
        QColor halo = _color;
        // For example, at t = 0.5 the halo has alpha 0.175 and a diameter of 1.5 times the size.
        halo.setAlphaF(float(0.35 * (1 - t)));
        p.setBrush(halo);
        const double d = _size * (1 + t);
        p.drawEllipse(c, d / 2, d / 2);
    }
    p.setBrush(_color);
    p.drawEllipse(c, _size / 2.0, _size / 2.0);
}

StatTile::StatTile(const QString& label, const QString& value, const QString& icon, QColor color,
                   std::optional<QString> sub, QWidget* parent)
    : MCard(nullptr, parent, 14) {
    // The tile passes no child to MCard, so its layout starts empty and the widgets below fill it
    // in order.
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    auto* badge = plainLabel(icon, this, 14);
    badge->setFixedSize(36, 36);
    badge->setAlignment(Qt::AlignCenter);
    // The badge background is the tile colour at 0.12 alpha, and the icon text uses the full
    // colour.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; color: %2;")
                             .arg(ui::rgba(color, 0.12), color.name()));
    box->addWidget(badge);
    auto* v = plainLabel(value, this, 18, true);
    // Unlike other labels, the value does not wrap, so a figure stays on one line.
    v->setWordWrap(false);
    v->setObjectName(QStringLiteral("statValue"));
    box->addWidget(v);
    auto* l = plainLabel(label, this, 9, true);
    ui::setTone(l, QStringLiteral("muted"));
    box->addWidget(l);
    if (sub) {
        auto* s = plainLabel(*sub, this, 9, true);
        s->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        box->addWidget(s);
    }
}

SectionTitle::SectionTitle(const QString& text, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 12, 4, 4);
    // The stretch factor of 1 lets the title take the spare width and pushes trailing to the far
    // end.
    row->addWidget(plainLabel(text, this, 14, true), 1);
    if (trailing) row->addWidget(trailing);
}

EmptyState::EmptyState(const QString& icon, const QString& title, std::optional<QString> subtitle, QWidget* action,
                       QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    // The matching stretches above and below centre the column vertically.
    col->addStretch();
    auto* i = plainLabel(icon, this, 40);
    i->setAlignment(Qt::AlignCenter);
    i->setStyleSheet(QStringLiteral("color: %1;").arg(ui::rgba(ui::TovraTheme::current().colors.primary, 0.5)));
    col->addWidget(i);
    auto* t = plainLabel(title, this, 14, true);
    t->setAlignment(Qt::AlignCenter);
    col->addWidget(t);
    if (subtitle) {
        auto* s = plainLabel(*subtitle, this);
        s->setAlignment(Qt::AlignCenter);
        ui::setTone(s, QStringLiteral("muted"));
        col->addWidget(s);
    }
    if (action) col->addWidget(action, 0, Qt::AlignCenter);
    col->addStretch();
}

MgrLangSwitch::MgrLangSwitch(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* group = new QButtonGroup(this);
    // A QButtonGroup is exclusive by default, so only one of the two buttons can be checked at a
    // time.
    for (const auto& [code, name] : {std::pair{"ar", "العربية"}, std::pair{"en", "English"}}) {
        auto* b = new QPushButton(QString::fromUtf8(name), this);
        b->setObjectName(QStringLiteral("lang_") + QString::fromLatin1(code));
        b->setCheckable(true);
        b->setChecked(i18n::appLang() == QString::fromLatin1(code));
        ui::setButtonKind(b, b->isChecked() ? QStringLiteral("filled") : QStringLiteral("outlined"));
        group->addButton(b);
        row->addWidget(b);
        const QString lang = QString::fromLatin1(code);
        connect(b, &QPushButton::clicked, this, [this, lang] {
            i18n::setAppLang(lang);
            // "en" switches to left-to-right; every other language sets right-to-left.
            qApp->setLayoutDirection(lang == QStringLiteral("en") ? Qt::LeftToRight : Qt::RightToLeft);
            // The application callback is called only when it is set, and the signal is emitted
            // after it.
            if (ui::onLangChanged()) ui::onLangChanged()(lang);
            emit langChanged(lang);
        });
    }
}

}  // namespace manager
