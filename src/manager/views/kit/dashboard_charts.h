#pragma once
// The dashboard's drawn pieces: the stacked payment bar and the small icons on tinted circles
// (drawn, since the phone may lack an emoji font).
#include "manager/logic/reports/dashboard_model.h"
#include "manager/views/kit/view_kit.h"

#include <QColor>
#include <QMap>
#include <QWidget>

namespace manager::views {

QColor toneColor(Tone tone);

// A glyph of the dashboard's icon set on a circle tinted with colour.
class RoundIcon : public QWidget {
    Q_OBJECT

  public:
    RoundIcon(QString icon, QColor color, int size = 36, QWidget* parent = nullptr, bool filled = false);
    void set(const QString& icon, QColor color);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString _icon;
    QColor _color;
    bool _filled;
};

// The icon as a picture for a button.
QIcon drawnIcon(const QString& icon, QColor color, int size = 32);

// One bar of segments with their flex and colour.
class PaySplitBar : public QWidget {
    Q_OBJECT

  public:
    PaySplitBar(QList<std::pair<int, QColor>> segments, QWidget* parent = nullptr);
    void setSegments(QList<std::pair<int, QColor>> segments);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QList<std::pair<int, QColor>> _segments;
};

// The palette of the payment split, in order.
QColor payColor(int index);

}  // namespace manager::views
