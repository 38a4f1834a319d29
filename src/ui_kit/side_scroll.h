#pragma once
// A row that scrolls sideways without scroll bars (category chips, best sellers, similar
// products): the mouse wheel's turn moves it sideways, and a press-and-drag (mouse or touch)
// flicks it, so chips past the visible width can be reached without a keyboard. A short press
// is still a click on the chip under it.
class QScrollArea;

namespace ui {

void makeSideScrollable(QScrollArea* area);

}  // namespace ui
