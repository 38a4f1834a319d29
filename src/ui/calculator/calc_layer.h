#pragma once
// Hosts the floating calculator over a widget (the shell's whole body, rail included): while
// calc() is open the panel lies on top of the host at its remembered or default place, kept
// inside the host as it is resized or dragged. Opening makes a fresh panel and gives it the
// keyboard; closing discards it and gives the keyboard back to where it was.
#include "ui/calculator/floating_calc.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace ui {

class CalcLayer final : public QObject {
    Q_OBJECT

  public:
    // Lives as long as host.
    explicit CalcLayer(QWidget* host);
    ~CalcLayer() override;

    // The panel while the calculator is open and this layer shows it, else null.
    FloatingCalc* panel() const { return _panel; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void sync();

    QWidget* _host;
    QPointer<FloatingCalc> _panel;
    QPointer<QWidget> _focusBefore;
};

}  // namespace ui
