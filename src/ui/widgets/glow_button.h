#pragma once
// The glowing button of the rail and the function-key bar: a rounded fill of its base colour;
// under the pointer the glow colour laid over it, a bright border and a soft halo; a thin
// border while selected; a little smaller while pressed; the hand pointer. Its content is any
// child widget, which lets clicks through to the button.
#include <QAbstractButton>
#include <QColor>

namespace ui {

class GlowButton final : public QAbstractButton {
    Q_OBJECT

  public:
    // glow invalid: the theme's primary colour moved 45 % toward white.
    GlowButton(QWidget* child, const QColor& base, const QColor& glow, int radius, int inset,
               QWidget* parent = nullptr);
    void setSelected(bool on);
    bool selected() const { return _selected; }
    bool hovered() const { return _hovered; }
    void setBase(const QColor& base);
    void setGlow(const QColor& glow);
    QColor glowColor() const;
    // The fill now: the base colour, with the glow laid over it while hovered.
    QColor fillColor() const;
    QWidget* content() const { return _child; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

  private:
    QWidget* _child;
    QColor _base;
    QColor _glow;
    int _radius;
    bool _selected = false;
    bool _hovered = false;
};

}  // namespace ui
