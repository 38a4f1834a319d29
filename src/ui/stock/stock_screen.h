#pragma once
// The stock destination: three key figures over four tabs, the balances with a search and the
// count, the shortages against each product's reorder level, the batches near or past their
// expiry date, and the stock moves of the last 30 days.
//
// The figures, balances and shortages follow the catalogue: a change while the page is hidden
// only marks it stale, and it refreshes once when shown. A tab is built when first shown; the
// near-expiry and moves tabs read again each time they are shown.
#include "data/product.h"
#include "data/stock_move.h"
#include "services/back_office/stock_records.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QWidget>

class QLineEdit;
class QStackedWidget;
class QTabWidget;

namespace ui {

class CardList;
class KpiTile;
class StalePage;
struct CardPaint;
struct ShopContext;
template <typename Row>
class CardRows;

// A balances or shortages row: the product and its level when the list was made.
struct StockRow {
    data::Product product;
    qint64 level = 0;
};

// The pill of a batch's expiry: "منتهي {0}" in red once a whole day past, else the date and
// the whole days left (truncated toward zero) in amber.
struct ExpiryPill {
    QString text;
    bool expired = false;
};
ExpiryPill expiryPill(qint64 exp, qint64 now);

// The colour of a shortage's balance pill: amber while some is left, red at 0 or below.
QColor shortageColor(qint64 level);

// The label of a stock move's type, the key itself for a type not listed.
QString moveTypeLabel(const QString& type);
// A move's second line: its kind, reference, reason and time, each keeping its own direction.
QString stockMoveLine(const data::StockMove& move);

class StockScreen final : public QWidget {
    Q_OBJECT

  public:
    enum Tab { Balances = 0, Shortages = 1, Expiring = 2, Moves = 3 };

    explicit StockScreen(ShopContext& shop, QWidget* parent = nullptr);
    ~StockScreen() override;

    // What the lists hold now (tests and the benchmark read them).
    const QList<StockRow>& balances() const;
    const QList<StockRow>& shortages() const;
    const QList<services::ExpiryBatch>& batches() const;
    const QList<data::StockMove>& moves() const;
    // The three figures as shown.
    QString figure(int i) const;
    // Whether the tab's view was made.
    bool built(Tab tab) const;
    QTabWidget* tabs() const { return _tabs; }
    QLineEdit* search() const { return _search; }
    CardList* list(Tab tab) const;

    // Opens the count of product.
    void count(const data::Product& product);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void build(int tab);
    void refresh();
    void refreshFigures();
    void refreshBalances();
    void refreshShortages();
    void loadExpiring();
    void loadMoves();
    void paintBalance(const CardPaint& card) const;
    void paintShortage(const CardPaint& card) const;
    void paintBatch(const CardPaint& card) const;
    void paintMove(const CardPaint& card) const;

    ShopContext& _shop;
    StalePage* _stale;
    KpiTile* _value;
    KpiTile* _low;
    KpiTile* _zero;
    QTabWidget* _tabs;
    QLineEdit* _search = nullptr;
    CardRows<StockRow>* _balanceRows;
    CardRows<StockRow>* _shortageRows;
    CardRows<services::ExpiryBatch>* _batchRows;
    CardRows<data::StockMove>* _moveRows;
    CardList* _lists[4] = {};
    QStackedWidget* _expiringStack = nullptr;  // the list, or the switched-off message
    qint64 _loadedAt = 0;                      // the clock when the batches were read
    // What every balances row paints alike, made again when a paint starts over from a row.
    mutable struct {
        int row = -2;
        QFont base, name, level, value, action;
        bool cost = false;
        QString actionText;
    } _paintCache;
};

}  // namespace ui
