/*
 * Attaches retranslation to widgets: each helper registers a callback that sets the text or
 * tooltip from the source text and lives as long as the widget it is given.
 */
#include "ui/widgets/tr_label.h"

#include "core/i18n.h"
#include "ui/retranslate.h"

namespace ui {

QLabel* trLabel(const QString& source, QWidget* parent, const QString& styleSheet) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    if (!styleSheet.isEmpty()) label->setStyleSheet(styleSheet);
    // The callback captures the source by value and the label by pointer, so the label's text is
    // set from it on each call.
    onLanguageChange(label, [label, source] { label->setText(i18n::tr(source)); });
    return label;
}

void trButton(QAbstractButton* button, const QString& source) {
    onLanguageChange(button, [button, source] { button->setText(i18n::tr(source)); });
}

void trToolTip(QWidget* widget, const QString& source) {
    onLanguageChange(widget, [widget, source] { widget->setToolTip(i18n::tr(source)); });
}

}  // namespace ui
