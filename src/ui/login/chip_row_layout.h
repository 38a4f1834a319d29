#pragma once
// The users' chips of the sign-in form on one row: at their own widths when they fit; otherwise
// they share the row, the short ones keeping their width and the long ones narrowing alike, so
// that the form keeps its height and "Sign in" stays on the screen. Only when a chip would get
// narrower than kNarrowest do the chips take a second row, each row shared the same way. Rows
// start at the reading direction's start.
#include "ui_kit/rows_layout.h"

namespace ui {

class ChipRowLayout final : public RowsLayout {
  public:
    // Room for a name of two short words beside the chip's padding.
    static constexpr int kNarrowest = 80;

    explicit ChipRowLayout(QWidget* parent = nullptr, int spacing = 8) : RowsLayout(parent, spacing) {}

  protected:
    int arrange(const QRect& rect, bool apply) const override;
    // A chip narrows down to kNarrowest before the chips take a second row.
    QSize smallest(const QLayoutItem& item) const override;
};

}  // namespace ui
