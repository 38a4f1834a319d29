#pragma once
// The long lists of the back office (products, stock, invoices, customers): a list view over a
// model of rows, each drawn as a card by a painting delegate only while it is in view, so a
// list of thousands costs what the screen shows. Three pieces, used together:
//
//   CardRows<Row>  the model: rows of any copyable type, each with a key that names it across
//                  refreshes (a product id, an invoice number).
//   CardList       the view: the list, a card delegate that calls the screen's painter, taps
//                  as a signal, and an empty-state widget shown in place of an empty list. A
//                  refresh keeps the current row (by key) and the scroll position.
//   StalePage      follows a service's change signal for a page: one refresh per turn of the
//                  event loop however many changes came, and none while the page is hidden
//                  (it is only marked stale and refreshed when shown again).
//
// Everything runs on the UI thread.
#include <QAbstractListModel>
#include <QColor>
#include <QFont>
#include <QList>
#include <QListView>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>
#include <utility>

class QPainter;
class QStackedLayout;

namespace ui {

// The role under which every CardRows model answers a row's key.
inline constexpr int kCardKeyRole = Qt::UserRole + 1;

// A model of rows, each named by keyOf(row). Qt::DisplayRole and kCardKeyRole answer the key
// (tests and accessibility read it); the painter reads the row itself through at().
template <typename Row>
class CardRows final : public QAbstractListModel {
  public:
    using KeyOf = std::function<QString(const Row&)>;

    explicit CardRows(KeyOf keyOf, QObject* parent = nullptr)
        : QAbstractListModel(parent), _keyOf(std::move(keyOf)) {}

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : int(_rows.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= _rows.size()) return {};
        if (role == Qt::DisplayRole || role == kCardKeyRole || role == Qt::AccessibleTextRole)
            return _keyOf(_rows.at(index.row()));
        return {};
    }

    const QList<Row>& rows() const { return _rows; }
    const Row& at(int row) const { return _rows.at(row); }
    int size() const { return int(_rows.size()); }
    // The row of that key, or -1.
    int indexOf(const QString& key) const {
        for (int i = 0; i < _rows.size(); ++i)
            if (_keyOf(_rows.at(i)) == key) return i;
        return -1;
    }

    // Replaces the rows in place. The same keys in the same order only repaint (the view keeps
    // everything); any other change resets the model, and CardList puts its current row and
    // scroll position back.
    void setRows(QList<Row> rows) {
        bool sameKeys = rows.size() == _rows.size();
        for (qsizetype i = 0; sameKeys && i < rows.size(); ++i)
            sameKeys = _keyOf(rows.at(i)) == _keyOf(_rows.at(i));
        if (sameKeys) {
            _rows = std::move(rows);
            if (!_rows.isEmpty()) emit dataChanged(index(0), index(int(_rows.size()) - 1));
            return;
        }
        beginResetModel();
        _rows = std::move(rows);
        endResetModel();
    }

  private:
    KeyOf _keyOf;
    QList<Row> _rows;
};

// What the painter of one card gets.
struct CardPaint {
    QPainter& painter;
    QRect content;     // inside the card's padding, in the view's coordinates
    int row;           // the model row
    bool hovered;      // the pointer is over the card
    bool current;      // the keyboard's current row while the list has focus
    bool rightToLeft;  // the layout direction of the list
    QFont font;        // the list's font: a painter starts from it
};

// Draws one card row; the card itself (background, border, hover) is already drawn.
using CardPainter = std::function<void(const CardPaint& card)>;

class CardList final : public QWidget {
    Q_OBJECT

  public:
    // rowHeight: the card's height, padding included (not the gap between cards). padX/padY:
    // the card's inner padding across and down.
    CardList(QAbstractItemModel* model, CardPainter painter, int rowHeight, QWidget* parent = nullptr,
             int padX = 14, int padY = 8);

    QListView* view() const { return _view; }
    // Shown instead of the list while the model has no rows; the list takes ownership.
    void setEmptyState(QWidget* empty);
    bool showingEmpty() const;
    // The card's rectangle of a row in the view's viewport coordinates (empty when the row is
    // not laid out): for tests that click a row.
    QRect cardRect(int row) const;

    static constexpr int kGap = 6;  // between two cards

  signals:
    // A card was clicked, or Enter pressed on the current one.
    void tapped(int row);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void aboutToReset();
    void afterReset();
    void syncEmpty();

    QAbstractItemModel* _model;
    QListView* _view;
    QStackedLayout* _stack;
    QPointer<QWidget> _empty;
    QString _currentKey;
    int _scroll = 0;
};

// Helpers of painters, so every list's pills and secondary lines look like the views' own.
namespace cardpaint {
// A rounded tinted pill with bold text in colour; placed at the reading end of area when
// atEnd, else at its reading start; vertically centred. Answers the pill's rectangle.
QRect pill(QPainter& p, const QRect& area, const QString& text, const QColor& color, bool rightToLeft,
           bool atEnd = true);
// One line of text elided to the rectangle's width, aligned to the reading start.
void text(QPainter& p, const QRect& rect, const QString& text, const QFont& font, const QColor& color,
          bool rightToLeft, Qt::Alignment vertical = Qt::AlignVCenter, bool strike = false);
// A font of the list's family at the pixel size and weight.
QFont font(const QFont& base, double px, QFont::Weight weight = QFont::Normal);
}  // namespace cardpaint

// Follows changes for a page that the shell may keep hidden. poke() (connect a service's
// changed() signal to it) asks for one refresh at the next turn of the event loop while the
// page is shown; while it is hidden poke() only marks the page stale, and the page is
// refreshed once when it is shown again. refreshNow() refreshes at once and clears both.
class StalePage final : public QObject {
    Q_OBJECT

  public:
    StalePage(QWidget* page, std::function<void()> refresh);

    void poke();
    void refreshNow();
    bool stale() const { return _stale; }
    // How many times refresh ran (tests count the work a burst of changes cost).
    int refreshes() const { return _refreshes; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* _page;
    std::function<void()> _refresh;
    bool _stale = false;
    bool _queued = false;
    int _refreshes = 0;
};

}  // namespace ui
