/*
 * Common building blocks for screens: a card frame that can act as a button for mouse and
 * keyboard, and tiles, key-value rows, pills, an empty-list placeholder and section titles built
 * on plain-text labels. Tappable cards share one tap callback across click, Enter and Space, and
 * walk between sibling cards with the arrow keys. KpiTile refits its value's font after each
 * resize; KV keeps its label aligned with the row's direction.
 */
#include "ui/widgets/views.h"

#include "ui_kit/theme.h"
#include "ui/scanner/scan_watch.h"
#include "ui/widgets/eliding_label.h"
#include "ui/widgets/tr_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

namespace ui {
namespace {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

}  // namespace

TovraCard::TovraCard(QWidget* child, int inset, std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), _onTap(std::move(onTap)) {
    setProperty("card", true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    if (child) layout->addWidget(child);
    // A card without a tap callback stays passive: no hand cursor, and it never takes the focus.
    if (!_onTap) return;
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TovraCard::mouseReleaseEvent(QMouseEvent* event) {
    // The tap fires only on a left-button release still inside the card, so dragging off cancels
    // it.
    if (_onTap && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        _onTap();
        return;
    }
    QFrame::mouseReleaseEvent(event);
}

void TovraCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // A timed Space is judged by its release; a repeat of a held Space is no new press.
    if (_onTap && key == Qt::Key_Space && event->timestamp() != 0) {
        if (!ScanWatch::of(this)->rhythm().repeats(*event)) _spaceDown = event->timestamp();
        return;
    }
    // Enter, Return, and a Space with no timestamp tap at once on the press.
    if (_onTap && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        if (!event->isAutoRepeat()) _onTap();  // a held key taps once
        return;
    }
    // Up and Down move among the visible tappable cards that share this card's parent, in child
    // order; past the first or last the key falls through to QFrame.
    if (_onTap && (key == Qt::Key_Up || key == Qt::Key_Down) && parentWidget()) {
        QList<TovraCard*> column;
        for (TovraCard* card : parentWidget()->findChildren<TovraCard*>(Qt::FindDirectChildrenOnly))
            if (card->_onTap && card->isVisible()) column.append(card);
        const qsizetype next = column.indexOf(this) + (key == Qt::Key_Down ? 1 : -1);
        if (next >= 0 && next < column.size()) {
            // Focus moves with the tab reason, as with Tab navigation.
            column[next]->setFocus(Qt::TabFocusReason);
            // A column taller than its room scrolls to the card the keyboard is on.
            for (QWidget* w = parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    area->ensureWidgetVisible(column[next], 0, 0);
                    break;
                }
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

void TovraCard::keyReleaseEvent(QKeyEvent* event) {
    if (_onTap && event->key() == Qt::Key_Space && event->timestamp() != 0) {
        // A held key taps once, at its first release; a scanner's blank, let go at once, never.
        if (std::exchange(_spaceDown, 0) != 0 && !ScanWatch::of(this)->rhythm().letGoAtOnce(*event)) _onTap();
        return;
    }
    QFrame::keyReleaseEvent(event);
}

KpiTile::KpiTile(const QString& label, const QString& value, const QIcon& icon, const QColor& color,
                 const QString& sub, QWidget* parent)
    : TovraCard(nullptr, 14, {}, parent) {
    setObjectName(QStringLiteral("kpiTile"));
    auto* row = new QHBoxLayout();
    row->setSpacing(12);
    auto* box = new QLabel(this);
    box->setFixedSize(44, 44);
    box->setAlignment(Qt::AlignCenter);
    // The icon box is the tile's colour at 12 percent opacity.
    box->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px;").arg(rgba(color, 0.12)));
    if (!icon.isNull()) box->setPixmap(icon.pixmap(24, 24));
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    auto* labelText = trLabel(label, this, QStringLiteral("font-size: 12.5px;"));
    setTone(labelText, QStringLiteral("muted"));
    _value = plainLabel(value, this);
    _value->setObjectName(QStringLiteral("kpiValue"));
    _value->setStyleSheet(QStringLiteral("font: 800 20px '%1';").arg(kFontFamily));
    // A minimum width of 1 lets the layout squeeze the value below its text width; fitValue then
    // shrinks the font to the room.
    _value->setMinimumWidth(1);
    column->addWidget(labelText);
    column->addWidget(_value);
    if (!sub.isEmpty()) {
        auto* subText = plainLabel(sub, this);
        setTone(subText, QStringLiteral("muted"));
        subText->setStyleSheet(QStringLiteral("font-size: 11.5px;"));
        // A narrow tile takes the line's figure onto a second line rather than cutting it.
        subText->setWordWrap(true);
        column->addWidget(subText);
    }
    row->addWidget(box, 0, Qt::AlignTop);
    row->addLayout(column, 1);
    // The base constructor made the card's layout a QVBoxLayout, so the cast holds.
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void KpiTile::resizeEvent(QResizeEvent* event) {
    TovraCard::resizeEvent(event);
    // Resize the base first so the value label already has its new width when fitValue measures
    // it.
    fitValue();
}

// Shrinks the value's type until the text fits its width; 20 px is the most it gets.
void KpiTile::fitValue() {
    QFont f(kFontFamily);
    f.setWeight(QFont::ExtraBold);
    int px = 20;
    const int room = _value->width();
    // The first size from 20 down that fits wins; when none fits down to 9 the loop ends at 8, the
    // smallest size used.
    for (; px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(_value->text()) <= room) break;
    }
    // The font goes through the style sheet so it replaces the constructor's 20-pixel style-sheet
    // font.
    _value->setStyleSheet(QStringLiteral("font: 800 %1px '%2';").arg(px).arg(kFontFamily));
}

KV::KV(const QString& label, const QString& value, bool bold, const QColor& color, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("kv"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 3, 0, 3);
    auto* l = plainLabel(label, this);
    _label = l;
    l->setObjectName(QStringLiteral("kvLabel"));
    // Aligned right away, since no direction change event may follow.
    alignLabel();
    l->setStyleSheet(bold ? QStringLiteral("font-weight: 800;")
                          : QStringLiteral("color: %1; font-weight: 500;").arg(colors::kGrey.name()));
    auto* v = plainLabel(value, this);
    v->setObjectName(QStringLiteral("kvValue"));
    // Amounts and codes read left to right whatever the screen's direction.
    v->setLayoutDirection(Qt::LeftToRight);
    // The isolate marks wrap the value so its digits and punctuation keep their order inside a
    // right-to-left row.
    v->setText(QStringLiteral("\u2066") + value + QStringLiteral("\u2069"));
    // %1 takes the weight and %2 either a colour rule or nothing, when color is invalid.
    v->setStyleSheet(QStringLiteral("font-weight: %1;%2")
                         .arg(bold ? 800 : 600)
                         .arg(color.isValid() ? QStringLiteral(" color: %1;").arg(color.name()) : QString()));
    // The label stretches and the value keeps its own width at the row's far end.
    row->addWidget(l, 1);
    row->addWidget(v);
}

void KV::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange) alignLabel();
}

// A plain label aligns by the direction of its own text; the row's direction decides here.
void KV::alignLabel() {
    const Qt::Alignment start = layoutDirection() == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    // With AlignAbsolute, Right means the right edge whatever the direction: a right-to-left row
    // puts the label at the right.
    _label->setAlignment(start | Qt::AlignAbsolute | Qt::AlignVCenter);
}

namespace {

// The rounded frame of a pill around its text label (and an icon before it).
QWidget* pillAround(QLabel* t, const QColor& color, const QIcon& icon, QWidget* parent) {
    auto* w = new QFrame(parent);
    w->setObjectName(QStringLiteral("pill"));
    w->setStyleSheet(
        QStringLiteral("QFrame#pill { background: %1; border-radius: 10px; }").arg(rgba(color, 0.12)));
    // A pill is never wider than its content and never changes height.
    w->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(9, 3, 9, 3);
    row->setSpacing(3);
    if (!icon.isNull()) {
        auto* i = new QLabel(w);
        i->setPixmap(icon.pixmap(13, 13));
        row->addWidget(i);
    }
    // The label moves into the frame, which owns it from here on.
    t->setParent(w);
    t->setStyleSheet(QStringLiteral("color: %1; font: bold 12px '%2';").arg(color.name(), kFontFamily));
    row->addWidget(t);
    return w;
}

}  // namespace

QWidget* pill(const QString& text, const QColor& color, const QIcon& icon, QWidget* parent) {
    // The label is made without a parent because pillAround adopts it.
    return pillAround(plainLabel(text, nullptr), color, icon, parent);
}

QWidget* narrowingPill(const QString& text, const QColor& color, QWidget* parent) {
    // The pill uses an ElidingLabel instead of a plain label, and no icon.
    auto* t = new ElidingLabel(text);
    t->setObjectName(QStringLiteral("pillText"));
    return pillAround(t, color, {}, parent);
}

EmptyState::EmptyState(const QString& text, const QIcon& icon, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* column = new QVBoxLayout(this);
    // Stretches above and below centre the icon and text vertically.
    column->addStretch();
    if (!icon.isNull()) {
        auto* i = new QLabel(this);
        i->setPixmap(icon.pixmap(56, 56));
        i->setAlignment(Qt::AlignCenter);
        column->addWidget(i);
        column->addSpacing(8);
    }
    // The empty-state text is translated and follows language changes; a section title's text is
    // shown as given.
    auto* t = trLabel(text, this);
    t->setAlignment(Qt::AlignCenter);
    t->setWordWrap(true);
    setTone(t, QStringLiteral("muted"));
    column->addWidget(t);
    column->addStretch();
}

SectionTitle::SectionTitle(const QString& text, QWidget* parent) : QLabel(text, parent) {
    setObjectName(QStringLiteral("sectionTitle"));
    setTextFormat(Qt::PlainText);
    // More room above (14) than below (8) sets the title apart from what comes before it.
    setContentsMargins(2, 14, 2, 8);
    setStyleSheet(QStringLiteral("font: 800 15px '%1';").arg(kFontFamily));
}

}  // namespace ui
