/*
 * Builds series of period totals and draws them as a bar chart. fillDays and fillHours pad a
 * series so empty periods show. dayLabel and hourLabel name the periods. chartModel derives the
 * maximum, the axis top, the peak and the label density that painting reads. SalesChart picks one
 * of three layouts by point count: a notice for none, a summary card for one, and a header above a
 * ChartPlot for two or more. ChartPlot reads the chart's points, model, hover and grown fraction
 * directly as a friend, and sends hover changes back through setHover, which repaints it.
 */
#include "ui_kit/sales_chart.h"

#include "core/i18n.h"
#include "core/money.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/logo.h"
#include "ui_kit/theme.h"

#include <QDate>
#include <QEvent>
#include <QHash>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace ui {


namespace {

// Pixel sizes: the value axis column at the start side, the box above a bar for its value, and the
// box under the bars for its period label.
constexpr int kAxisWidth = 44;
constexpr int kValueBox = 20;
constexpr int kLabelBox = 24;

// Only a key of exactly ten characters that parses as yyyy-MM-dd counts as a day; anything else
// gives none, and fillDays then returns the series only sorted.
std::optional<QDate> dayOf(const QString& key) {
    if (key.size() != 10) return std::nullopt;
    const QDate d = QDate::fromString(key, QStringLiteral("yyyy-MM-dd"));
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString chartMoney(qint64 amount) {
    return i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoney(amount)});
}

QColor chartAlpha(QColor c, double a) {
    // Alpha is clamped to 0..1, so callers can pass scaled alphas such as the grid's 0.08 × 2.5
    // without checking.
    c.setAlphaF(std::clamp(a, 0.0, 1.0));
    return c;
}

}  // namespace

QList<ChartPoint> fillDays(QList<ChartPoint> points) {
    if (points.isEmpty()) return points;
    // Text order of yyyy-MM-dd keys is date order, so the ends of the sorted list are the first
    // and last days; the stable sort keeps duplicates in input order.
    std::stable_sort(points.begin(), points.end(),
                     [](const ChartPoint& a, const ChartPoint& b) { return a.label < b.label; });
    const auto first = dayOf(points.first().label);
    const auto last = dayOf(points.last().label);
    if (!first || !last) return points;
    QDate start = *first;
    // A span under six days is widened backwards to a week: a lone day D becomes D−6 through D,
    // seven bars.
    if (start.daysTo(*last) < 6) start = last->addDays(-6);
    // Longer spans come back sorted but unfilled, which caps the filled output at 93 points.
    if (start.daysTo(*last) > 92) return points;
    QHash<QString, qint64> byDay;
    // insert overwrites, so among duplicate keys the later one in sorted order keeps its amount.
    for (const ChartPoint& p : points) byDay.insert(p.label, p.amount);
    QList<ChartPoint> out;
    for (QDate d = start; d <= *last; d = d.addDays(1)) {
        const QString key = d.toString(QStringLiteral("yyyy-MM-dd"));
        // Days absent from the input get 0; start is never after the first key, so every input day
        // falls in the loop.
        out.append({key, byDay.value(key, 0)});
    }
    return out;
}

QList<ChartPoint> fillHours(const QMap<int, qint64>& hours) {
    if (hours.isEmpty()) return {};
    int lo = hours.firstKey(), hi = hours.lastKey();
    // Widens to at least eight hours, one step back toward 0 and one forward toward 23 per pass.
    // Only hour 22 gives 21..23, then lo alone steps down to 16, giving 16..23.
    while (hi - lo < 7) {
        if (lo > 0) --lo;
        if (hi - lo < 7 && hi < 23) ++hi;
    }
    QList<ChartPoint> out;
    // Hours missing from the map show as 0 under their label.
    for (int h = lo; h <= hi; ++h) out.append({hourLabel(h), hours.value(h, 0)});
    return out;
}

QString hourLabel(int hour) {
    if (hour == 0) return i18n::tr(QStringLiteral("12 ص"));
    if (hour < 12) return i18n::trf(QStringLiteral("{0} ص"), {QString::number(hour)});
    if (hour == 12) return i18n::tr(QStringLiteral("12 م"));
    return i18n::trf(QStringLiteral("{0} م"), {QString::number(hour - 12)});
}

QString dayLabel(const QString& dayKey, bool shortForm) {
    // The last two dash-separated parts are read as day and month, so "…-03-05" gives day 5, month
    // 3 and "5/3" in short form.
    const QStringList parts = dayKey.split(u'-');
    if (parts.size() < 2) return dayKey;
    const int day = parts.last().toInt();
    const int month = parts[parts.size() - 2].toInt();
    // toInt gives 0 for a part that is not a number, so such keys fail these checks and come back
    // unchanged.
    if (day == 0 || month < 1 || month > 12) return dayKey;
    if (shortForm) return QStringLiteral("%1/%2").arg(day).arg(month);
    // Named in the language of the moment, so a change of language shows at the next drawing.
    static const char16_t* const months[] = {u"يناير", u"فبراير", u"مارس",    u"أبريل",  u"مايو",   u"يونيو",
                                             u"يوليو", u"أغسطس",  u"سبتمبر", u"أكتوبر", u"نوفمبر", u"ديسمبر"};
    // Indexed by month − 1, in range because month was checked to be 1..12.
    return QString::number(day) + u' ' + i18n::tr(QString::fromUtf16(months[month - 1]));
}

qint64 SalesChart::_niceTop(qint64 max) {
    if (max < 1) return 100;
    // Works in pounds: b is max in piasters / 100, and m is the power of ten at or below b.
    const double b = double(max) / 100.0;
    const double m = std::pow(10.0, std::floor(std::log10(b)));
    // The first multiple that reaches b is scaled back to piasters. Max 34,000 gives b 340 and m
    // 100; 1, 2 and 2.5 × 100 fall short, so the top is 500 × 100 = 50,000.
    for (double f : {1.0, 2.0, 2.5, 5.0, 10.0})
        if (b <= f * m) return std::llround(f * m * 100.0);
    return std::llround(10.0 * m * 100.0);
}

ChartModel chartModel(const QList<ChartPoint>& points) {
    ChartModel m;
    int nonZero = 0;
    for (const ChartPoint& p : points) {
        // max starts at 0, so a series of only negative amounts keeps max 0.
        m.max = std::max(m.max, p.amount);
        m.total += p.amount;
        if (p.amount != 0) ++nonZero;
    }
    m.top = SalesChart::_niceTop(m.max);
    // With every amount negative no point reaches the maximum of 0: no peak is named.
    for (int i = 0; i < points.size(); ++i) {
        if (points[i].amount == m.max) {
            // The first index holding the maximum, named only when more than one point is
            // non-zero: a single sale has nothing to compare with.
            if (nonZero > 1) m.peak = i;
            break;
        }
    }
    const qsizetype n = points.size();
    // More than 12 bars label roughly every tenth: 31 bars give step (31 + 9) / 10 = 4, so bars 0,
    // 4 … 28 are labelled, eight labels.
    m.labelStep = n > 12 ? int((n + 9) / 10) : 1;
    // Beyond 10 bars, only the highlighted bar shows its value.
    m.valueLabels = n <= 10;
    return m;
}

// The plot: axis, grid and bars, painted in the logical frame and mapped once.
class ChartPlot final : public QWidget {
  public:
    explicit ChartPlot(SalesChart* chart) : QWidget(chart), _chart(chart) {
        setObjectName(QStringLiteral("chartPlot"));
        setFixedHeight(chart->_height);
        // Tracking lets the hover follow the pointer without a button held.
        setMouseTracking(true);
        setCursor(Qt::PointingHandCursor);
    }

    // A logical rectangle (x from the start side) in the widget's coordinates.
    QRectF map(const QRectF& r) const {
        // Right-to-left mirrors x about the width: a logical 0..44 on a 400 px plot lands at
        // 356..400.
        if (layoutDirection() == Qt::LeftToRight) return r;
        return QRectF(width() - r.right(), r.top(), r.width(), r.height());
    }
    double slotWidth() const {
        // Each point gets an equal share of the width after the axis column; 0 with no points,
        // which barAt treats as no bar.
        return _chart->_points.isEmpty() ? 0 : (width() - kAxisWidth) / double(_chart->_points.size());
    }
    std::optional<int> barAt(QPointF p) const {
        // Undoes map()'s mirroring, so hit-testing works in the same logical frame as painting.
        const double x = layoutDirection() == Qt::LeftToRight ? p.x() : width() - p.x();
        const double w = slotWidth();
        if (w <= 0 || x < kAxisWidth || p.y() < 0 || p.y() > height()) return std::nullopt;
        // Width 444 with 10 points gives 40 px slots, so logical x 130 falls in bar (130 − 44) /
        // 40 = 2.
        const int i = int((x - kAxisWidth) / w);
        if (i < 0 || i >= _chart->_points.size()) return std::nullopt;
        return i;
    }

  protected:
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(e);
            if (const auto i = barAt(help->pos())) {
                const ChartPoint& p = _chart->_points[*i];
                QToolTip::showText(help->globalPos(),
                                   i18n::trf(QStringLiteral("{0}\n{1} ج"), {p.label, core::fmtMoney(p.amount)}), this);
            } else {
                QToolTip::hideText();
            }
            // Tooltip events are consumed whether or not a bar is hit, so QWidget::event never
            // sees them.
            return true;
        }
        return QWidget::event(e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const auto i = barAt(e->position());
        // Only a change of bar reaches setHover, so moving within one slot does not repaint.
        if (i != _chart->_hover) _chart->setHover(i);
    }
    void leaveEvent(QEvent*) override { _chart->setHover(std::nullopt); }
    void mousePressEvent(QMouseEvent* e) override {
        const auto i = barAt(e->position());
        if (!i) return;
        // Pressing the highlighted bar clears it; pressing any other bar moves the highlight
        // there.
        _chart->setHover(_chart->_hover == i ? std::nullopt : i);
    }
    void paintEvent(QPaintEvent*) override;

  private:
    SalesChart* _chart;
};

void ChartPlot::paintEvent(QPaintEvent*) {
    const Theme& theme = TovraTheme::current();
    const QColor primary = theme.colors.primary;
    const QColor hint = colors::kGrey;
    const QColor grid = chartAlpha(theme.dark ? QColor(Qt::white) : QColor(0x0F, 0x17, 0x2A), 0.08);
    const ChartModel& m = _chart->_model;
    const QList<ChartPoint>& points = _chart->_points;
    const int H = height();
    // P is the bar area's height, what is left after the value box above and the label box below;
    // bars stand on y = kValueBox + P.
    const double P = H - kValueBox - kLabelBox;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // The value axis.
    QFont axisFont(kFontFamily);
    axisFont.setPixelSize(11);
    p.setFont(axisFont);
    p.setPen(hint);
    const qint64 marks[] = {m.top, m.top / 2, 0};
    for (int k = 0; k < 3; ++k) {
        // The three marks are centred at y 13, the middle and H − 17, fixed from the widget
        // height.
        const double cy = 13 + (H - 30) * k / 2.0;
        p.drawText(map(QRectF(0, cy - 8, kAxisWidth - 4, 16)), Qt::AlignCenter, core::fmtMoneyShort(marks[k]));
    }

    // The grid: dashes at the top and the middle, a firmer line at the bottom.
    const double plotW = width() - kAxisWidth;
    // Antialiasing is off so the 1 px dashes and the base line land on whole pixels; y is
    // truncated to an int for the same reason.
    p.setRenderHint(QPainter::Antialiasing, false);
    for (double y : {double(kValueBox), kValueBox + P / 2}) {
        // 4 px on, 4 px off; the last dash is cut short so it ends at the plot's edge.
        for (double x = 0; x < plotW; x += 8)
            p.fillRect(map(QRectF(kAxisWidth + x, int(y), std::min(4.0, plotW - x), 1)), grid);
    }
    // The base line uses the grid colour at 2.5 times its alpha.
    p.fillRect(map(QRectF(kAxisWidth, int(kValueBox + P), plotW, 1)), chartAlpha(grid, grid.alphaF() * 2.5));
    p.setRenderHint(QPainter::Antialiasing);

    const double w = slotWidth();
    const double bottom = kValueBox + P;
    QFont valueFont(kFontFamily);
    valueFont.setPixelSize(11);
    valueFont.setWeight(QFont::ExtraBold);
    for (int i = 0; i < points.size(); ++i) {
        const qint64 v = points[i].amount;
        const bool hot = _chart->_hover == i;
        const bool peak = i == m.peak;
        const double x0 = kAxisWidth + i * w;
        // Clamped so that a value above top, or a negative one, stays within the bar area.
        const double fraction = std::clamp(double(v) / double(m.top), 0.0, 1.0);
        // 58% of the slot, kept between 4 and 34 px, plus 4 px when highlighted: a 40 px slot
        // gives 23.2 px.
        const double bw = std::clamp(0.58 * w, 4.0, 34.0) + (hot ? 4 : 0);
        double bh = 2;
        // Amounts under 1 stay a 2 px stub in the grid colour; others scale with _grown while
        // growing in, but never drop below 3 px, so a tiny sale stays visible.
        if (v >= 1) bh = std::max(P * fraction * _chart->_grown, 3.0);
        const QRectF bar = map(QRectF(x0 + (w - bw) / 2, bottom - bh, bw, bh));
        if (v < 1) {
            p.fillRect(bar, grid);
        } else {
            if (hot) {
                const QColor glow = chartAlpha(peak ? colors::kAmber : primary, theme.dark ? 0.6 : 0.35);
                // Four rounded rects, each 3 px lower and 1.5 px larger per step, each at a fifth
                // of the glow's alpha; where they overlap the halo is darkest, near the bar.
                for (int k = 4; k >= 1; --k) {
                    QPainterPath halo;
                    halo.addRoundedRect(bar.translated(0, 3).adjusted(-k * 1.5, -k * 1.5, k * 1.5, k * 1.5), 7 + k, 7 + k);
                    p.fillPath(halo, chartAlpha(glow, glow.alphaF() / 5));
                }
            }
            QLinearGradient fill(bar.topLeft(), bar.bottomLeft());
            // The peak bar is amber in every state; the others use the theme's primary, more
            // opaque when highlighted.
            if (peak) {
                fill.setColorAt(0, colors::kAmberLight);
                fill.setColorAt(1, colors::kAmber);
            } else {
                fill.setColorAt(0, chartAlpha(primary, hot ? 1.0 : 0.9));
                fill.setColorAt(1, chartAlpha(primary, hot ? 0.78 : 0.62));
            }
            // 7 px corners at the top, 2 px at the foot.
            QPainterPath shape;
            shape.setFillRule(Qt::WindingFill);
            // r is at most half the shorter side, so a short or narrow bar gets a pill-like top
            // rather than overlapping corners.
            const double r = std::min(7.0, std::min(bar.width(), bar.height()) / 2);
            shape.addRoundedRect(bar, r, r);
            // The winding union with a square lower half leaves only the top corners rounded;
            // simplified() merges the two into one outline before filling.
            shape.addRect(bar.adjusted(0, bar.height() / 2, 0, 0));  // square at the foot
            p.fillPath(shape.simplified(), fill);
        }
        if ((m.valueLabels || hot) && v >= 1) {
            const QRectF box = map(QRectF(x0, bottom - bh - kValueBox, w, kValueBox));
            const QString text = core::fmtMoneyShort(v);
            QFont f = valueFont;
            // Shrinks the font a pixel at a time while the text is wider than the slot, stopping
            // at 6 px even if it still overflows.
            for (int px = 11; px > 6 && QFontMetrics(f).horizontalAdvance(text) > w; --px) f.setPixelSize(px - 1);
            p.setFont(f);
            p.setPen(hot ? primary : theme.text);
            p.drawText(box, Qt::AlignCenter, text);
        }
        // Counted from the first bar; the highlighted bar always shows its label.
        if (i % m.labelStep == 0 || hot) {
            QFont f(kFontFamily);
            f.setPixelSize(11);
            f.setWeight(hot ? QFont::ExtraBold : QFont::Medium);
            p.setFont(f);
            p.setPen(hot ? primary : hint);
            // Never wrapped; free to run past its slot.
            const QRectF box = map(QRectF(x0 - w * 2, bottom, w * 5, kLabelBox));
            p.drawText(box, Qt::AlignCenter | Qt::TextDontClip, points[i].label);
        }
    }
}

SalesChart::SalesChart(QList<ChartPoint> points, int height, QWidget* parent)
    : QWidget(parent), _points(std::move(points)), _model(chartModel(_points)), _height(height) {
    setObjectName(QStringLiteral("salesChart"));
    const Theme& theme = TovraTheme::current();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // No points: only a muted notice, and _plot stays null.
    if (_points.isEmpty()) {
        auto* none = new QLabel(i18n::tr(QStringLiteral("مفيش مبيعات في الفترة دي")), this);
        none->setObjectName(QStringLiteral("chartEmpty"));
        none->setAlignment(Qt::AlignCenter);
        none->setFixedHeight(120);
        setTone(none, QStringLiteral("muted"));
        column->addWidget(none);
        return;
    }
    // One point: a card with its amount and label instead of a one-bar chart; _plot stays null
    // here too.
    if (_points.size() == 1) {
        auto* box = new QFrame(this);
        box->setObjectName(QStringLiteral("chartSingle"));
        box->setStyleSheet(QStringLiteral("QFrame#chartSingle { background: %1; border-radius: 14px; }")
                               .arg(rgba(theme.colors.primary, theme.dark ? 0.12 : 0.06)));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        auto* icon = new QLabel(QStringLiteral("↗"), box);
        icon->setStyleSheet(QStringLiteral("color: %1; font-size: 26px;").arg(theme.colors.primary.name()));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* amount = new QLabel(chartMoney(_points.first().amount), box);
        amount->setObjectName(QStringLiteral("chartSingleAmount"));
        amount->setStyleSheet(QStringLiteral("font: 900 22px '%1';").arg(kFontFamily));
        texts->addWidget(amount);
        auto* note = new QLabel(
            i18n::trf(QStringLiteral("كل المبيعات في {0} — الرسم هيظهر لما يبقى فيه أكتر من فترة للمقارنة"),
                {_points.first().label}),
            box);
        note->setWordWrap(true);
        note->setTextFormat(Qt::PlainText);
        setTone(note, QStringLiteral("muted"));
        note->setStyleSheet(QStringLiteral("font-size: 12px;"));
        texts->addWidget(note);
        row->addLayout(texts, 1);
        column->addWidget(box);
        return;
    }

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("chartHeader"));
    auto* flow = new FlowLayout(header, 8);
    flow->setContentsMargins(0, 0, 0, 10);
    auto* total = new QLabel(chartMoney(_model.total), header);
    total->setObjectName(QStringLiteral("chartTotal"));
    total->setStyleSheet(QStringLiteral("font: 900 20px '%1';").arg(kFontFamily));
    flow->addWidget(total);
    auto* totalCaption = new QLabel(i18n::tr(QStringLiteral("الإجمالي")), header);
    setTone(totalCaption, QStringLiteral("muted"));
    totalCaption->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    flow->addWidget(totalCaption);
    // The peak chip appears only when chartModel named a peak.
    if (_model.peak >= 0) {
        auto* peak = new QLabel(i18n::trf(QStringLiteral("الأعلى: {0} — {1} ج"),
                                    {_points[_model.peak].label, core::fmtMoneyShort(_model.max)}),
                                header);
        peak->setObjectName(QStringLiteral("chartPeak"));
        peak->setStyleSheet(QStringLiteral("background: %1; color: #B45309; border-radius: 10px;"
                                           " padding: 3px 8px; font-size: 12px; font-weight: 700;")
                                .arg(rgba(colors::kAmber, 0.14)));
        flow->addWidget(peak);
    }
    column->addWidget(header);
    // The plot reads _height in its constructor, which the initializer list has already set.
    _plot = new ChartPlot(this);
    column->addWidget(_plot);

    if (!reducedMotion()) {
        // Only here does _grown leave its default of 1. Without this branch, bars paint at full
        // height from the first frame.
        _grown = 0;
        _grow = new QVariantAnimation(this);
        _grow->setStartValue(0.0);
        _grow->setEndValue(1.0);
        _grow->setDuration(650);
        _grow->setEasingCurve(QEasingCurve::OutCubic);
        // Each animation step stores the fraction and repaints the plot; the animation is the
        // chart's child, so it dies with the chart.
        connect(_grow, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            _grown = v.toDouble();
            _plot->update();
        });
        _grow->start();
    }
}

SalesChart* SalesChart::days(QList<ChartPoint> points, int height, QWidget* parent) {
    QList<ChartPoint> filled = fillDays(std::move(points));
    // Judged after filling: three sales in one week are padded to seven bars and keep long labels.
    const bool shortForm = filled.size() > 8;
    for (ChartPoint& p : filled) p.label = dayLabel(p.label, shortForm);
    return new SalesChart(std::move(filled), height, parent);
}

void SalesChart::setHover(std::optional<int> index) {
    // An unchanged index returns without repainting.
    if (index == _hover) return;
    _hover = index;
    if (_plot) _plot->update();
}

std::optional<int> SalesChart::barAt(QPointF plotPoint) const {
    // _plot is only ever set to a ChartPlot, which the static_cast relies on; with no plot there
    // is no bar to hit.
    return _plot ? static_cast<ChartPlot*>(_plot)->barAt(plotPoint) : std::nullopt;
}

}  // namespace ui
