// The checkout's frame: its life (hooks, listeners, the best sellers), the composition of its
// panels in its two layouts, and what the catalogue shows and its taps.
#include "ui/checkout/pos_screen.h"

#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/history/reports.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/cart_panel.h"
#include "ui/checkout/cashier.h"
#include "ui/checkout/catalog_panel.h"
#include "ui/checkout/code_entry.h"
#include "ui/checkout/discard_later.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/retranslate.h"
#include "ui/scanner/scan_guard.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/pushed_pages.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/side_scroll.h"
#include "ui_kit/theme.h"

#include <QDebug>
#include <QDialog>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QResizeEvent>
#include <QSet>

namespace ui {

using i18n::tr;

namespace {

constexpr int kWideFrom = 1000;
constexpr int kCartWidth = 520;
constexpr int kGridLimit = 400;
constexpr qint64 kTopWindowMs = 1'209'600'000;  // 14 days

}  // namespace

PosScreen::PosScreen(ShopContext& shop, CheckoutLinks links, QWidget* parent)
    : QWidget(parent),
      _shop(shop),
      _session(shop.session),
      _checkout(*shop.checkout),
      _catalog(*shop.catalog),
      _links(CheckoutLinks::standard(shop, std::move(links))),
      _codeEntry(new CodeEntry(*shop.catalog,
                               {[this](QString text, bool scanned) {
                                    runGuarded(_submit(std::move(text), scanned));
                                },
                                [this](data::Product product) {
                                    cartAction([this, product] {
                                        return [](QPointer<PosScreen> self, data::Product chosen) -> QCoro::Task<> {
                                            co_await self->_addProduct(chosen);
                                            if (self) self->focusCode();
                                        }(this, product);
                                    });
                                },
                                [this] { return shown(); }},
                               this)) {
    setObjectName(QStringLiteral("posScreen"));
    // The catalogue shows the live search's products while there are any.
    connect(_codeEntry, &CodeEntry::resultsChanged, this, [this] { scheduleCatalog(); });
    buildFrame();
    connectCartKeys();

    // The catalogue shows nothing of the cart: a cart change redraws the cart side, and the
    // catalogue only when what it would show has moved (a search cleared by the scan).
    connect(&_checkout.cart(), &services::CartState::changed, this, [this] {
        rebuildCart();
        scheduleCatalog();
    });
    // Products, prices and stock levels (a posting's too) reach the screen through here.
    connect(&_catalog, &services::Catalog::changed, this, [this] { _rebuild(); });
    // The catalogue's chips and tiles in the new language; before the first showing there is none.
    onLanguageChange(this, [this] {
        if (_topLoaded) rebuildCatalog();
    });

    rebuildCart();
}

PosScreen::~PosScreen() {
    if (_catalogPage) _catalogPage->deleteLater();
}

QLineEdit* PosScreen::codeField() const {
    return _codeEntry->field();
}

const std::optional<QList<data::Product>>& PosScreen::results() const {
    return _codeEntry->results();
}

void PosScreen::posFocusSearch() {
    cartAction([this]() -> QCoro::Task<> {
        _codeEntry->field()->clear();
        focusCode();
        co_return;
    });
}
void PosScreen::posPickCustomer() {
    cartAction([this] { return _pickCustomer(); });
}
void PosScreen::posInvoiceDiscount() {
    cartAction([this] { return _invoiceDiscount(); });
}
void PosScreen::posOpenCatalog() {
    cartAction([this] { return _openCatalogSheet(); });
}
void PosScreen::posHoldOrResume() {
    cartAction([this] { return _holdOrResume(); });
}
void PosScreen::posResume() {
    cartAction([this] { return _resume(); });
}
void PosScreen::posHold() {
    cartAction([this]() -> QCoro::Task<> {
        _hold();
        co_return;
    });
}
void PosScreen::posClear() {
    cartAction([this] { return _clear(); });
}
void PosScreen::posPay() {
    cartAction([this] { return _pay(); });
}

void PosScreen::cartAction(std::function<QCoro::Task<>()> action) {
    runGuarded(_afterPendingCode(std::move(action)));
}

QCoro::Task<> PosScreen::_afterPendingCode(std::function<QCoro::Task<>()> action) {
    QPointer<PosScreen> self = this;
    // A code sent without an end key waits a moment for keys that may still belong to it: a key
    // or a click on the cart in that moment must not act on the cart without it, nor leave it
    // to fall into the next customer's.
    if (const std::optional<QString> code = _codeEntry->takePending()) {
        co_await _submit(*code, true);
        if (!self) co_return;
    }
    co_await action();
}

bool PosScreen::shown() const {
    return isVisible();
}

void PosScreen::focusCode() {
    _codeEntry->focusField();
}

void PosScreen::buildFrame() {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    _cartPanel = new CartPanel(_checkout, _catalog, _shop.settings, _codeEntry, [this] { return _canQuickEdit(); },
                               this);
    _cartPanel->setFixedWidth(kCartWidth);
    _divider = new QFrame(this);
    _divider->setFixedWidth(1);
    _divider->setStyleSheet(themed(QStringLiteral("background: {line};")));
    _catalogHost = new QWidget(this);
    _catalogHost->setObjectName(QStringLiteral("catalogHost"));
    _catalogHostLayout = new QVBoxLayout(_catalogHost);
    _catalogHostLayout->setContentsMargins(0, 0, 0, 0);
    root->addWidget(_cartPanel);
    root->addWidget(_divider);
    root->addWidget(_catalogHost, 1);
}

void PosScreen::rebuildCart() {
    _cartPanel->refresh();
}

void PosScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The best sellers are read once per opening of the screen, when it is first shown.
    if (!_topLoaded) {
        _topLoaded = true;
        _loadTop();
        _catalogDirty = false;
        rebuildCatalog();
    }
    applyLayout();
    QTimer::singleShot(0, this, [this] { focusCode(); });
}

void PosScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void PosScreen::applyLayout() {
    const bool narrow = width() < kWideFrom;
    if (narrow == _narrow && _catalogHost->isHidden() == narrow) return;
    _narrow = narrow;
    _catalogHost->setVisible(!narrow);
    _divider->setVisible(!narrow);
    _cartPanel->setNarrow(narrow);
    if (narrow) {
        _cartPanel->setMinimumWidth(0);
        _cartPanel->setMaximumWidth(QWIDGETSIZE_MAX);
    } else
        _cartPanel->setFixedWidth(kCartWidth);
    if (!narrow) rebuildCatalog();
}

void PosScreen::_rebuild() {
    rebuildCart();
    scheduleCatalog(true);
}

void PosScreen::scheduleCatalog(bool always) {
    _catalogForced = _catalogForced || always;
    if (_catalogDirty) return;
    _catalogDirty = true;
    QTimer::singleShot(0, this, [this] {
        if (!_catalogDirty) return;
        // Unchanged since the last build (a scanner's burst that showed a search and cleared
        // it again): the panel on screen is already right, and rebuilding it would hold back
        // the frame that shows the scanned line.
        if (!_catalogForced && !_catalogShown.isEmpty() && _catalogShown == catalogSig()) {
            _catalogDirty = false;
            return;
        }
        rebuildCatalog();
    });
}

QString PosScreen::catalogSig() const {
    QStringList parts{_catalogPage ? QStringLiteral("page") : QStringLiteral("side"), _categoryId,
                      _lastTapped ? _lastTapped->id : QString(), _topIds.join(u',')};
    if (_codeEntry->results()) {
        parts.append(QStringLiteral("results"));
        for (const data::Product& p : *_codeEntry->results()) parts.append(p.id);
    }
    return parts.join(u'|');
}

void PosScreen::setCategory(const QString& id) {
    _categoryId = id;
    rebuildCatalog();
}

void PosScreen::_loadTop() {
    try {
        const ShopContext& s = _shop;
        const qint64 now = platform::Clock::instance().nowMs();
        const auto top = s.reports->period(now - kTopWindowMs, now).topByQty(12);
        _topIds.clear();
        for (const auto& stat : top)
            if (stat.qty > 0) _topIds.append(stat.productId);
    } catch (const std::exception& e) {
        // The best sellers are a convenience: the counter works without them.
        qWarning().noquote() << QStringLiteral("Best sellers not loaded: ") + QString::fromUtf8(e.what());
    }
}

QList<data::Product> PosScreen::_trendList() const {
    const services::Catalog& catalog = _catalog;
    QList<data::Product> out;
    QSet<QString> seen;
    for (const auto& slot : catalog.products()) {
        if (out.size() >= 16) break;
        const data::Product& p = slot.value;
        if (p.active && p.trend && !seen.contains(p.id)) {
            seen.insert(p.id);
            out.append(p);
        }
    }
    for (const QString& id : _topIds) {
        if (out.size() >= 16) break;
        const data::Product* p = catalog.products().find(id);
        if (p && p->active && !seen.contains(id)) {
            seen.insert(id);
            out.append(*p);
        }
    }
    return out;
}

QList<data::Product> PosScreen::catalogList() const {
    if (_codeEntry->results()) return *_codeEntry->results();
    const services::Catalog& catalog = _catalog;
    return catalog.arrange(catalog.search(QString(), _categoryId, kGridLimit));
}

void PosScreen::rebuildCatalog() {
    _catalogDirty = false;
    _catalogForced = false;
    if (_narrow && !_catalogPage) {
        _catalogShown.clear();
        return;
    }
    _catalogShown = catalogSig();
    QWidget* host = _catalogPage ? _catalogPageBody.data() : _catalogHost;
    QLayout* layout = host->layout();
    while (QLayoutItem* item = layout->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    CatalogPanel::View view;
    view.products = catalogList();
    view.trend = _trendList();
    view.searching = _codeEntry->results().has_value();
    view.categoryId = _categoryId;
    if (_lastTapped && !view.searching) view.similar = _catalog.similarTo(*_lastTapped);
    // Room once taken by quick rows stays while the screen lives: a search or a tap that hides
    // them must not slide the tiles under a cashier's pointer.
    _quickRoom = qMax(_quickRoom, CatalogPanel::quickRows(view));
    view.quickRoom = _quickRoom;
    auto* panel = new CatalogPanel(_catalog, std::move(view), catalogTaps(), host);
    connect(panel, &CatalogPanel::categoryChosen, this, [this](const QString& id) {
        setCategory(id);
        focusCode();
    });
    layout->addWidget(panel);
    panel->show();
}

CatalogTaps PosScreen::catalogTaps() {
    CatalogTaps taps;
    taps.add = [this](const data::Product& p) { cartAction([this, p] { return _tapProduct(p); }); };
    taps.takeBack = [this](const data::Product& p) { cartAction([this, p] { return _undoProduct(p); }); };
    if (_canQuickEdit())
        taps.edit = [this](const QString& id) { cartAction([this, id] { return _quickEdit(id, true); }); };
    return taps;
}

QCoro::Task<> PosScreen::_tapProduct(data::Product product) {
    QPointer<PosScreen> self = this;
    _lastTapped = product;
    scheduleCatalog();
    co_await _addProduct(product);
    if (!self) co_return;
    if (_catalogOpen && _catalogPage)
        toast(_catalogPage, i18n::trf(QStringLiteral("اتضاف: {0}"), {product.name}));
    focusCode();
}

QCoro::Task<> PosScreen::_undoProduct(data::Product product) {
    QPointer<PosScreen> self = this;
    services::Cashier cashier = cashierOf(_session);
    const QString id = product.id;
    const std::function<services::EditResult(const services::Cashier&)> edit =
        [this, id](const services::Cashier& c) { return _checkout.takeBackOne(c, id); };
    const auto taken = co_await _coveringDiscounts(cashier, edit);
    if (!taken || !self || taken->kind == services::EditResult::Gone) co_return;
    if (taken->kind == services::EditResult::NeedsVoid)
        co_await _removeLine(taken->uid);
    else
        showEdit(*taken);
    if (self) focusCode();
}

QCoro::Task<> PosScreen::_openCatalogSheet() {
    if (_catalogPage) {
        _catalogPage->raise();
        co_return;
    }
    QPointer<PosScreen> self = this;
    auto* page = new QDialog(window());
    page->setObjectName(QStringLiteral("catalogSheet"));
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->setWindowTitle(i18n::tr(QStringLiteral("الأصناف")));
    page->resize(window()->size());
    // Over the counter like any dialog: a scan's Enter must not take a tile or the way back.
    scanGuard(page);
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    // A page of its own: its title and the way back to the sale (Escape too).
    auto* bar = new PageBar(page);
    onLanguageChange(bar, [bar] { bar->setTitle(i18n::tr(QStringLiteral("الأصناف"))); });
    connect(bar, &PageBar::backRequested, page, &QDialog::reject);
    col->addWidget(bar);
    auto* body = new QWidget(page);
    body->setObjectName(QStringLiteral("catalogSheetBody"));
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    col->addWidget(body, 1);
    _catalogPage = page;
    _catalogPageBody = body;
    _catalogOpen = true;
    rebuildCatalog();
    page->open();
    co_await waitForDialog(page, this);
    if (!self) co_return;
    _catalogOpen = false;
    _catalogPage = nullptr;
    if (!_narrow) rebuildCatalog();
    focusCode();
}

services::Actor PosScreen::actor() const {
    if (const data::AppUser* u = _session.current()) return services::Actor{u->id, u->name};
    return services::Actor::system();
}

std::optional<services::CartLine> PosScreen::lineOf(const QString& uid) const {
    for (const services::CartLine& l : _checkout.cart().lines())
        if (l.uid == uid) return l;
    return std::nullopt;
}

}  // namespace ui
