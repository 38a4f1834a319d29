#pragma once
// An on/off switch drawn as a rounded track with a knob, in the theme's colours: a checkable
// button, so clicking and the keyboard's space toggle it as they do a check box.
#include <QAbstractButton>

namespace ui {

class ToggleSwitch final : public QAbstractButton {
    Q_OBJECT

  public:
    explicit ToggleSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {44, 24}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// Small drawn icons of the settings screen, so no glyph depends on the typeface.
QIcon personIcon(const QColor& color, int size = 22);
QIcon plusIcon(const QColor& color, int size = 16);
QIcon eyeIcon(const QColor& color, bool open, int size = 18);

}  // namespace ui
