#pragma once
// The scanner rhythm of a window and everything over it (scan_rhythm.h), heard from every key
// press and release of the application while that window lives: a scan that began at the
// counter still owns the keys that reach a dialog opened in its middle. The topmost window has
// one, made by the first that asks (the counter's code entry, a guard over a dialog or screen).
#include "ui/scanner/scan_rhythm.h"

#include <QObject>

class QKeyEvent;
class QWidget;

namespace ui {

class ScanWatch final : public QObject {
    Q_OBJECT

  public:
    // Hears keys from now on; owned by window.
    explicit ScanWatch(QWidget* window);

    // The watch of widget's topmost window, made on the first call.
    static ScanWatch* of(QWidget* widget);

    ScanRhythm& rhythm() { return _rhythm; }

    // Sends a press held back and now delivered (a person's Enter) to target: it was heard when
    // it came, and no guard judges it again.
    void replay(QWidget* target, QKeyEvent& press);
    bool replaying() const { return _replaying; }

    // The topmost window over widget, through the parents of its windows.
    static QWidget* topOf(QWidget* widget);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:

    ScanRhythm _rhythm;
    bool _replaying = false;
};

}  // namespace ui
