/*
 * Implements the card list. CardDelegate paints each visible row's rounded card and hands the
 * padded inside to the screen's CardPainter. CardList wraps a QListView and an optional
 * empty-state widget in a stacked layout and turns clicks and Enter into tapped(row). Around a
 * model reset it saves, then restores, the current row by key and the scroll offset. cardpaint
 * holds the pill, text and font helpers that painters share. StalePage merges bursts of change
 * notices into at most one queued refresh and puts off refreshing a hidden page until it is shown.
 */
#include "ui/widgets/card_list.h"

#include "ui_kit/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStackedLayout>
#include <QTimer>

namespace ui {
namespace {

// Draws the card of a row and hands its inside to the screen's painter.
class CardDelegate final : public QStyledItemDelegate {
  public:
    CardDelegate(CardPainter painter, int rowHeight, int padX, int padY, QObject* parent)
        : QStyledItemDelegate(parent),
          _painter(std::move(painter)),
          _height(rowHeight),
          _padX(padX),
          _padY(padY) {}

    // Every row has the same height: the card plus the gap under it. For example, rowHeight 64
    // gives rows 70 px apart.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {1, _height + CardList::kGap};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const Theme& theme = TovraTheme::current();
        const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
        const bool current = option.state.testFlag(QStyle::State_HasFocus);
        // The card is the row minus 1 px on each side and minus the gap at the bottom, so it is
        // exactly rowHeight tall.
        const QRect card = option.rect.adjusted(1, 0, -1, -CardList::kGap);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        // The half-pixel inset puts the 1 px antialiased stroke on pixel centres so it is drawn
        // crisp.
        path.addRoundedRect(QRectF(card).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
        p->fillPath(path, theme.surface);
        const QColor edge = hovered || current ? theme.colors.light : theme.line;
        p->setPen(QPen(edge, hovered || current ? 1.5 : 1.0));
        p->drawPath(path);
        const bool rtl = option.direction == Qt::RightToLeft;
        // The row's direction and font are set before the screen's painter runs. save()/restore()
        // undo anything that painter changes.
        p->setLayoutDirection(option.direction);
        p->setFont(option.font);
        p->setPen(theme.text);
        const CardPaint paint{
            *p, card.adjusted(_padX, _padY, -_padX, -_padY), index.row(), hovered, current, rtl, option.font};
        _painter(paint);
        p->restore();
    }

  private:
    CardPainter _painter;
    int _height, _padX, _padY;
};

}  // namespace

CardList::CardList(QAbstractItemModel* model, CardPainter painter, int rowHeight, QWidget* parent, int padX,
                   int padY)
    : QWidget(parent), _model(model), _view(new QListView(this)), _stack(new QStackedLayout(this)) {
    _stack->setContentsMargins(0, 0, 0, 0);
    _view->setObjectName(QStringLiteral("cardListView"));
    _view->setModel(model);
    _view->setItemDelegate(new CardDelegate(std::move(painter), rowHeight, padX, padY, _view));
    // Uniform sizes let the view measure a single row instead of asking the delegate for every
    // row.
    _view->setUniformItemSizes(true);
    _view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _view->verticalScrollBar()->setSingleStep(24);
    _view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no selection, only the current index is kept for the keyboard. Its highlight comes from
    // the delegate's focus state.
    _view->setSelectionMode(QAbstractItemView::NoSelection);
    _view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    _view->setFrameShape(QFrame::NoFrame);
    _view->setResizeMode(QListView::Adjust);
    _view->setMouseTracking(true);
    // Without WA_Hover on the viewport, the delegate would never see State_MouseOver.
    _view->viewport()->setAttribute(Qt::WA_Hover);
    _view->viewport()->setCursor(Qt::PointingHandCursor);
    _view->setStyleSheet(QStringLiteral("QListView { background: transparent; border: none; }"));
    _view->viewport()->setAutoFillBackground(false);
    _view->installEventFilter(this);
    _stack->addWidget(_view);

    connect(_view, &QListView::clicked, this, [this](const QModelIndex& index) {
        if (index.isValid()) emit tapped(index.row());
    });
    // Resets get the save-and-restore pair. Row inserts, removals and layout changes only recheck
    // whether the list is empty.
    connect(model, &QAbstractItemModel::modelAboutToBeReset, this, &CardList::aboutToReset);
    connect(model, &QAbstractItemModel::modelReset, this, &CardList::afterReset);
    connect(model, &QAbstractItemModel::rowsInserted, this, &CardList::syncEmpty);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &CardList::syncEmpty);
    connect(model, &QAbstractItemModel::layoutChanged, this, &CardList::syncEmpty);
}

// Deletes any previous empty widget. Passing null removes the empty state, so the list is always
// shown. _empty is a QPointer, so it turns null if that widget is deleted elsewhere.
void CardList::setEmptyState(QWidget* empty) {
    if (_empty) {
        _stack->removeWidget(_empty);
        delete _empty;
    }
    _empty = empty;
    if (empty) _stack->addWidget(empty);
    syncEmpty();
}

bool CardList::showingEmpty() const {
    return _empty && _stack->currentWidget() == _empty;
}

QRect CardList::cardRect(int row) const {
    const QRect r = _view->visualRect(_model->index(row, 0));
    // Uses the same inset as the delegate's card.
    return r.isValid() ? r.adjusted(1, 0, -1, -kGap) : QRect();
}

bool CardList::eventFilter(QObject* watched, QEvent* event) {
    // Enter opens the current card; activated() is not used because the style also sends it
    // for a double click, which would open the card twice.
    if (watched == _view && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && _view->currentIndex().isValid()) {
            emit tapped(_view->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CardList::aboutToReset() {
    // Runs while the old rows still exist, so the current row's key can still be read.
    const QModelIndex current = _view->currentIndex();
    _currentKey = current.isValid() ? current.data(kCardKeyRole).toString() : QString();
    _scroll = _view->verticalScrollBar()->value();
}

void CardList::afterReset() {
    // A refresh must not throw the reader back to the top, nor lose the row the keyboard is on.
    _view->doItemsLayout();
    if (!_currentKey.isEmpty()) {
        const QModelIndexList found =
            _model->match(_model->index(0, 0), kCardKeyRole, _currentKey, 1, Qt::MatchExactly);
        if (!found.isEmpty())
            _view->selectionModel()->setCurrentIndex(found.first(), QItemSelectionModel::NoUpdate);
    }
    // If the new list is shorter, the scroll bar clamps the value to its maximum.
    _view->verticalScrollBar()->setValue(_scroll);
    syncEmpty();
}

void CardList::syncEmpty() {
    const bool empty = _empty && _model->rowCount() == 0;
    // The list view is shown whenever no empty widget is set, even with zero rows.
    _stack->setCurrentWidget(empty ? _empty.data() : static_cast<QWidget*>(_view));
}

namespace cardpaint {

QFont font(const QFont& base, double px, QFont::Weight weight) {
    QFont f = base;
    // Pixel sizes are whole numbers; for example, 12.6 px becomes 13.
    f.setPixelSize(qRound(px));
    f.setWeight(weight);
    return f;
}

QRect pill(QPainter& p, const QRect& area, const QString& text, const QColor& color, bool rightToLeft,
           bool atEnd) {
    const QFont f = font(p.font(), 12, QFont::Bold);
    const QFontMetrics fm(f);
    // 9 px of padding on each side of the text and 3 px above and below it.
    const int w = fm.horizontalAdvance(text) + 18;
    const int h = fm.height() + 6;
    // The reading end is the left in right-to-left text.
    const bool left = atEnd == rightToLeft;
    const int x = left ? area.left() : area.right() - w + 1;
    const QRect r(x, area.top() + (area.height() - h) / 2, w, h);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color;
    // The fill is the same colour at 12% opacity, so the text in full colour stays readable on it.
    tint.setAlphaF(0.12f);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(r, 10, 10);
    p.setFont(f);
    p.setPen(color);
    p.drawText(r, Qt::AlignCenter, text);
    p.restore();
    return r;
}

void text(QPainter& p, const QRect& rect, const QString& text, const QFont& f, const QColor& color,
          bool rightToLeft, Qt::Alignment vertical, bool strike) {
    QFont font = f;
    font.setStrikeOut(strike);
    const QFontMetrics fm(font);
    // Elided after striking out, because the metrics of the font actually drawn decide the width.
    const QString shown = fm.elidedText(text, Qt::ElideRight, rect.width());
    p.save();
    p.setFont(font);
    p.setPen(color);
    // Absolute: the painter's own direction would mirror the alignment a second time.
    const Qt::Alignment side = (rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute;
    p.drawText(rect, int(vertical | side) | Qt::TextSingleLine, shown);
    p.restore();
}

}  // namespace cardpaint

// Parented to the page, so it is deleted with the page. The filter watches for the page being
// shown.
StalePage::StalePage(QWidget* page, std::function<void()> refresh)
    : QObject(page), _page(page), _refresh(std::move(refresh)) {
    page->installEventFilter(this);
}

// While the page is hidden, only marks it stale. While it is shown, queues one zero-delay refresh,
// and later pokes return while that one is pending. For example, 50 pokes in one turn of the event
// loop give one refresh.
void StalePage::poke() {
    if (!_page->isVisible()) {
        _stale = true;
        return;
    }
    if (_queued) return;
    _queued = true;
    QTimer::singleShot(0, this, [this] {
        if (!_queued) return;  // refreshed meanwhile
        _queued = false;
        // The page may have been hidden between the poke and the timer; then it is only marked
        // stale.
        if (_page->isVisible())
            refreshNow();
        else
            _stale = true;
    });
}

void StalePage::refreshNow() {
    // Clearing _queued makes any pending timer skip its refresh.
    _queued = false;
    _stale = false;
    ++_refreshes;
    _refresh();
}

bool StalePage::eventFilter(QObject* watched, QEvent* event) {
    // Refreshes on the Show after a hidden poke, once, since refreshNow() clears _stale.
    if (watched == _page && event->type() == QEvent::Show && _stale) refreshNow();
    return QObject::eventFilter(watched, event);
}

}  // namespace ui
