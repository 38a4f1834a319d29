#pragma once
// Whether a field shows its whole hint: Qt cuts a placeholder that is wider than the room for
// text with "…", and says nothing.
#include <QLineEdit>
#include <QSignalBlocker>
#include <cstdlib>

namespace uitest {

// The placeholder's width against the field's own room for text, measured by its cursor: the
// placeholder put in as its text, the cursor at its start and then at its end, each drawn (a
// field scrolls its text as it draws it), moves by the text's whole width only when the field
// need not scroll to show it. The field's text is put back, and nothing hears of the change.
inline bool placeholderFits(QLineEdit* field) {
    const QString hint = field->placeholderText();
    const QString text = field->text();
    const QSignalBlocker quiet(field);
    field->setText(hint);
    const auto cursorAt = [field](int position) {
        field->setCursorPosition(position);
        (void)field->grab();
        return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
    };
    const int start = cursorAt(0);
    const int end = cursorAt(int(hint.size()));
    field->setText(text);
    return std::abs(end - start) >= field->fontMetrics().horizontalAdvance(hint) - 1;
}

}  // namespace uitest
