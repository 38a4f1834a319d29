#pragma once
// The hover highlight of a tappable tile: while the pointer is over the child, a shadow in the
// theme's primary colour behind it, a faint fill and a border in front of it, and the child
// lifted by 1.5 % of its height; all of it eases in and out over 160 ms.
#include <QVariantAnimation>
#include <QWidget>

class QGraphicsDropShadowEffect;

namespace ui {

class HoverGlow final : public QWidget {
    Q_OBJECT

  public:
    HoverGlow(QWidget* child, int radius = 12, QWidget* parent = nullptr);
    bool hovered() const { return _hovered; }
    double glow() const { return _anim.currentValue().toDouble(); }

  protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void setHovered(bool on);
    void place();

    QWidget* _child;
    QWidget* _front;
    QGraphicsDropShadowEffect* _shadow;
    int _radius;
    bool _hovered = false;
    QVariantAnimation _anim;
};

}  // namespace ui
