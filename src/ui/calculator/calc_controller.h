#pragma once
// Whether the floating calculator is open and where its panel stands. One controller lives for
// the whole run (calc()), so the panel keeps its place between openings until the program ends;
// what was typed lives in the panel and goes with it.
#include <QObject>
#include <QPoint>

namespace ui {

class CalcController final : public QObject {
    Q_OBJECT

  public:
    bool open() const { return _open; }
    // The panel's top-left corner in its host; a negative x: not placed yet.
    QPoint pos() const { return _pos; }

    // Opens a closed calculator, closes an open one.
    void toggle();
    // Closes it; nothing (and no notice) when it is closed already.
    void close();
    void setPos(QPoint pos);

  signals:
    void changed();

  private:
    bool _open = false;
    QPoint _pos{-1, -1};
};

// The program's one calculator, made on first use.
CalcController& calc();

// Where the panel of panelSize stands in a host of hostSize for the position asked: the default
// near the bottom-left corner when pos is not placed yet, then kept inside sideways and with its
// title bar reachable. A host smaller than the panel's width or the title bar's height puts it
// at the host's top-left corner on that axis.
QPoint calcPlacement(QPoint pos, QSize hostSize);

inline constexpr int kCalcWidth = 300;
inline constexpr int kCalcHeight = 452;
inline constexpr int kCalcTitleHeight = 40;

}  // namespace ui
