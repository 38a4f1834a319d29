#pragma once
// Answers to the shared dialogs a screen opens on top (dialogs/dialogs.h), as a person would give
// them, for every UI test: each processes events before and after, and says whether the dialog it
// answers was open, so a test states whether it expected one.
#include "ui_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace uitest {

// Answers the text prompt on top with text (none: cancels it); false when no prompt is open.
[[nodiscard]] inline bool answerPrompt(const std::optional<QString>& text) {
    QApplication::processEvents();
    auto* d = qobject_cast<QDialog*>(topLevel(QStringLiteral("promptDialog")));
    if (!d) return false;
    if (!text) {
        d->reject();
    } else {
        d->findChild<QLineEdit*>(QStringLiteral("promptField"))->setText(*text);
        d->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    }
    QApplication::processEvents();
    return true;
}

}  // namespace uitest
