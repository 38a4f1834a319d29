/*
 * Draws the PIN box as a label beside an eye toggle and keeps both in step with two pieces of
 * state, the PIN text and whether its digits show. setPin, the eye's click and each language
 * change all funnel into refresh, which rebuilds the text, the font, the icon and the tooltip from
 * that state, so no path leaves them out of step.
 */
#include "ui/widgets/pin_display.h"

#include "core/i18n.h"
#include "ui/retranslate.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace ui {
namespace {

// The outline eye, crossed out while the digits show.
QIcon eyeIcon(bool open) {
    QPixmap pm(44, 44);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colors::kGrey, 3));
    QPainterPath eye;
    // Two quadratic curves from the left corner to the right one and back make the almond outline;
    // the circle at its centre is the pupil.
    eye.moveTo(4, 22);
    eye.quadTo(22, 2, 40, 22);
    eye.quadTo(22, 42, 4, 22);
    p.drawPath(eye);
    p.drawEllipse(QPointF(22, 22), 6, 6);
    // The slash is drawn only for a closed eye, corner to corner across the 44-pixel square.
    if (!open) p.drawLine(8, 38, 36, 6);
    return QIcon(pm);
}

}  // namespace

PinDisplay::PinDisplay(int size, QWidget* parent) : QWidget(parent), _size(size) {
    setObjectName(QStringLiteral("pinDisplay"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(themed(QStringLiteral(
        "QWidget#pinDisplay { background: {keyFace}; border: 1px solid {keyEdge}; border-radius: 12px; }")));
    // The height follows the digit size: the default 28 gives 54 pixels, room for padding and the
    // border.
    setFixedHeight(size + 26);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 4, 0);
    _text = new QLabel(this);
    _text->setObjectName(QStringLiteral("pinText"));
    _text->setTextFormat(Qt::PlainText);
    _text->setAlignment(Qt::AlignCenter);
    _text->setLayoutDirection(Qt::LeftToRight);
    _eye = new QToolButton(this);
    _eye->setObjectName(QStringLiteral("pinEye"));
    _eye->setFocusPolicy(Qt::NoFocus);
    _eye->setAutoRaise(true);
    row->addWidget(_text, 1);
    row->addWidget(_eye);
    connect(_eye, &QToolButton::clicked, this, [this] {
        _show = !_show;
        refresh();
    });
    // Runs refresh again when the language changes, so the translated hint and tooltip are
    // replaced.
    onLanguageChange(this, [this] { refresh(); });
}

void PinDisplay::setPin(const QString& pin) {
    _pin = pin;
    refresh();
}

QString PinDisplay::shownText() const {
    if (_pin.isEmpty()) return i18n::tr(QStringLiteral("الرقم السري"));
    // Masking keeps the count, one bullet per character: "1234" shows as four bullets.
    return _show ? _pin : QString(_pin.size(), QChar(u'•'));
}

void PinDisplay::refresh() {
    // Left-to-right mark: digits read the same way in both languages.
    _text->setText(QStringLiteral("\u200E") + shownText());
    // An empty PIN shows the hint in a smaller grey font instead of the large bold digit font.
    if (_pin.isEmpty()) {
        // A plain font again: the digits' spacing would pull the hint's joined letters apart.
        QFont font(kFontFamily);
        font.setPixelSize(15);
        _text->setFont(font);
        _text->setStyleSheet(
            QStringLiteral("color: %1; font: 15px '%2';").arg(colors::kGrey.name(), kFontFamily));
    } else {
        QFont font(kFontFamily);
        font.setPixelSize(_size);
        font.setBold(true);
        // Bullets get wider spacing (6) than plain digits (4), so a masked PIN does not look
        // crowded.
        font.setLetterSpacing(QFont::AbsoluteSpacing, _show ? 4 : 6);
        _text->setFont(font);
        _text->setStyleSheet(QStringLiteral("color: %1;").arg(colors::kSlate.name()));
    }
    // The icon shows the opposite of the state: while digits show, eyeIcon gets false and draws
    // the crossed-out eye, offering to hide them.
    _eye->setIcon(eyeIcon(!_show));
    _eye->setToolTip(i18n::tr(_show ? QStringLiteral("إخفاء الأرقام") : QStringLiteral("إظهار الأرقام")));
}

}  // namespace ui
