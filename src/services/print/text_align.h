#pragma once
// How a paragraph or a cell sits in its box, shared by the blocks that hold it and the painter
// that lays text out by it.

namespace print {

// Builders use start, centre and end; start is the reading start of the text (the right edge
// for Arabic). Left, right and justify are drawn like start.
enum class TextAlign { start, center, end, left, right, justify };

}  // namespace print
