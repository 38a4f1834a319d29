#include "ui/login/user_chip.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace ui {
namespace {

const QString kSeparator = QStringLiteral(" · ");
// Fewer letters of a role than this, with the ellipsis after them, tell nothing.
constexpr int kFewestRoleLetters = 4;

}  // namespace

UserChip::UserChip(const QString& userId, const QString& name, const QString& role, QWidget* parent)
    : QPushButton(name + kSeparator + role, parent), _userId(userId), _name(name) {
    setObjectName(QStringLiteral("userChip"));
    setProperty("userId", userId);
    setCheckable(true);
    // The theme's least width for a button would keep a chip from sharing a crowded row.
    setStyleSheet(QStringLiteral("min-width: 0px;"));
}

QString UserChip::shownText() const {
    // Its own width or more: the whole label, as the button measured it.
    if (width() >= sizeHint().width()) return text();
    QStyleOptionButton option;
    initStyleOption(&option);
    const int room = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).width();
    const QFontMetrics metrics = fontMetrics();
    if (metrics.horizontalAdvance(text()) <= room) return text();
    // The role cut short while a word of it still shows; then the name alone.
    const QString cut = metrics.elidedText(text(), Qt::ElideRight, room);
    if (cut.size() >= _name.size() + kSeparator.size() + kFewestRoleLetters + 1) return cut;
    if (metrics.horizontalAdvance(_name) <= room) return _name;
    return metrics.elidedText(_name, Qt::ElideRight, room);
}

void UserChip::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_PushButton, option);
}

void UserChip::resizeEvent(QResizeEvent* event) {
    QPushButton::resizeEvent(event);
    setToolTip(shownText() == text() ? QString() : text());
}

}  // namespace ui
