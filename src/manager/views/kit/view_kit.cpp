/*
 * Builds the manager face's small widgets on Qt, most of them custom-painted. MCard paints the
 * card and reports taps. StatTile and HealthChip fill the QVBoxLayout that MCard creates, and both
 * update in place through setValue. HourBars computes bar heights from a per-hour map and grows
 * them with a QVariantAnimation; _barRect is the single geometry that painting, hit-testing and
 * tooltips share. PullToRefresh watches a viewport's mouse events. The language switch sets the
 * app language and direction, then notifies listeners.
 */
#include "manager/views/kit/view_kit.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/views/kit/icons.h"
#include "ui_kit/card_list.h"
#include "ui_kit/manager_face.h"
#include "ui_kit/sales_chart.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTime>
#include <QToolTip>
#include <QHelpEvent>
#include <algorithm>
#include <utility>
#include <QVBoxLayout>

namespace manager::views {

// A pointSize of 0 or less keeps the inherited size. Word wrap is on unless the caller turns it
// off.
QLabel* plainLabel(const QString& text, QWidget* parent, int pointSize, bool bold) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    QFont f = label->font();
    if (pointSize > 0) f.setPointSize(pointSize);
    f.setBold(bold);
    label->setFont(f);
    return label;
}

QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout*& column, const QMargins& margins, int spacing) {
    auto* scroll = new QScrollArea(parent);
    // A resizable widget tracks the viewport's width, so content wraps instead of scrolling
    // sideways.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    column = new QVBoxLayout(body);
    column->setContentsMargins(margins);
    column->setSpacing(spacing);
    scroll->setWidget(body);
    return scroll;
}

PullToRefresh::PullToRefresh(QAbstractScrollArea* area, std::function<void()> onPull)
    : QObject(area->viewport()), _area(area), _onPull(std::move(onPull)) {
    area->viewport()->installEventFilter(this);
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const QScrollBar* bar = _area->verticalScrollBar();
            // A press away from the top clears the start, so releasing that drag never refreshes.
            if (bar->value() == bar->minimum()) _startY = int(static_cast<QMouseEvent*>(event)->position().y());
            else _startY.reset();
            break;
        }
        case QEvent::MouseButtonRelease: {
            // The exchange clears the start, so each press can trigger at most once.
            const std::optional<int> start = std::exchange(_startY, std::nullopt);
            // A press at y 100 released at y 185 pulls 85 px and refreshes; a release at y 170
            // pulls 70 and does not.
            if (start && static_cast<QMouseEvent*>(event)->position().y() - *start >= kPullDistance && _onPull) _onPull();
            break;
        }
        default: break;
    }
    // The filter only observes; the base returns false, so the viewport still gets every event.
    return QObject::eventFilter(watched, event);
}

void setIfChanged(QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
}

MCard::MCard(QWidget* child, QWidget* parent, int padding, std::function<void()> onTap,
             std::optional<std::pair<QColor, QColor>> gradient)
    : QFrame(parent), _onTap(std::move(onTap)), _gradient(std::move(gradient)) {
    setObjectName(QStringLiteral("mcard"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    // StatTile and HealthChip pass no child and fill layout() themselves.
    if (child) layout->addWidget(child);
    if (_onTap) setCursor(Qt::PointingHandCursor);
}

void MCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF r = rect();
    if (_gradient) {
        // The gradient runs diagonally across the rectangle that ui::cardSurface returns for r.
        const QRectF surface = ui::cardSurface(r);
        QLinearGradient g(surface.topLeft(), surface.bottomRight());
        g.setColorAt(0, _gradient->first);
        g.setColorAt(1, _gradient->second);
        ui::paintCard(p, r, g);
    } else {
        ui::paintCard(p, r, ui::TovraTheme::current().surface);
    }
}

void MCard::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the card, as when the finger drags off, does not count as a tap.
    if (_onTap && rect().contains(event->position().toPoint())) _onTap();
    QFrame::mouseReleaseEvent(event);
}

Dot::Dot(QColor color, bool pulse, int size, QWidget* parent) : QWidget(parent), _color(color), _size(size) {
    // The square is twice the size, so the widest halo fits: size*(1+t) reaches 2*size at t = 1.
    setFixedSize(2 * size, 2 * size);
    _anim.setStartValue(0.0);
    _anim.setEndValue(1.0);
    _anim.setDuration(1400);
    // A loop count of -1 repeats until stopped.
    _anim.setLoopCount(-1);
    connect(&_anim, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setPulse(pulse);
}

void Dot::setPulse(bool pulse) {
    // Starting only when stopped keeps the loop's phase when setPulse(true) repeats, as
    // HealthChip::setValue does on every update.
    if (pulse && !pulsing()) _anim.start();
    else if (!pulse && pulsing()) _anim.stop();
    update();
}

void Dot::setColor(QColor color) {
    if (color == _color) return;
    _color = color;
    update();
}

void Dot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF c(width() / 2.0, height() / 2.0);
    if (pulsing()) {
        // With size 8 and t = 0.5, the halo is 12 px across at alpha 0.175. At t = 0 it hides
        // under the dot, and near t = 1 it is 16 px and almost transparent.
        const double t = _anim.currentValue().toDouble();
        QColor halo = _color;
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
    // The cast relies on MCard's constructor having made a QVBoxLayout.
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    auto* badge = iconLabel(icon, color, 20, this);
    badge->setFixedSize(36, 36);
    // The badge background is the colour at 12 % alpha, and the icon is in the full colour.
    badge->setStyleSheet(QStringLiteral("background: %1; border-radius: 10px; color: %2;")
                             .arg(ui::rgba(color, 0.12), color.name()));
    box->addWidget(badge);
    _value = plainLabel(value, this, 18, true);
    _value->setWordWrap(false);
    _value->setObjectName(QStringLiteral("statValue"));
    box->addWidget(_value);
    auto* l = plainLabel(label, this, 9, true);
    ui::setTone(l, QStringLiteral("muted"));
    box->addWidget(l);
    _sub = plainLabel(QString(), this, 9, true);
    _sub->setObjectName(QStringLiteral("statSub"));
    _sub->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    box->addWidget(_sub);
    // The value is already shown; this call sets the sub-line and whether it is visible.
    setValue(value, std::move(sub));
}

void StatTile::setValue(const QString& value, std::optional<QString> sub) {
    if (_value->text() != value) _value->setText(value);
    const QString line = sub.value_or(QString());
    if (_sub->text() != line) _sub->setText(line);
    // Only nullopt hides the line; an empty string keeps an empty line visible.
    _sub->setVisible(sub.has_value());
}

namespace {

// A one-line label that ends in an ellipsis when its text is wider than it is.
class ElidedLabel : public QLabel {
  public:
    ElidedLabel(QString text, QWidget* parent) : QLabel(parent), _full(std::move(text)) {
        setTextFormat(Qt::PlainText);
        setWordWrap(false);
        // Ignored width keeps a long text from widening the row; eliding makes it fit instead.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setText(_full);
    }

    void setFull(const QString& text) {
        if (text == _full) return;
        _full = text;
        _elide();
    }

  protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        // Each resize changes the width available, so the text is elided again.
        _elide();
    }

  private:
    // _full keeps the whole text, so a wider label shows more of it again.
    void _elide() { setText(fontMetrics().elidedText(_full, Qt::ElideRight, contentsRect().width())); }

    QString _full;
};

}  // namespace

HealthChip::HealthChip(const QString& icon, const QString& label, const QString& value, QColor color, bool live,
                       QWidget* parent)
    : MCard(nullptr, parent, 10), _icon(icon) {
    setObjectName(QStringLiteral("healthChip"));
    // Ignored width with stretch 1 makes the chips in a row share its width equally, whatever
    // their text.
    QSizePolicy share(QSizePolicy::Ignored, QSizePolicy::Preferred);
    share.setHorizontalStretch(1);
    setSizePolicy(share);
    auto* box = qobject_cast<QVBoxLayout*>(layout());
    box->setSpacing(2);
    auto* top = new QHBoxLayout();
    top->addStretch();
    _iconLabel = iconLabel(icon, color, 20, this);
    top->addWidget(_iconLabel);
    _dot = new Dot(color, live, 8, this);
    _dot->setObjectName(QStringLiteral("healthDot"));
    top->addWidget(_dot);
    top->addStretch();
    box->addLayout(top);
    auto* l = new ElidedLabel(label, this);
    l->setObjectName(QStringLiteral("healthLabel"));
    l->setAlignment(Qt::AlignCenter);
    ui::setTone(l, QStringLiteral("muted"));
    QFont small = l->font();
    small.setPointSize(9);
    l->setFont(small);
    box->addWidget(l);
    auto* v = new ElidedLabel(value, this);
    v->setObjectName(QStringLiteral("healthValue"));
    v->setAlignment(Qt::AlignCenter);
    QFont bold = v->font();
    bold.setBold(true);
    v->setFont(bold);
    v->setToolTip(value);
    _value = v;
    box->addWidget(v);
    _paintIn(color);
}

void HealthChip::setValue(const QString& value, QColor color, bool live) {
    // _value is always the ElidedLabel built in the constructor.
    static_cast<ElidedLabel*>(_value)->setFull(value);
    _value->setToolTip(value);
    // The dot's colour stands for the chip's current colour, so icon and value are recoloured only
    // when it changes.
    if (color != _dot->color()) _paintIn(color);
    _dot->setPulse(live);
}

void HealthChip::_paintIn(QColor color) {
    _dot->setColor(color);
    const QIcon drawn = mgrIcon(_icon, color, 20);
    // A null icon leaves the pixmap that iconLabel set.
    if (!drawn.isNull()) _iconLabel->setPixmap(drawn.pixmap(20, 20));
    _value->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
}

namespace {
// This is the strip under the bars that holds the hour numbers.
constexpr int kLabelRow = 18;
}  // namespace

HourBars::HourBars(const QMap<int, qint64>& byHour, int currentHour, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("hourBars"));
    _grow.setStartValue(0.0);
    _grow.setEndValue(1.0);
    _grow.setDuration(500);
    _grow.setEasingCurve(QEasingCurve::OutCubic);
    connect(&_grow, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setHours(byHour, currentHour);
}

void HourBars::setHours(const QMap<int, qint64>& byHour, int currentHour) {
    QMap<int, qint64> clamped;
    // Hours outside 0-23 fold into the ends, and their amounts add; -1 and 0 both count as hour 0.
    for (auto it = byHour.cbegin(); it != byHour.cend(); ++it) clamped[std::clamp(it.key(), 0, 23)] += it.value();
    // Growth plays only when no bars were shown before, on the first data or after an empty day.
    const bool appearing = _bars.isEmpty();
    _bars.clear();
    if (clamped.isEmpty()) {
        // With no sales, the widget keeps 120 px for the message.
        setFixedHeight(120);
        update();
        return;
    }
    setFixedHeight(kRowHeight + kLabelRow);
    qint64 scale = 1;
    // The scale is at least 1, so the division below never divides by zero.
    for (qint64 v : clamped) scale = std::max(scale, v);
    // Hours without sales between the first and the last read 0 from value() and still get a bar.
    for (int h = clamped.firstKey(); h <= clamped.lastKey(); ++h) {
        const qint64 amount = clamped.value(h);
        // With a best hour of 5000, an amount of 1000 gives 0.2 * 110 = 22 px, and 0 is lifted to
        // the 0.02 sliver, 2.2 px.
        Bar bar{h, amount, kMaxBar * std::clamp(double(amount) / double(scale), 0.02, 1.0), ui::colors::kBrand};
        // The current hour is amber even when it is the best. Every hour tied at the scale stays
        // fully opaque.
        if (h == currentHour) bar.color = QColor(0xF5, 0x9E, 0x0B);
        else if (amount != scale) bar.color.setAlphaF(0.55f);
        _bars.append(bar);
    }
    // Only bars that appear grow; new figures for bars already shown take their place at once.
    if (appearing) _grow.start();
    update();
}

void HourBars::finishGrowing() {
    _grow.stop();
    // Once stopped, _barRect draws the full heights.
    _grow.setCurrentTime(_grow.duration());
    update();
}

QRectF HourBars::_barRect(int index) const {
    // At width 400 with 8 bars, each slot is 50, the gap is 3 and the bar is 44 wide. A 12-wide
    // slot gets a gap of 2.
    const double slot = double(width()) / std::max<qsizetype>(1, _bars.size());
    const double gap = std::min(3.0, slot / 6);
    // Hours run with the reading direction.
    const int at = layoutDirection() == Qt::RightToLeft ? int(_bars.size()) - 1 - index : index;
    // Only a running growth scales the heights; otherwise they are full.
    const double grown = _grow.state() == QAbstractAnimation::Running ? _grow.currentValue().toDouble() : 1.0;
    const double h = _bars[index].height * grown;
    // Bars stand on the row's bottom at kRowHeight, with the labels below.
    return QRectF(at * slot + gap, kRowHeight - h, slot - 2 * gap, h);
}

int HourBars::barAt(QPoint point) const {
    for (int i = 0; i < _bars.size(); ++i) {
        QRectF r = _barRect(i);
        // Only x decides the bar, so pointing above a short bar still finds it; the label strip is
        // excluded.
        if (point.x() >= r.left() && point.x() < r.right() && point.y() < kRowHeight) return i;
    }
    return -1;
}

void HourBars::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (_bars.isEmpty()) {
        p.setPen(ui::colors::kGrey);
        p.drawText(rect(), Qt::AlignCenter, i18n::tr(QStringLiteral("لسه مفيش مبيعات النهارده")));
        return;
    }
    QFont small = font();
    small.setPointSize(8);
    p.setFont(small);
    for (int i = 0; i < _bars.size(); ++i) {
        const QRectF r = _barRect(i);
        QPainterPath path;
        // The radius is capped at half the width and height, so slivers still draw.
        path.addRoundedRect(r, std::min(6.0, r.width() / 2), std::min(6.0, r.height() / 2));
        p.fillPath(path, _bars[i].color);
        p.setPen(ui::colors::kGrey);
        // The label box is 8 px wider than its bar, so numbers fit under narrow bars.
        p.drawText(QRectF(r.left() - 4, kRowHeight + 2, r.width() + 8, kLabelRow - 2), Qt::AlignHCenter | Qt::AlignTop,
                   QString::number(_bars[i].hour));
    }
}

bool HourBars::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The tooltip event is consumed either way; a point off the bars hides any tooltip shown.
        const int i = barAt(help->pos());
        if (i < 0) {
            QToolTip::hideText();
        } else {
            QToolTip::showText(help->globalPos(),
                               i18n::trf(QStringLiteral("{0}:00 — {1} ج"), {_bars[i].hour, core::fmtMoneyShort(_bars[i].amount)}),
                               this);
        }
        return true;
    }
    return QWidget::event(event);
}

DayBars::DayBars(const QList<std::pair<QString, qint64>>& points, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dayBars"));
    QList<ui::ChartPoint> series;
    for (const auto& [day, amount] : points) series.append(ui::ChartPoint{day, amount});
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    // The chart is 210 high.
    _chart = ui::SalesChart::days(series, 210, this);
    box->addWidget(_chart);
}

SectionTitle::SectionTitle(const QString& text, QWidget* trailing, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(4, 12, 4, 4);
    // Stretch 1 pushes the trailing widget to the row's end.
    row->addWidget(plainLabel(text, this, 14, true), 1);
    if (trailing) row->addWidget(trailing);
}

EmptyState::EmptyState(const QString& icon, const QString& title, std::optional<QString> subtitle, QWidget* action,
                       QWidget* parent)
    : QWidget(parent) {
    auto* col = new QVBoxLayout(this);
    // The stretches at both ends centre the content vertically.
    col->addStretch();
    QColor tint = ui::TovraTheme::current().colors.primary;
    tint.setAlphaF(0.5f);
    auto* i = iconLabel(icon, tint, 64, this);
    i->setObjectName(QStringLiteral("emptyIcon"));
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
    for (const auto& [code, name] : {std::pair{"ar", "العربية"}, std::pair{"en", "English"}}) {
        auto* b = new QPushButton(QString::fromUtf8(name), this);
        b->setObjectName(QStringLiteral("lang_") + QString::fromLatin1(code));
        b->setCheckable(true);
        // The button kind is chosen here from the initial check only.
        b->setChecked(i18n::appLang() == QString::fromLatin1(code));
        ui::setButtonKind(b, b->isChecked() ? QStringLiteral("filled") : QStringLiteral("outlined"));
        // A QButtonGroup is exclusive by default, so only one language stays checked.
        group->addButton(b);
        row->addWidget(b);
        const QString lang = QString::fromLatin1(code);
        connect(b, &QPushButton::clicked, this, [this, lang] {
            i18n::setAppLang(lang);
            // English is left-to-right; any other code switches the app to right-to-left.
            qApp->setLayoutDirection(lang == QStringLiteral("en") ? Qt::LeftToRight : Qt::RightToLeft);
            // The application callback is called only when one is set.
            if (ui::onLangChanged()) ui::onLangChanged()(lang);
            // The signal follows the language and direction change, so listeners see the new
            // state.
            emit langChanged(lang);
        });
    }
}

}  // namespace manager::views
