#pragma once
// What a widget is made to take from the keyboard, said once where it is made. A field made for
// codes (a barcode, a receipt's number, a search that finds by code) takes a scanner's code whole;
// every other widget that takes typing refuses a scan aloud and types nothing of it (scan_guard.h),
// on every screen and in every dialog.
class QWidget;

namespace ui {

// field is made for codes, with everything inside it (an editable box's line).
void takesCodes(QWidget* field);
// widget or a parent of it in its window is a field made for codes.
bool isCodeField(const QWidget* widget);

// widget takes typing: a text field of any kind (a line, a text box, a spin box, an editable
// box) that is not read-only.
bool isTyped(const QWidget* widget);

}  // namespace ui
