/*
 * Builds the products tab for one cashier device: a picker and search field, four stock filter
 * chips, a stacked body holding either the product card list or an empty or error state, and an
 * add button. _products holds the full list from the device's stock read. _refresh derives chip
 * counts, widget visibility and the filtered model from _products, _search and _filter, so it must
 * run again after any of them changes. The async methods check a QPointer after each co_await, and
 * every successful change goes through reloadSoon.
 */
#include "manager/views/products/products_tab.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/views/kit/device_picker.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/products/product_editor.h"
#include "manager/views/products/product_list.h"
#include "manager/views/kit/view_kit.h"
#include "platform/haptics.h"
#include "services/checkout/beep.h"
#include "ui_kit/card_list.h"
#include "ui_kit/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QCoro/QCoroTimer>
#include <chrono>

namespace manager::views {

ProductsTab::ProductsTab(MgrData& mgr, ScanFn scan, QWidget* parent)
    : QWidget(parent), _mgr(mgr), _scan(std::move(scan)) {
    setObjectName(QStringLiteral("productsTab"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* bar = new MgrBar(i18n::tr("الأصناف"), false, this);
    // The count button exists only when a scan function was given; otherwise _count stays null,
    // and _refresh checks it before use.
    if (_scan) {
        _count = bar->addAction(QStringLiteral("☑"), i18n::tr("جرد بالكاميرا"), QStringLiteral("productsCount"));
        connect(_count, &QToolButton::clicked, this, [this] { quickCount(); });
    }
    auto* refresh = bar->addAction(QStringLiteral("⟳"), i18n::tr("تحديث"), QStringLiteral("productsRefresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { load(true); });
    col->addWidget(bar);

    // The picker's callback ignores an empty choice, since this tab only loads with one device
    // set.
    const PickerHead head = addPickerHead(col, mgr, _dev, false, [this](std::optional<QString> dev) {
        if (dev) pick(*dev);
    }, QStringLiteral("products"), i18n::tr("دوّر بالاسم أو الباركود"), bool(_scan));
    _choice = head.picker;
    _field = head.search;
    connect(_field, &QLineEdit::textChanged, this, &ProductsTab::setSearch);
    if (head.scan) connect(head.scan, &QPushButton::clicked, this, [this] { scanSearch(); });

    auto* chipScroll = new QScrollArea(this);
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setFixedHeight(62);
    chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* chipBox = new QWidget(chipScroll);
    auto* chips = new QHBoxLayout(chipBox);
    chips->setContentsMargins(12, 2, 12, 2);
    // Chip ids 0 to 3 are cast straight to StockFilter, and _refresh checks _chips[int(_filter)],
    // so chip order must match the enum's values. The group is exclusive by Qt's default, so
    // checking one chip unchecks the rest.
    _chipGroup = new QButtonGroup(this);
    for (int i = 0; i < 4; ++i) {
        auto* chip = new QPushButton(chipBox);
        chip->setObjectName(QStringLiteral("productsFilter%1").arg(i));
        chip->setCheckable(true);
        ui::setButtonKind(chip, QStringLiteral("outlined"));
        _chipGroup->addButton(chip, i);
        chips->addWidget(chip);
        _chips.append(chip);
    }
    chips->addStretch();
    connect(_chipGroup, &QButtonGroup::idClicked, this, [this](int id) { setFilter(StockFilter(id)); });
    chipScroll->setWidget(chipBox);
    col->addWidget(chipScroll);

    _busy = busyBar(this);
    col->addWidget(_busy);

    _body = new QStackedWidget(this);
    _model = new ProductListModel(this);
    _list = ui::cardList(_body, QStringLiteral("productsList"), _model, new ProductRowDelegate(), [this](int row) {
        if (row < _model->products().size()) open(_model->products()[row]);
    });
    _list->setMouseTracking(true);
    new PullToRefresh(_list, [this] { load(true); });
    _body->addWidget(_list);
    col->addWidget(_body, 1);

    auto* fabRow = new QHBoxLayout();
    fabRow->setContentsMargins(12, 0, 12, 12);
    fabRow->addStretch();
    _add = new QPushButton(QStringLiteral("+  ") + i18n::tr("صنف جديد"), this);
    _add->setObjectName(QStringLiteral("productsAdd"));
    _add->setMinimumHeight(48);
    ui::setButtonKind(_add, QStringLiteral("filled"));
    connect(_add, &QPushButton::clicked, this, [this] { add(); });
    fabRow->addWidget(_add);
    col->addLayout(fabRow);

    connect(&_mgr, &MgrData::changed, this, [this] { _choice->setVisible(_mgr.mirror().devices().size() > 1); });
    // _refresh touches every widget built above, so it can only run here, after all of them exist.
    // The first load is posted to the event loop, so it starts after the constructor returns.
    _refresh();
    QTimer::singleShot(0, this, [this] { load(); });
}

const QList<MProduct>& ProductsTab::visible() const {
    return _model->products();
}

void ProductsTab::pick(const QString& dev) {
    _dev = dev;
    _choice->setSelected(_dev);
    load();
}

void ProductsTab::setSearch(const QString& text) {
    _search = text;
    // Setting the field only when it differs lets setSearch be called directly, while typed text
    // arriving through textChanged is not written back over itself.
    if (_field->text() != text) _field->setText(text);
    _refresh();
}

void ProductsTab::setFilter(StockFilter filter) {
    _filter = filter;
    _refresh();
}

// Keeps at most one non-list body in the stack. The old empty state is deleted later, not at once,
// because the retry button being clicked may sit inside it. The list itself is never removed.
void ProductsTab::_showBody(QWidget* body) {
    if (_empty && _empty != body) {
        _body->removeWidget(_empty);
        _empty->deleteLater();
        _empty = nullptr;
    }
    if (body != _list) {
        _empty = body;
        _body->addWidget(body);
    }
    _body->setCurrentWidget(body);
}

void ProductsTab::_refresh() {
    // Low and out are counted over all loaded products, not the filtered ones, so chip numbers
    // stay put while a search is typed.
    qint64 low = 0;
    qint64 out = 0;
    for (const MProduct& p : _products) {
        low += p.low() ? 1 : 0;
        out += p.out() ? 1 : 0;
    }
    _chips[0]->setText(i18n::trf(QStringLiteral("الكل {0}"), {qint64(_products.size())}));
    _chips[1]->setText(i18n::trf(QStringLiteral("قرّب يخلص {0}"), {low}));
    _chips[2]->setText(i18n::trf(QStringLiteral("خلص {0}"), {out}));
    _chips[3]->setText(i18n::tr("متوقف"));
    _chips[int(_filter)]->setChecked(true);
    _busy->setVisible(_loading);
    _add->setVisible(_dev.has_value());
    if (_count) _count->setEnabled(_dev.has_value());
    _choice->setVisible(_mgr.mirror().devices().size() > 1);

    // Bodies are checked in this order: no device, error, rows or a load in progress, products
    // loaded but none matching, no products at all. An error therefore hides rows from an earlier
    // load, and during a first load the empty list shows under the busy bar.
    _model->setProducts(visibleProducts(_products, _search, _filter));
    if (!_dev) {
        _showBody(new EmptyState(QStringLiteral("⇆"), i18n::tr("اربط جهاز كاشير الأول"), std::nullopt, nullptr, _body));
    } else if (_error) {
        auto* retry = new QPushButton(i18n::tr("جرّب تاني"));
        retry->setObjectName(QStringLiteral("productsRetry"));
        ui::setButtonKind(retry, QStringLiteral("filled"));
        connect(retry, &QPushButton::clicked, this, [this] { load(true); });
        _showBody(new EmptyState(QStringLiteral("!"), *_error, std::nullopt, retry, _body));
    } else if (_model->rowCount() > 0 || _loading) {
        _showBody(_list);
    } else if (!_products.isEmpty()) {
        _showBody(new EmptyState(QStringLiteral("∅"), i18n::tr("مفيش نتايج"), std::nullopt, nullptr, _body));
    } else {
        _showBody(new EmptyState(QStringLiteral("□"), i18n::tr("لسه مفيش أصناف"), i18n::tr("دوس «صنف جديد» أو امسح باركود"),
                                 nullptr, _body));
    }
}

// With no device chosen, the default device from the manager data is taken. If there is still
// none, only the no-device state is shown. The id is copied so the read uses the device as it was
// at the start.
QCoro::Task<> ProductsTab::load(bool force) {
    QPointer<ProductsTab> self(this);
    if (!_dev) {
        _dev = _defaultDev(_mgr);
        if (_dev) _choice->setSelected(_dev);
    }
    if (!_dev) {
        _refresh();
        co_return;
    }
    _loading = true;
    _error.reset();
    _refresh();
    const QString dev = *_dev;
    try {
        const mireld::ValueMap stock = co_await _mgr.reads().stock(dev, force);
        // The widget may be gone after the await, so the check comes before touching members. On
        // failure _products keeps the earlier list and only _error is set.
        if (!self) co_return;
        _products = manager::_products(stock);
    } catch (const std::exception&) {
        if (!self) co_return;
        _error = i18n::tr("مقدرناش نجيب الأصناف — اتأكد من النت");
    }
    _loading = false;
    _refresh();
}

QCoro::Task<> ProductsTab::open(MProduct product) {
    if (!_dev) co_return;
    QPointer<ProductsTab> self(this);
    const QString dev = *_dev;
    const QString noBarcode;
    const std::optional<bool> r = co_await showProductEditor(_mgr, this, dev, product, noBarcode, _scan);
    // The editor gives an optional bool. Only true schedules a reload; false or no value leaves
    // the list as is.
    if (self && r == true) co_await reloadSoon();
}

QCoro::Task<> ProductsTab::add(QString barcode) {
    if (!_dev) co_return;
    QPointer<ProductsTab> self(this);
    const QString dev = *_dev;
    const std::optional<MProduct> none;
    const std::optional<bool> r = co_await showProductEditor(_mgr, this, dev, none, barcode, _scan);
    if (self && r == true) co_await reloadSoon();
}

QCoro::Task<> ProductsTab::reloadSoon() {
    QPointer<ProductsTab> self(this);
    // Dropping cached stock reads makes the forced load after the wait fetch fresh data. The wait
    // is 2000 ms unless setReloadDelayMs changed it.
    _mgr.reads().invalidate(QStringLiteral("stock:"));
    const std::chrono::milliseconds delay(_reloadDelayMs);
    co_await QCoro::sleepFor(delay);
    if (self) co_await load(true);
}

QCoro::Task<> ProductsTab::scanSearch() {
    if (!_scan) co_return;
    QPointer<ProductsTab> self(this);
    const QString defaultTitle;
    const std::optional<QString> code = co_await _scan(this, defaultTitle);
    if (!self || !code) co_return;
    // The code is matched against all loaded products, so a search or filter never hides a scanned
    // product. An unknown code beeps and offers to add it with the barcode filled in.
    if (const std::optional<MProduct> p = byBarcode(_products, *code)) {
        co_await open(*p);
        co_return;
    }
    services::Beep::error();
    const QString title = i18n::tr("صنف جديد؟");
    const QString body = i18n::trf(QStringLiteral("الباركود {0} مش متسجّل. تضيفه دلوقتي؟"), {*code});
    const QString ok = QStringLiteral("أضيفه");
    const bool yes = co_await confirm(this, title, body, ok);
    if (self && yes) co_await add(*code);
}

// Loops through scan, ask and record until the scan is cancelled or the tab is gone. An unknown
// barcode goes back to scanning without counting. The answer starts at the recorded figure, and a
// cancelled or blank answer skips the product.
QCoro::Task<> ProductsTab::quickCount() {
    if (!_scan || !_dev) co_return;
    QPointer<ProductsTab> self(this);
    const QString dev = *_dev;
    const QList<MProduct> products = _products;  // the count works on the list as it started
    int counted = 0;
    while (self) {
        const QString title = i18n::trf(QStringLiteral("جرد — امسح الصنف ({0} اتجرد)"), {counted});
        const std::optional<QString> code = co_await _scan(this, title);
        if (!self || !code) break;
        const std::optional<MProduct> p = byBarcode(products, *code);
        if (!p) {
            services::Beep::error();
            snack(this, i18n::trf(QStringLiteral("الباركود {0} مش متسجّل"), {*code}), false);
            continue;
        }
        const QString recorded = core::fmtQty(p->qty(), p->weighted());
        const QString question = i18n::trf(QStringLiteral("{0}\nالرصيد المسجّل {1} — العدد الفعلي كام؟"), {p->name(), recorded});
        const QString noHint;
        const std::optional<QString> answer = co_await askText(this, question, noHint, recorded);
        if (!self) co_return;
        if (!answer || answer->trimmed().isEmpty()) continue;
        // A count that does not read, or is past one line's most, is said and not counted.
        const std::optional<qint64> q = core::parseQty(*answer);
        const QString refusal = q ? core::qtyRefusal(*q) : core::unreadFigure();
        if (!refusal.isEmpty()) {
            snack(this, refusal, false);
            continue;
        }
        // Only a differing figure sends a count command, but a matching one is still counted. For
        // example, recorded 12 and typed 12 sends nothing but raises counted from 3 to 4, which
        // shows in the next scan's title.
        if (*q != p->qty()) {
            const MProduct seen = *p;
            const CmdResult r = co_await _mgr.productOrders().count(dev, seen, *q);
            if (!self) co_return;
            snack(this, (r.ok ? QStringLiteral("✓ ") : QStringLiteral("✗ ")) + r.msg, r.ok);
        }
        ++counted;
    }
    // The reload follows every finished session, even one that counted nothing. If the tab went
    // away mid-session, the co_returns above skip it.
    if (self) co_await reloadSoon();
}

}  // namespace manager::views
