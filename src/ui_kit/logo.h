#pragma once
// The brand mark: a square picture, the full image from 90 px up and the small one below
// (fewer details that stay sharp when small). LiveLogo spins it once like a coin when first
// shown (unless the platform asks for less motion) and again on hover or click; a spin that
// runs is never restarted.
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>

namespace ui {

enum class LogoVariant { Small, Full };

// Whether animations should be skipped: the environment's TOVRA_REDUCED_MOTION, or a setter.
bool reducedMotion();
void setReducedMotion(bool on);

class TovraLogo : public QWidget {
    Q_OBJECT

  public:
    explicit TovraLogo(int size, QWidget* parent = nullptr);
    static LogoVariant variantFor(int size) { return size >= 90 ? LogoVariant::Full : LogoVariant::Small; }
    // The brand image for a side in pixels, drawn once per size and kept.
    static QPixmap image(int size);
    int logoSize() const { return _size; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    int _size;
};

class LiveLogo final : public QWidget {
    Q_OBJECT

  public:
    explicit LiveLogo(int size, QWidget* parent = nullptr);
    bool spinning() const { return _spin.state() == QAbstractAnimation::Running; }
    // 0 to 1 along the running spin.
    double turn() const { return _spin.currentValue().toDouble(); }
    // Starts a spin unless one runs.
    void spin();

  protected:
    void showEvent(QShowEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    int _size;
    bool _started = false;
    QVariantAnimation _spin;
};

}  // namespace ui
