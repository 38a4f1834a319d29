#include "ui/scanner/code_field.h"

#include <QWidget>

namespace ui {

namespace {

constexpr char kCodes[] = "takesCodes";

}  // namespace

void takesCodes(QWidget* field) {
    field->setProperty(kCodes, true);
}

bool isCodeField(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(kCodes).toBool()) return true;
    return false;
}

bool isTyped(const QWidget* widget) {
    // Every text field of Qt's that may be typed into takes input methods, and only those do.
    return widget && widget->testAttribute(Qt::WA_InputMethodEnabled);
}

}  // namespace ui
