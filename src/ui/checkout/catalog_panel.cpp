/*
 * Builds one fixed view of the catalogue: quick rows for best sellers and similar products, an
 * empty spacer that keeps the room of quick rows not shown, a scrollable row of checkable category
 * chips, then either an empty-state message or a grid of product tiles. The grid is filled by
 * fillMoreTiles, which builds up to one chunk of tiles past the index held in _built on each call.
 * The constructor calls it once, and the grid's vertical scroll bar calls it again near the
 * bottom. Chips report through categoryChosen and tiles through the shared taps.
 */
#include "ui/checkout/catalog_panel.h"

#include "core/i18n.h"
#include "services/catalog/catalog.h"
#include "ui/widgets/views.h"
#include "ui_kit/side_scroll.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace ui {

namespace {

// Tiles built per fill: 130 products are built as 48, then 96, then all 130.
constexpr int kGridChunk = 48;
constexpr int kTileWidth = 170;
constexpr int kTileHeight = 92;

}  // namespace

CatalogPanel::CatalogPanel(const services::Catalog& catalog, View view, CatalogTaps taps, QWidget* parent)
    : QWidget(parent), _catalog(catalog), _taps(std::move(taps)), _products(std::move(view.products)) {
    setObjectName(QStringLiteral("catalogPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);

    // Trend ids are gathered even while searching, so best-seller tiles in a search's grid are
    // still marked.
    for (const data::Product& p : view.trend) _trendIds.insert(p.id);
    if (!view.searching) {
        if (!view.trend.isEmpty())
            col->addWidget(new QuickRow(colors::kHot, i18n::tr(QStringLiteral("الأكثر مبيعاً")), view.trend, _taps,
                                        QStringLiteral("trendRow"), this));
        if (!view.similar.isEmpty())
            col->addWidget(new QuickRow(colors::kAmber, i18n::tr(QStringLiteral("مشابه")), view.similar, _taps,
                                        QStringLiteral("similarRow"), this));
    }
    // The room of rows not shown now stays empty: the chips and tiles keep their place.
    const int unshown = view.quickRoom - quickRows(view);
    if (unshown > 0) {
        auto* room = new QWidget(this);
        room->setObjectName(QStringLiteral("quickRoom"));
        // Spacer height: with quickRoom 2 and no rows shown, it is two row heights plus one
        // 8-pixel spacing, the same height the two rows would take.
        room->setFixedHeight(unshown * QuickRow::kHeight + (unshown - 1) * col->spacing());
        col->addWidget(room);
    }

    // Category chips
    auto* chipsScroll = new QScrollArea(this);
    chipsScroll->setFrameShape(QFrame::NoFrame);
    chipsScroll->setWidgetResizable(true);
    chipsScroll->setFixedHeight(54);
    chipsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipsScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chips = new QWidget(chipsScroll);
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    // Each chip carries its category id. The one equal to view.categoryId is checked and filled,
    // the rest are outlined, and a tap emits categoryChosen with that id.
    auto addChip = [&](const QString& id, const QString& name) {
        auto* chip = new QPushButton(name, chips);
        chip->setObjectName(QStringLiteral("categoryChip"));
        chip->setProperty("categoryId", id);
        chip->setCheckable(true);
        chip->setChecked(id == view.categoryId);
        chip->setFocusPolicy(Qt::NoFocus);
        setButtonKind(chip, id == view.categoryId ? QStringLiteral("filled") : QStringLiteral("outlined"));
        connect(chip, &QPushButton::clicked, this, [this, id] { emit categoryChosen(id); });
        chipRow->addWidget(chip);
    };
    // The "all" chip has an empty id, so it is the chosen one when view.categoryId is empty.
    addChip(QString(), i18n::tr(QStringLiteral("الكل")));
    for (const data::Category& c : catalog.categoryList()) addChip(c.id, c.name);
    chipRow->addStretch();
    chipsScroll->setWidget(chips);
    makeSideScrollable(chipsScroll);
    col->addWidget(chipsScroll);

    // Returning here leaves _gridScroll and _grid null, and fillMoreTiles is never called for this
    // panel.
    if (_products.isEmpty()) {
        // A search that matched nothing is no empty shop: it says so in the words of the code
        // field's own refusal, rather than sending the cashier to add products.
        auto* empty = new EmptyState(view.searching ? QStringLiteral("مش لاقي صنف بالكود/الاسم ده")
                                                    : QStringLiteral("مفيش أصناف — ضيف أصناف من شاشة الأصناف"),
                                     QIcon(), this);
        empty->setObjectName(QStringLiteral("catalogEmpty"));
        col->addWidget(empty, 1);
        return;
    }

    // The grid: tiles at most 170 wide, built a chunk at a time as the list scrolls.
    _gridScroll = new QScrollArea(this);
    _gridScroll->setObjectName(QStringLiteral("productGrid"));
    _gridScroll->setFrameShape(QFrame::NoFrame);
    _gridScroll->setWidgetResizable(true);
    _gridScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _grid = new QWidget(_gridScroll);
    _grid->setLayout(new TileFlowLayout(kTileWidth, kTileHeight, 8));
    _gridScroll->setWidget(_grid);
    col->addWidget(_gridScroll, 1);
    fillMoreTiles();
    // The next chunk is built once the list is scrolled within two tile heights (184 px) of the
    // end. After every tile is built, end equals _built and a scroll builds nothing.
    connect(_gridScroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value >= _gridScroll->verticalScrollBar()->maximum() - kTileHeight * 2) fillMoreTiles();
    });
}

int CatalogPanel::quickRows(const View& view) {
    // A search shows no quick rows, so the constructor turns the whole quickRoom into spacer.
    if (view.searching) return 0;
    return int(!view.trend.isEmpty()) + int(!view.similar.isEmpty());
}

void CatalogPanel::fillMoreTiles() {
    const int end = qMin<int>(_products.size(), _built + kGridChunk);
    for (; _built < end; ++_built) {
        const data::Product& p = _products[_built];
        const data::Category* cat = _catalog.categories().find(p.categoryId);
        // The category's stored colour is read as ARGB. A product whose category is not found gets
        // the theme's primary colour.
        const QColor strip =
            cat ? QColor::fromRgba(QRgb(quint32(cat->color))) : TovraTheme::current().colors.primary;
        auto* tile = new ProductTile(p, strip, _trendIds.contains(p.id), _catalog.levelOf(p.id), _taps, _grid);
        _grid->layout()->addWidget(tile);
    }
}

}  // namespace ui
