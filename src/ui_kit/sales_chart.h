#pragma once
// Money per period as bars: the sales of each day of a range or of each hour of one day, with
// the total and, when there is something to compare, the best period above them. Used by the
// reports screen and, by day, by the manager face.
//
// The helpers fill the gaps of a series, so days or hours without sales show as empty bars
// rather than being skipped. Amounts are piasters; a day key is "yyyy-MM-dd".
//
// The plot is painted in one logical frame that runs from the reading direction's start side;
// painting and hit-testing both go through one mapping to the widget's own coordinates, so a
// right-to-left screen mirrors both alike. The bars grow in over 650 ms, unless the platform
// asks for less motion, when they are drawn at once.
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>
#include <optional>

class QVariantAnimation;

namespace ui {

struct ChartPoint {
    QString label;
    qint64 amount = 0;
    bool operator==(const ChartPoint&) const = default;
};

// The series sorted by day key and, when both ends read as dates and span at most 92 days,
// every day from the start (at least six days before the last) to the last, with 0 for a day
// without an entry (a later duplicate replaces an earlier one). Otherwise the sorted copy.
// Days step by the calendar, so a daylight-saving change neither skips nor repeats one.
QList<ChartPoint> fillDays(QList<ChartPoint> points);
// Hours (0 to 23) to amounts as labelled points over at least eight hours around those given.
QList<ChartPoint> fillHours(const QMap<int, qint64>& hours);
// "12 AM", "1 AM" ... "11 PM", in the UI language.
QString hourLabel(int hour);
// "5/3" in the short form, "5 March" in the long one (month names in the UI language of the
// moment); a key that does not read as a day comes back unchanged.
QString dayLabel(const QString& dayKey, bool shortForm);

// What the bars of a series are drawn from.
struct ChartModel {
    qint64 max = 0;    // the largest amount, never below 0
    qint64 top = 100;  // the value axis's top
    qint64 total = 0;
    int peak = -1;          // the marked best period, -1 when none is
    int labelStep = 1;      // period labels on every labelStep-th bar (and the highlighted one)
    bool valueLabels = true;  // value labels on every bar, not only the highlighted one
};
ChartModel chartModel(const QList<ChartPoint>& points);

class SalesChart final : public QWidget {
    Q_OBJECT

  public:
    // The chart over ready-made points; height is the plot box's below the header.
    explicit SalesChart(QList<ChartPoint> points, int height = 230, QWidget* parent = nullptr);
    // Day keys and amounts in any order: filled by fillDays and labelled by dayLabel, short when
    // more than eight days.
    static SalesChart* days(QList<ChartPoint> points, int height = 230, QWidget* parent = nullptr);

    // The value axis's top for the largest amount: 1, 2, 2.5, 5 or 10 times a power of ten
    // pounds, one pound at least.
    static qint64 _niceTop(qint64 max);

    const QList<ChartPoint>& points() const { return _points; }
    const ChartModel& model() const { return _model; }
    int plotHeight() const { return _height; }
    std::optional<int> hover() const { return _hover; }
    void setHover(std::optional<int> index);
    // The bar under a point of the plot, in the plot's own coordinates; none outside the bars.
    std::optional<int> barAt(QPointF plotPoint) const;
    // The plot area (null with fewer than two points).
    QWidget* plot() const { return _plot; }
    // The bars' grown fraction, 0 to 1.
    double grown() const { return _grown; }

  private:
    friend class ChartPlot;

    QList<ChartPoint> _points;
    ChartModel _model;
    int _height;
    std::optional<int> _hover;
    QWidget* _plot = nullptr;
    QVariantAnimation* _grow = nullptr;
    double _grown = 1.0;
};

}  // namespace ui
