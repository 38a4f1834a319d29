#pragma once
// The checkout's catalogue panel as built for one view of the catalogue: the best sellers' and
// similar products' quick rows (not while a search is shown; the room of those the screen has shown
// stays, so the tiles below never move under the pointer), the category chips, and the grid of
// product tiles, built a chunk at a time as it scrolls so a large catalogue opens at once; an
// empty grid says whether a search matched nothing or there is nothing to offer. What it
// shows is handed in; a change of it builds a new panel. Taps go to the screen (CatalogTaps), a
// category chip says so with categoryChosen.
#include "data/product.h"
#include "ui/checkout/pos_tiles.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QScrollArea;

namespace services {
class Catalog;
}

namespace ui {

class CatalogPanel final : public QWidget {
    Q_OBJECT

  public:
    struct View {
        QList<data::Product> products;  // the grid's, in order
        QList<data::Product> trend;     // the best sellers (their tiles are marked)
        QList<data::Product> similar;   // products like the last tapped one
        bool searching = false;         // products are a search's: no quick rows
        int quickRoom = 0;              // quick rows' room kept above the chips, shown or not
        QString categoryId;             // the chosen category, empty for all
    };

    // catalog outlives the panel.
    CatalogPanel(const services::Catalog& catalog, View view, CatalogTaps taps, QWidget* parent = nullptr);

    // The quick rows the view shows.
    static int quickRows(const View& view);

  signals:
    void categoryChosen(const QString& id);

  private:
    void fillMoreTiles();

    const services::Catalog& _catalog;
    CatalogTaps _taps;
    QList<data::Product> _products;
    QSet<QString> _trendIds;
    int _built = 0;
    QWidget* _grid = nullptr;
    QScrollArea* _gridScroll = nullptr;
};

}  // namespace ui
