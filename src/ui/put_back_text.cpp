#include "ui/put_back_text.h"

#include <QLineEdit>

namespace ui {

void putBackText(QLineEdit* line, const QString& text) {
    if (line->text() == text) return;
    // setText alone tells only textChanged, which a screen that follows a person's edits does
    // not hear: the text put back is told as an edit too.
    line->setText(text);
    line->setModified(true);
    emit line->textEdited(text);
}

}  // namespace ui
