#include "ui/widgets/eliding_label.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>

namespace ui {

namespace {

const QString kEllipsis = QStringLiteral("…");

}  // namespace

ElidingLabel::ElidingLabel(const QString& text, QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidingLabel::setFullText(const QString& text) {
    _full = text;
    setToolTip(text);
    refit();
    updateGeometry();
}

int ElidingLabel::extraWidth() const {
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

QSize ElidingLabel::sizeHint() const {
    // Rounded up from the text's exact advance: a width rounded down would cut the text it was
    // measured for.
    const int text = int(std::ceil(QFontMetricsF(font()).horizontalAdvance(_full)));
    return {text + extraWidth(), QLabel::sizeHint().height()};
}

QSize ElidingLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(kEllipsis) + extraWidth(), QLabel::minimumSizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

void ElidingLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    // A style sheet's font arrives after the label is made: the cut follows it.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        refit();
        updateGeometry();
    }
}

void ElidingLabel::refit() {
    const QString shown = fontMetrics().elidedText(_full, Qt::ElideRight, std::max(contentsRect().width() - 2 * margin(), 0));
    // Where not even one letter fits, the ellipsis alone says that something is cut.
    const QString text = shown.isEmpty() && !_full.isEmpty() ? kEllipsis : shown;
    if (text != QLabel::text()) setText(text);
}

}  // namespace ui
