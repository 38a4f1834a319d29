#pragma once
// The start-up splash laid over the whole window: the logo falls in spinning like a coin,
// lands with a flash, a shock wave and a burst of sparks, the name and the slogan fade in,
// and the logo breathes with three orbiting sparks until start-up is ready; then the splash
// fades out over 260 ms and is gone for good. It stays at least until its entrance ended
// (3 s; with reduced motion the entrance is skipped, and 900 ms is the least it shows), and
// it swallows clicks while it shows.
#include <QColor>
#include <QElapsedTimer>
#include <QVariantAnimation>
#include <QWidget>

namespace ui {

class AppFace;

// One frame of the splash, a pure function of the three progress values, so a frame can be
// drawn anywhere (the screenshots draw a few).
struct IntroFrame {
    double enter = 0;  // 0..1 over the entrance
    double idle = 0;   // 0..1 over one breath, once the entrance ended
    double leave = 0;  // 0..1 over the exit
    bool entered = false;
};
void paintIntro(QPainter& p, const QSizeF& area, const QColor& background, const IntroFrame& f);

class IntroLayer final : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kEnterMs = 3000, kIdleMs = 1800, kLeaveMs = 260, kStartMs = 300, kMinMs = 900;

    // Covers parent until start-up is ready (face.ready()) and the entrance has ended.
    IntroLayer(const QColor& background, AppFace& face, QWidget* parent);
    bool leaving() const { return _leaving; }
    IntroFrame frame() const;

  signals:
    void finished();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void go();
    void check();

    QColor _background;
    AppFace& _face;
    QVariantAnimation _enter, _idle, _leave;
    bool _minTime = false;
    bool _leaving = false;
};

}  // namespace ui
