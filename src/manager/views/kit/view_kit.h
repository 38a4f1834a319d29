#pragma once
// The small views that give the manager face its look: a card, a statistic tile, a health chip,
// the hour and day charts, a status dot that can pulse, the language switch, and the face's
// own empty state and section heading (namesakes of the shop face's views, with other fields).
// They read nothing from the cloud.
#include <QColor>
#include <QFrame>
#include <QIcon>
#include <QList>
#include <QMap>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QAbstractScrollArea;
class QScrollArea;
class QVBoxLayout;
namespace ui {
class SalesChart;
}

namespace manager::views {

// A card with round corners on the theme's surface, or a gradient; the whole card is the tap
// target when onTap is given.
class MCard : public QFrame {
    Q_OBJECT

  public:
    explicit MCard(QWidget* child, QWidget* parent = nullptr, int padding = 16, std::function<void()> onTap = {},
                   std::optional<std::pair<QColor, QColor>> gradient = std::nullopt);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

  private:
    std::function<void()> _onTap;
    std::optional<std::pair<QColor, QColor>> _gradient;
};

// A dot of size px in a square of twice that; its halo grows and fades every 1.4 s while it
// pulses.
class Dot : public QWidget {
    Q_OBJECT

  public:
    Dot(QColor color, bool pulse, int size, QWidget* parent = nullptr);
    void setPulse(bool pulse);
    void setColor(QColor color);
    QColor color() const { return _color; }
    bool pulsing() const { return _anim.state() == QAbstractAnimation::Running; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor _color;
    int _size;
    QVariantAnimation _anim;
};

class StatTile : public MCard {
    Q_OBJECT

  public:
    StatTile(const QString& label, const QString& value, const QString& icon, QColor color,
             std::optional<QString> sub = std::nullopt, QWidget* parent = nullptr);
    // Shows another value and sub-line in place.
    void setValue(const QString& value, std::optional<QString> sub = std::nullopt);

  private:
    QLabel* _value;
    QLabel* _sub;
};

// A chip that takes an equal share of its row: an icon beside a dot (pulsing while live), a
// grey label and a value in the colour on one line, cut with an ellipsis when too long.
class HealthChip : public MCard {
    Q_OBJECT

  public:
    HealthChip(const QString& icon, const QString& label, const QString& value, QColor color, bool live,
               QWidget* parent = nullptr);
    // Shows another value, colour and liveness in place.
    void setValue(const QString& value, QColor color, bool live);

  private:
    void _paintIn(QColor color);

    QString _icon;
    QLabel* _iconLabel;
    Dot* _dot;
    QLabel* _value;
};

// Today's sales by hour (0-23, piasters): a bar for every hour from the first to the last one
// sold in, the current hour (local, 0-23) amber, the best teal and the rest teal at 55 %; a
// sliver for an hour without sales. The bars grow to their height over 500 ms when they first
// appear; later figures are set in place.
class HourBars : public QWidget {
    Q_OBJECT

  public:
    struct Bar {
        int hour = 0;
        qint64 amount = 0;
        double height = 0;  // px at full growth
        QColor color;
    };
    static constexpr int kRowHeight = 150;
    static constexpr int kMaxBar = 110;

    HourBars(const QMap<int, qint64>& byHour, int currentHour, QWidget* parent = nullptr);
    void setHours(const QMap<int, qint64>& byHour, int currentHour);
    const QList<Bar>& bars() const { return _bars; }
    // Ends the growth at once.
    void finishGrowing();
    // The bar under a point of the widget; -1 when none.
    int barAt(QPoint point) const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

  private:
    QRectF _barRect(int index) const;

    QList<Bar> _bars;
    QVariantAnimation _grow;
};

// Sales per day (day key, piasters): the shop front's day chart, 210 high, which fills the
// missing days and labels the bars.
class DayBars : public QWidget {
    Q_OBJECT

  public:
    explicit DayBars(const QList<std::pair<QString, qint64>>& points, QWidget* parent = nullptr);
    ui::SalesChart* chart() const { return _chart; }

  private:
    ui::SalesChart* _chart;
};

class SectionTitle : public QWidget {
    Q_OBJECT

  public:
    explicit SectionTitle(const QString& text, QWidget* trailing = nullptr, QWidget* parent = nullptr);
};

class EmptyState : public QWidget {
    Q_OBJECT

  public:
    EmptyState(const QString& icon, const QString& title, std::optional<QString> subtitle = std::nullopt,
               QWidget* action = nullptr, QWidget* parent = nullptr);
};

// "العربية" / "English"; choosing one sets the UI language and calls the application's
// language-saving callback.
class MgrLangSwitch : public QWidget {
    Q_OBJECT

  public:
    explicit MgrLangSwitch(QWidget* parent = nullptr);

  signals:
    void langChanged(const QString& lang);
};

// A page body that scrolls up and down, never sideways, without a frame: the scroll area, with
// its widget's column handed back in column.
QScrollArea* scrollingColumn(QWidget* parent, QVBoxLayout*& column, const QMargins& margins, int spacing);

// Pull-to-refresh on a scrolling view: a drag that starts while the view is at its top and pulls
// down at least kPullDistance px calls onPull when let go. The filter lives with the viewport.
class PullToRefresh : public QObject {
    Q_OBJECT

  public:
    static constexpr int kPullDistance = 80;
    PullToRefresh(QAbstractScrollArea* area, std::function<void()> onPull);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QAbstractScrollArea* _area;
    std::function<void()> _onPull;
    std::optional<int> _startY;  // where a drag from the top began
};

// A plain-text label (cloud texts never render as markup).
QLabel* plainLabel(const QString& text, QWidget* parent, int pointSize = 0, bool bold = false);
// Sets a label's text only when it differs, so an update in place lays nothing out again.
void setIfChanged(QLabel* label, const QString& text);

}  // namespace manager::views
