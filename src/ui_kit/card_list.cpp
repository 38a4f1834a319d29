#include "ui_kit/card_list.h"

#include "ui_kit/theme.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <algorithm>

namespace ui {

namespace {

// The plain row's measures, those of the card widget it stands in for: padding inside the card,
// the gap under it, the badge, the space between the badge and the columns and between lines.
constexpr int kPadding = 12, kGap = 8, kBadge = 40, kSpacing = 6;
QFont lineFont(const QFont& base, const CardLine& line) {
    QFont f = base;
    if (line.pointSize > 0) f.setPointSize(line.pointSize);
    f.setBold(line.bold);
    return f;
}

// The text broken into the lines a word-wrapping label of this width shows.
QStringList wrapped(const QString& text, const QFont& font, int width) {
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.isEmpty() ? QStringList{QString()} : lines;
}

// One line of a column with the pieces it is shown in.
struct Shown {
    CardLine line;
    QStringList pieces;
};

int columnHeight(const QFont& base, const QList<Shown>& column) {
    int h = 0;
    for (const Shown& s : column) h += QFontMetrics(lineFont(base, s.line)).height() * int(s.pieces.size());
    return column.isEmpty() ? 0 : h + kSpacing * int(column.size() - 1);
}

int columnWidth(const QFont& base, const QList<CardLine>& lines) {
    int w = 0;
    for (const CardLine& l : lines)  // measured as a label measures its text, bearings included
        w = std::max(w, QFontMetrics(lineFont(base, l)).boundingRect(QRect(), Qt::TextSingleLine, l.text).width());
    return w;
}

// A row laid out in a card of a width: the start lines wrapped to what the end column leaves.
struct RowLayout {
    int textWidth = 0, endWidth = 0, content = 0;
    QList<Shown> start, end;
};

RowLayout layOut(const QFont& base, const CardRow& row, int cardWidth) {
    RowLayout r;
    const int inner = std::max(0, cardWidth - 2 * kPadding);
    r.endWidth = std::min(columnWidth(base, row.end), std::max(0, inner - kBadge - 2 * kSpacing));
    r.textWidth = std::max(1, inner - kBadge - kSpacing - (row.end.isEmpty() ? 0 : r.endWidth + kSpacing));
    for (const CardLine& l : row.start) r.start.append({l, wrapped(l.text, lineFont(base, l), r.textWidth)});
    for (const CardLine& l : row.end) r.end.append({l, {l.text}});
    r.content = std::max({kBadge, columnHeight(base, r.start), columnHeight(base, r.end)});
    return r;
}

// The width a row of the view is laid out in: its viewport's, as the list stretches its rows.
int rowWidth(const QStyleOptionViewItem& option) {
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget)) return view->viewport()->width();
    return option.rect.width() > 0 ? option.rect.width() : QWIDGETSIZE_MAX;
}

// Draws lines down a column of the given height: spread over it when grow (each line taking its
// share of the room left, as a column of labels does) or else packed in its middle. Each line
// keeps to the side its own text reads from, as a label's does.
void paintColumn(QPainter& p, const QRect& box, const QFont& base, const QList<Shown>& column, bool grow,
                 const QColor& text) {
    if (column.isEmpty()) return;
    const int room = box.height() - columnHeight(base, column);
    const int share = grow ? room / int(column.size()) : 0;
    int y = box.top() + (grow ? 0 : room / 2);
    for (const Shown& s : column) {
        const QFont f = lineFont(base, s.line);
        const QFontMetrics fm(f);
        const int h = fm.height() * int(s.pieces.size()) + share;
        p.setFont(f);
        p.setPen(s.line.color.isValid() ? s.line.color : text);
        const bool rtl = s.line.text.isRightToLeft();
        int pieceY = y + share / 2;
        for (const QString& piece : s.pieces) {
            // Each piece in a box of its own width, so no alignment is left to the painter's direction.
            const QString shown = fm.elidedText(piece, Qt::ElideRight, box.width());
            const int w = std::min(box.width(), fm.horizontalAdvance(shown) + 1);
            p.drawText(QRect(rtl ? box.right() + 1 - w : box.left(), pieceY, w, fm.height()), int(Qt::AlignCenter), shown);
            pieceY += fm.height();
        }
        y += h + kSpacing;
    }
}

}  // namespace

QListView* cardList(QWidget* parent, const QString& name, QAbstractItemModel* model, QAbstractItemDelegate* delegate,
                    std::function<void(int row)> onTap) {
    auto* list = new QListView(parent);
    list->setObjectName(name);
    list->setModel(model);
    list->setItemDelegate(delegate);
    delegate->setParent(list);
    list->setUniformItemSizes(true);
    list->setFrameShape(QFrame::NoFrame);
    list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list->viewport()->setAutoFillBackground(false);
    if (onTap)
        QObject::connect(list, &QListView::clicked, list, [onTap = std::move(onTap)](const QModelIndex& index) {
            if (index.isValid()) onTap(index.row());
        });
    return list;
}

QRectF cardSurface(const QRectF& box) { return box.adjusted(1, 1, -1, TovraTheme::current().dark ? -1 : -3); }

void paintCard(QPainter& p, const QRectF& box, const QBrush& fill) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = cardSurface(box);
    if (!TovraTheme::current().dark) {
        for (int i = 3; i >= 1; --i) {
            QPainterPath shadow;
            shadow.addRoundedRect(r.translated(0, i), 22, 22);
            p.fillPath(shadow, QColor(0, 0, 0, 6));
        }
    }
    QPainterPath path;
    path.addRoundedRect(r, 22, 22);
    p.fillPath(path, fill);
    p.restore();
}

void paintBadge(QPainter& p, const QRectF& circle, const QString& glyph, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color;
    tint.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawEllipse(circle);
    QFont f = p.font();
    f.setPixelSize(16);
    f.setBold(false);
    p.setFont(f);
    p.setPen(color);
    p.drawText(circle, Qt::AlignCenter, glyph);
    p.restore();
}

QSize CardRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const int width = rowWidth(option);
    const RowLayout r = layOut(option.font, index.data(kCardRowRole).value<CardRow>(), width);
    return QSize(width == QWIDGETSIZE_MAX ? option.rect.width() : width, 2 * kPadding + r.content + kGap);
}

void CardRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto row = index.data(kCardRowRole).value<CardRow>();
    const bool rtl = option.direction == Qt::RightToLeft;
    const QFont& base = option.font;
    const RowLayout r = layOut(base, row, option.rect.width());
    const QRect card(option.rect.left(), option.rect.top(), option.rect.width(), 2 * kPadding + r.content);
    paintCard(*p, card, TovraTheme::current().surface);
    const QRect inner(card.left() + kPadding, card.top() + kPadding, card.width() - 2 * kPadding, r.content);
    p->save();
    const QRect badge(rtl ? inner.right() + 1 - kBadge : inner.left(), inner.top() + (r.content - kBadge) / 2, kBadge, kBadge);
    paintBadge(*p, badge, row.glyph, row.badge);
    const QRect text(rtl ? badge.left() - kSpacing - r.textWidth : badge.right() + 1 + kSpacing, inner.top(), r.textWidth,
                     r.content);
    const QRect end(rtl ? inner.left() : inner.right() + 1 - r.endWidth, inner.top(), r.endWidth, r.content);
    const QColor ink = option.palette.color(QPalette::WindowText);
    paintColumn(*p, text, base, r.start, true, ink);
    paintColumn(*p, end, base, r.end, false, ink);
    p->restore();
}

}  // namespace ui
