#pragma once
// The manager face's lists: a frameless view that paints one card a row over a model, the card
// itself, and a delegate for the plain rows (a round badge, lines of text at the start, figures
// at the end), so a list of thousands builds no widget per row.
#include <QBrush>
#include <QColor>
#include <QList>
#include <QMetaType>
#include <QRectF>
#include <QString>
#include <QStyledItemDelegate>
#include <functional>

class QAbstractItemModel;
class QListView;
class QPainter;

namespace ui {

// A frameless list of cards that delegate paints over model, scrolled by the pixel on the page's
// own background; onTap is handed the row tapped.
QListView* cardList(QWidget* parent, const QString& name, QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                    std::function<void(int row)> onTap = {});

// The card's shape: round corners filled with fill, and in the light theme a soft shadow below;
// box is the whole of it, shadow included.
void paintCard(QPainter& p, const QRectF& box, const QBrush& fill);
// The card's surface inside its box: the room for the shadow left out.
QRectF cardSurface(const QRectF& box);
// A round badge: the glyph in its colour on the colour's 12 % tint.
void paintBadge(QPainter& p, const QRectF& circle, const QString& glyph, const QColor& color);

// One line of a plain row: an invalid colour is the text's own, a point size of 0 the font's.
struct CardLine {
    QString text;
    QColor color;
    bool bold = false;
    int pointSize = 0;
    bool operator==(const CardLine&) const = default;
};

// What a plain row shows: its badge, the lines at the start (a title, then what describes it),
// and the lines at the end (the figures).
struct CardRow {
    QString glyph;
    QColor badge;
    QList<CardLine> start;
    QList<CardLine> end;
};

// The role under which a model hands its CardRow to CardRowDelegate.
inline constexpr int kCardRowRole = Qt::UserRole + 1;

// Paints the CardRow of each index as a card: the start lines wrap as labels do, the end lines
// keep to one line; the rows follow the view's direction. A row's height depends on the view's
// width, so a view of these lays its rows out again when resized (QListView::Adjust).
class CardRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT

  public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace ui

Q_DECLARE_METATYPE(ui::CardRow)
