#pragma once
// Putting back the text a line showed before keys that must leave nothing behind (a scan refused
// in a field not made for codes) went into it.
#include <QString>

class QLineEdit;

namespace ui {

// Shows text in line again as a person's edit to it would: when that changes what the line shows,
// its textEdited says so and it counts as modified, so whatever follows its edits (the screen's
// model, a setting stored at each key) holds and stores what it did before those keys. The undo
// history starts afresh: an undo cannot bring back what was taken out. The cursor and selection
// are the caller's to set.
void putBackText(QLineEdit* line, const QString& text);

}  // namespace ui
