#pragma once
// A layout that puts its items in rows, in the reading direction, and starts a new row when
// the next item does not fit: the wrapping rows of chips and buttons.
#include "ui_kit/rows_layout.h"

namespace ui {

class FlowLayout final : public RowsLayout {
  public:
    explicit FlowLayout(QWidget* parent = nullptr, int spacing = 8) : RowsLayout(parent, spacing) {}

  protected:
    int arrange(const QRect& rect, bool apply) const override;
};

}  // namespace ui
