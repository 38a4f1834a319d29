/*
 * Builds the products page as a flowing tool row above a CardList whose cards are painted one by
 * one by paintRow from ProductRow values. refresh is the only place the catalogue is read: it
 * rebuilds the category combo, searches with the search text, the chosen category, kLimit and the
 * stopped switch, and stores each product with its category colour and stock level. The search
 * field, category combo and stopped chip call refresh directly. Catalogue and session changes only
 * poke the StalePage follower, which calls refresh itself. Editor, categories and tools run as
 * coroutines that poke the follower when their dialog closes, if the page is still alive.
 */
#include "ui/products/products_screen.h"

#include "core/constants.h"
#include "core/i18n.h"
#include "core/money.h"
#include "services/catalog/catalog.h"
#include "services/people/auth.h"
#include "ui/scanner/code_field.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/products/category_dialog.h"
#include "ui/products/product_editor.h"
#include "ui/products/product_icons.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/flow_layout.h"
#include "ui_kit/theme.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {
namespace {

// The bar colour of a product with no category id, or with one the catalogue no longer knows.
const QColor kNoCategory{0x94, 0xA3, 0xB8};
constexpr int kRowHeight = 62;  // a 40 px colour bar, the card's padding of 8 above and below, air

// Tool buttons are not auto-default, so none of them becomes the button Enter presses when the
// page sits inside a dialog.
QPushButton* toolButton(const QString& objectName, const QString& kind, QWidget* parent) {
    auto* b = new QPushButton(parent);
    b->setObjectName(objectName);
    setButtonKind(b, kind);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

// The zero check comes first, so a level of 0 or below is red whatever the reorder level; with
// minStock 5000, a level of 3000 is amber, and with minStock 0 the same level is green.
QColor stockPillColor(qint64 level, qint64 minStock) {
    if (level <= 0) return colors::kRed;
    if (minStock >= 1 && level <= minStock) return QColor(0xD9, 0x77, 0x06);
    return colors::kGreen;
}

QString stockPillText(const data::Product& product, qint64 level) {
    return core::qtyWithUnit(level, product.weighted, product.unit);
}

// An active product takes the current theme's text colour, read on each call, so a theme change
// shows on the next paint.
NameLook nameLook(const data::Product& product) {
    if (!product.active) return {colors::kGrey, true};
    return {TovraTheme::current().text, false};
}

ProductsScreen::ProductsScreen(ShopContext& shop, ProductTools tools, QWidget* parent)
    : QWidget(parent), _shop(shop), _tools(std::move(tools)) {
    // Every later read goes through *_shop.catalog without a null check.
    Q_ASSERT(shop.catalog);
    setObjectName(QStringLiteral("productsScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 8);
    column->setSpacing(12);

    auto* toolRow = new QWidget(this);
    auto* flow = new FlowLayout(toolRow, 8);
    flow->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit(toolRow);
    _search->setObjectName(QStringLiteral("productSearch"));
    takesCodes(_search);
    _search->setFixedWidth(300);
    _search->setClearButtonEnabled(true);
    _search->addAction(searchIcon(colors::kGrey), QLineEdit::LeadingPosition);
    _category = new QComboBox(toolRow);
    _category->setObjectName(QStringLiteral("productCategory"));
    _category->setFixedWidth(190);
    _stopped = toolButton(QStringLiteral("showStoppedChip"), QStringLiteral("outlined"), toolRow);
    _stopped->setCheckable(true);
    auto* bulk = toolButton(QStringLiteral("bulkAddButton"), QStringLiteral("filled"), toolRow);
    auto* single = toolButton(QStringLiteral("newProductButton"), QStringLiteral("outlined"), toolRow);
    auto* cats = toolButton(QStringLiteral("categoriesButton"), QStringLiteral("outlined"), toolRow);
    auto* smart = toolButton(QStringLiteral("smartArrangeButton"), QStringLiteral("outlined"), toolRow);
    smart->setIcon(sparkleIcon(TovraTheme::current().colors.primary));
    auto* csv = toolButton(QStringLiteral("importExportButton"), QStringLiteral("outlined"), toolRow);
    for (QWidget* w :
         {static_cast<QWidget*>(_search), static_cast<QWidget*>(_category), static_cast<QWidget*>(_stopped),
          static_cast<QWidget*>(bulk), static_cast<QWidget*>(single), static_cast<QWidget*>(cats),
          static_cast<QWidget*>(smart), static_cast<QWidget*>(csv)})
        flow->addWidget(w);
    column->addWidget(toolRow);

    // Rows are keyed by product id.
    _rows = new CardRows<ProductRow>([](const ProductRow& r) { return r.product.id; }, this);
    _list = new CardList(
        _rows, [this](const CardPaint& card) { paintRow(card); }, kRowHeight, this);
    _list->setObjectName(QStringLiteral("productList"));
    column->addWidget(_list, 1);

    connect(_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    // activated fires only on a user's choice, so rebuilding the combo in buildCategoryChoices
    // never changes the filter through this link.
    connect(_category, &QComboBox::activated, this,
            [this](int index) { setCategory(_category->itemData(index).toString()); });
    connect(_stopped, &QPushButton::toggled, this, [this](bool on) { setShowStopped(on); });
    connect(single, &QPushButton::clicked, this, [this] { runGuarded(openEditor(std::nullopt)); });
    connect(cats, &QPushButton::clicked, this, [this] { runGuarded(openCategories()); });
    connect(bulk, &QPushButton::clicked, this, [this] { runTool(_tools.bulkAdd); });
    connect(smart, &QPushButton::clicked, this, [this] { runTool(_tools.smartArrange); });
    connect(csv, &QPushButton::clicked, this, [this] { runTool(_tools.importExport); });
    // A tapped index outside the current rows is ignored; the editor gets a copy of the product as
    // read at the last refresh.
    connect(_list, &CardList::tapped, this, [this](int row) {
        if (row >= 0 && row < _rows->size()) runGuarded(openEditor(_rows->at(row).product));
    });

    // Session changes are followed too because refresh re-reads whether the signed-in user may see
    // the cost.
    _follower = new StalePage(this, [this] { refresh(); });
    connect(_shop.catalog, &services::Catalog::changed, _follower, &StalePage::poke);
    connect(&_shop.session, &Session::changed, _follower, &StalePage::poke);

    // All visible texts are set only here; the trailing refresh rebuilds the category combo so its
    // "all categories" entry is translated as well.
    onLanguageChange(this, [=, this] {
        _search->setPlaceholderText(i18n::tr(QStringLiteral("ابحث بالاسم أو الباركود")));
        _stopped->setText(i18n::tr(QStringLiteral("عرض الأصناف الموقوفة")));
        _stopped->setToolTip(i18n::tr(
            QStringLiteral("الأصناف اللي وقفت بيعها — بتفضل محفوظة عشان الفواتير والتقارير القديمة، وتقدر "
                           "ترجّعها للبيع تاني")));
        bulk->setText(QStringLiteral("+ ") + i18n::tr(QStringLiteral("إضافة أصناف قسم")));
        single->setText(QStringLiteral("+ ") + i18n::tr(QStringLiteral("صنف واحد")));
        cats->setText(i18n::tr(QStringLiteral("التصنيفات")));
        smart->setText(i18n::tr(QStringLiteral("رتّب بالذكاء")));
        csv->setText(QStringLiteral("⇅ ") + i18n::tr(QStringLiteral("استيراد / تصدير")));
        _category->setToolTip(i18n::tr(QStringLiteral("التصنيف")));
        _list->setEmptyState(
            new EmptyState(QStringLiteral("مفيش أصناف — ضيف أول صنف أو استورد ملف CSV"),
                           boxIcon(QColor(0xCB, 0xD5, 0xE1), 56)));
        refresh();
    });
}

ProductsScreen::~ProductsScreen() {
    // A page shown as its own window (a tool, a test) is the parent of the dialogs it opens:
    // delete them while the page is whole, so nothing of theirs (their fields, their links to
    // the page) comes apart after the members they were made over. Their waits do not end here:
    // a deleted dialog answers later, from the event loop, and its waiter finds the page gone.
    const QList<QDialog*> open = findChildren<QDialog*>(Qt::FindDirectChildrenOnly);
    for (QDialog* d : open) delete d;
}

// Choosing the category already in force does nothing, so no extra catalogue search runs.
void ProductsScreen::setCategory(const QString& id) {
    if (id == _categoryId) return;
    _categoryId = id;
    refresh();
}

// Called from code with a state the chip does not yet show, setChecked emits toggled, which
// re-enters this method with matching state; the outer call then returns so the work runs once.
// Example: setShowStopped(true) on an unchecked chip re-enters, styles the chip filled, sets
// _showStopped and refreshes.
void ProductsScreen::setShowStopped(bool on) {
    if (_stopped->isChecked() != on) {
        _stopped->setChecked(on);  // toggled() comes back here
        return;
    }
    setButtonKind(_stopped, on ? QStringLiteral("filled") : QStringLiteral("outlined"));
    if (on == _showStopped) return;
    _showStopped = on;
    refresh();
}

// Rebuilt on every refresh so new, renamed or deleted categories appear; signals are blocked while
// the items are cleared and re-added.
void ProductsScreen::buildCategoryChoices() {
    const services::Catalog& catalog = *_shop.catalog;
    // A category deleted meanwhile is no filter any more.
    if (!_categoryId.isEmpty() && !catalog.categories().find(_categoryId)) _categoryId.clear();
    QSignalBlocker quiet(_category);
    _category->clear();
    _category->addItem(i18n::tr(QStringLiteral("كل التصنيفات")), QString());
    for (const data::Category& c : catalog.categoryList()) _category->addItem(c.name, c.id);
    // findData answers -1 for an id not in the list, which std::max turns into 0, the "all
    // categories" entry whose data is the empty id.
    _category->setCurrentIndex(std::max(0, _category->findData(_categoryId)));
}

// The cost permission is read first so paintRow's column count matches the current user; at most
// kLimit (500) products are listed, and the last argument hides stopped products unless the chip
// is on.
void ProductsScreen::refresh() {
    const services::Catalog& catalog = *_shop.catalog;
    _viewCost = _shop.session.can(services::perm::kViewCost);
    buildCategoryChoices();
    const QList<data::Product> found = catalog.search(_search->text(), _categoryId, kLimit, !_showStopped);
    QList<ProductRow> rows;
    rows.reserve(found.size());
    for (const data::Product& p : found) {
        const data::Category* c = p.categoryId.isEmpty() ? nullptr : catalog.categories().find(p.categoryId);
        // A category colour is stored as a qint64 holding an ARGB value and is read back through
        // QRgb.
        rows.append(ProductRow{p, c ? QColor::fromRgba(QRgb(c->color)) : kNoCategory, catalog.levelOf(p.id)});
    }
    _rows->setRows(std::move(rows));
    // The visible cards are repainted, since paintRow reads the new rows only when the viewport
    // paints.
    _list->view()->viewport()->update();
}

void ProductsScreen::paintRow(const CardPaint& card) const {
    const ProductRow& row = _rows->at(card.row);
    const data::Product& p = row.product;
    QPainter& painter = card.painter;
    const QRect r = card.content;
    const bool rtl = card.rightToLeft;
    // Places a span given in reading order (offset from the reading start, width).
    auto span = [&](int start, int width) {
        return rtl ? QRect(r.right() - start - width + 1, r.top(), width, r.height())
                   : QRect(r.left() + start, r.top(), width, r.height());
    };
    const Theme& theme = TovraTheme::current();

    // The colour bar.
    const QRect bar = span(0, 6).adjusted(0, (r.height() - 40) / 2, 0, -(r.height() - 40 + 1) / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(row.bar);
    painter.drawRoundedRect(bar, 3, 3);
    painter.restore();

    // The pill at the reading end, as wide as its text.
    const QRect pillRect =
        cardpaint::pill(painter, r, stockPillText(p, row.level), stockPillColor(row.level, p.minStock), rtl);
    // The name takes two units and price and cost one each, with a gap between columns. Example:
    // width 600 and a pill 80 wide give free=600-18-80-12=490; with the cost, unit=(490-24)/4=116,
    // so the name spans 232, the price starts at 262 and the cost at 390; without it,
    // unit=(490-12)/3=159.
    const int gap = 12;
    const int start = 6 + gap;
    const int free = r.width() - start - pillRect.width() - gap;
    const int units = _viewCost ? 4 : 3;
    const int unit = std::max(0, (free - gap * (units == 4 ? 2 : 1)) / units);

    // Name, and below it the codes.
    const QRect nameCol = span(start, unit * 2);
    const QFont nameFont = cardpaint::font(card.font, 15, QFont::Bold);
    const QColor grey = colors::kGrey;
    // The name sits in the top half aligned to its bottom, and the codes start 2 px below the
    // middle aligned to their top.
    const int half = r.height() / 2;
    const NameLook look = nameLook(p);
    cardpaint::text(painter, nameCol.adjusted(0, 0, 0, -half), p.name, nameFont, look.color, rtl,
                    Qt::AlignBottom, look.struck);
    // Without a barcode the line says so; a PLU is appended after a dot whether or not there is a
    // barcode.
    QString codes = p.barcode.isEmpty() ? i18n::tr(QStringLiteral("بدون باركود")) : p.barcode;
    if (!p.plu.isEmpty()) codes += QStringLiteral(" · PLU ") + p.plu;
    cardpaint::text(painter, nameCol.adjusted(0, half + 2, 0, 0), codes, cardpaint::font(card.font, 12), grey,
                    rtl, Qt::AlignTop);

    // Price, then the cost for those who may see it.
    const QString price =
        core::fmtMoney(p.price) + (p.weighted ? i18n::tr(QStringLiteral(" /كجم")) : QString());
    cardpaint::text(painter, span(start + unit * 2 + gap, unit), price,
                    cardpaint::font(card.font, 15, QFont::Black), theme.text, rtl);
    if (_viewCost)
        cardpaint::text(painter, span(start + unit * 3 + gap * 2, unit),
                        i18n::trf(QStringLiteral("تكلفة {0}"), {core::fmtMoney(p.cost)}),
                        cardpaint::font(card.font, 12.5), grey, rtl);
}

// A tool the build did not supply answers with a toast instead of running.
void ProductsScreen::runTool(const std::function<QCoro::Task<>(QWidget*)>& tool) {
    if (!tool) {
        toast(this, i18n::tr(QStringLiteral("الشاشة دي لسه مش في النسخة دي")), true);
        return;
    }
    runGuarded(awaitTool(tool));
}

// The tool is taken by value so the coroutine frame owns its copy across the suspension; a
// reference parameter would not be kept alive by the coroutine.
QCoro::Task<> ProductsScreen::awaitTool(std::function<QCoro::Task<>(QWidget*)> tool) {
    // The page can be deleted while the tool's dialog is open, as the destructor does with its
    // child dialogs; the QPointer check then skips the poke.
    QPointer<ProductsScreen> self(this);
    co_await tool(this);
    if (self) _follower->poke();
}

// The product is moved into editProduct; on return the follower refreshes the list only if the
// page still exists.
QCoro::Task<> ProductsScreen::openEditor(std::optional<data::Product> product) {
    QPointer<ProductsScreen> self(this);
    co_await editProduct(this, _shop, std::move(product));
    if (self) _follower->poke();
}

// The categories dialog edits the catalogue directly, so the list is poked afterwards to pick up
// new colours and names.
QCoro::Task<> ProductsScreen::openCategories() {
    QPointer<ProductsScreen> self(this);
    co_await showCategories(this, *_shop.catalog);
    if (self) _follower->poke();
}

}  // namespace ui
