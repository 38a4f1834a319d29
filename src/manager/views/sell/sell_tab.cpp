/*
 * Runs the selling tab. All state lives in a few fields (chosen device, sellable products, cart,
 * pay key, search text, loading and selling flags), and each change funnels into _refresh, which
 * redraws the grid or empty state, the pay chips, the item count, the sell button and the
 * target-device hint from that state. Cart edits emit cartChanged, which reaches _refresh and any
 * open CartSheet. load reads the chosen device's stock into the sellable list. tap, scan, plus and
 * minus change the cart. sell sends the whole cart as one command and empties it only on success.
 */
#include "manager/views/sell/sell_tab.h"

#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/weighed_line.h"
#include "data/pay.h"
#include "manager/views/kit/device_picker.h"
#include "manager/views/kit/dialogs.h"
#include "manager/views/kit/view_kit.h"
#include "manager/views/sell/cart_sheet.h"
#include "manager/views/sell/sell_tiles.h"
#include "platform/haptics.h"
#include "services/checkout/beep.h"
#include "services/sync/vocabulary/cloud_paths.h"
#include "ui_kit/card_list.h"
#include "ui_kit/theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace manager::views {

SellTab::SellTab(MgrData& mgr, ScanFn scanner, QWidget* parent) : QWidget(parent), _mgr(mgr), _scan(std::move(scanner)) {
    setObjectName(QStringLiteral("sellTab"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* bar = new MgrBar(i18n::tr("بيع"), false, this);
    auto* refresh = bar->addAction(QStringLiteral("⟳"), i18n::tr("تحديث الأصناف"), QStringLiteral("sellRefresh"));
    // The refresh button reloads with force set; the initial load and device picks do not.
    connect(refresh, &QToolButton::clicked, this, [this] { load(true); });
    col->addWidget(bar);

    // A cleared selection from the picker is ignored; only a real device goes through pick, which
    // also empties the cart.
    const PickerHead head = addPickerHead(col, mgr, _dev, false, [this](std::optional<QString> dev) {
        if (dev) pick(*dev);
    }, QStringLiteral("sell"), i18n::tr("دوّر على صنف"), bool(_scan));
    _choice = head.picker;
    _field = head.search;
    connect(_field, &QLineEdit::textChanged, this, &SellTab::setSearch);
    if (head.scan) connect(head.scan, &QPushButton::clicked, this, [this] { scan(); });
    _busy = busyBar(this);
    col->addWidget(_busy);

    _body = new QStackedWidget(this);
    _model = new TileModel(this);
    // The row is checked against the current product list, because a click can arrive for a row
    // that a refresh has already removed.
    _grid = ui::cardList(_body, QStringLiteral("sellGrid"), _model, new TileDelegate(), [this](int row) {
        if (row < _model->products().size()) tap(_model->products()[row]);
    });
    _grid->setViewMode(QListView::IconMode);
    _grid->setResizeMode(QListView::Adjust);
    _grid->setMovement(QListView::Static);
    _body->addWidget(_grid);
    col->addWidget(_body, 1);

    _panel = new QWidget(this);
    _panel->setObjectName(QStringLiteral("sellPanel"));
    _panel->setStyleSheet(ui::themed(QStringLiteral("#sellPanel { background: {surface}; border-top: 1px solid {line}; }")));
    auto* pcol = new QVBoxLayout(_panel);
    pcol->setContentsMargins(12, 8, 12, 8);
    auto* prow = new QHBoxLayout();
    _payGroup = new QButtonGroup(this);
    const core::LabelMap labels = data::Pay::labels();
    // The three pay keys are fixed; a key missing from Pay::labels shows the key itself as its
    // label.
    for (const QString& key : {QStringLiteral("cash"), QStringLiteral("card"), QStringLiteral("wallet")}) {
        auto* chip = new QPushButton(labels.value(key, key), _panel);
        chip->setObjectName(QStringLiteral("pay_") + key);
        chip->setCheckable(true);
        chip->setProperty("payKey", key);
        ui::setButtonKind(chip, QStringLiteral("outlined"));
        _payGroup->addButton(chip);
        prow->addWidget(chip);
    }
    connect(_payGroup, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { setPay(b->property("payKey").toString()); });
    prow->addStretch();
    _items = new QPushButton(_panel);
    _items->setObjectName(QStringLiteral("sellItems"));
    ui::setButtonKind(_items, QStringLiteral("text"));
    connect(_items, &QPushButton::clicked, this, [this] { cartSheet(); });
    prow->addWidget(_items);
    pcol->addLayout(prow);
    _sell = new QPushButton(_panel);
    _sell->setObjectName(QStringLiteral("sellButton"));
    _sell->setMinimumHeight(50);
    ui::setButtonKind(_sell, QStringLiteral("filled"));
    connect(_sell, &QPushButton::clicked, this, [this] { sell(); });
    pcol->addWidget(_sell);
    _where = plainLabel(QString(), _panel, 9);
    _where->setObjectName(QStringLiteral("sellWhere"));
    _where->setAlignment(Qt::AlignCenter);
    ui::setTone(_where, QStringLiteral("muted"));
    pcol->addWidget(_where);
    col->addWidget(_panel);

    // The picker is shown only when the mirror holds more than one device, rechecked on every
    // MgrData change as well as in _refresh.
    connect(&_mgr, &MgrData::changed, this, [this] { _choice->setVisible(_mgr.mirror().devices().size() > 1); });
    connect(this, &SellTab::cartChanged, this, &SellTab::_refresh);
    _refresh();
    // The first load is deferred to the event loop so the constructor returns before the coroutine
    // starts.
    QTimer::singleShot(0, this, [this] { load(); });
}

void SellTab::setSearch(const QString& text) {
    _search = text;
    // When the field itself reported the change its text already matches and is left alone; only
    // calls from elsewhere push the text into the field.
    if (_field->text() != text) _field->setText(text);
    _refresh();
}

void SellTab::setPay(const QString& key) {
    _pay = key;
    _refresh();
}

void SellTab::pick(const QString& dev) {
    _dev = dev;
    _choice->setSelected(_dev);
    // The cart is emptied before the new device's products load, so no entry carries over from the
    // previous device's list.
    _cart.clear();
    emit cartChanged();
    load();
}

std::optional<MProduct> SellTab::_byId(const QString& id) const {
    for (const MProduct& p : _sellable)
        if (p.id() == id) return p;
    return std::nullopt;
}

void SellTab::_refresh() {
    _busy->setVisible(_loading);
    _choice->setVisible(_mgr.mirror().devices().size() > 1);
    const QList<MProduct> shown = visibleProducts(_sellable, _search, StockFilter::all);
    _model->setTiles(shown, _cart);
    QWidget* body = _grid;
    // No device shows the link prompt; a device with no visible products while not loading shows
    // the empty prompt. Otherwise the grid stays, including during a load that has nothing to show
    // yet, with the busy bar above it.
    if (!_dev) body = new EmptyState(QStringLiteral("⇆"), i18n::tr("اربط جهاز كاشير الأول"), std::nullopt, nullptr, _body);
    else if (shown.isEmpty() && !_loading) body = new EmptyState(QStringLiteral("□"), i18n::tr("مفيش أصناف"), std::nullopt, nullptr, _body);
    // Each refresh discards the previous empty-state page and adds a new one only if needed, so
    // the stack holds the grid and at most one other page.
    if (_empty) {
        _body->removeWidget(_empty);
        _empty->deleteLater();
        _empty = nullptr;
    }
    if (body != _grid) {
        _empty = body;
        _body->addWidget(body);
    }
    _body->setCurrentWidget(body);

    _panel->setVisible(!_cart.isEmpty());
    for (QAbstractButton* b : _payGroup->buttons()) b->setChecked(b->property("payKey").toString() == _pay);
    _items->setText(i18n::trf(QStringLiteral("{0} صنف"), {count()}));
    _sell->setText(i18n::trf(QStringLiteral("بيع بـ {0} ج"), {core::fmtMoneyShort(total())}));
    // Disabled while a sale is in flight so a second tap cannot send the cart twice; sell checks
    // _selling as well.
    _sell->setEnabled(!_selling);
    const std::optional<DeviceView> d = _dev ? _mgr.mirror().device(*_dev) : std::nullopt;
    const QString name = d ? d->name() : QString();
    // Names the device the sale will be recorded on; hidden when there is no device or its name is
    // empty.
    _where->setText(name.isEmpty() ? QString() : i18n::trf(QStringLiteral("هتتسجّل على «{0}»"), {name}));
    _where->setVisible(!name.isEmpty());
}

QCoro::Task<> SellTab::load(bool force) {
    QPointer<SellTab> self(this);
    // With no device chosen yet, _defaultDev supplies one; if it finds none, the tab shows the
    // link prompt and stops.
    if (!_dev) {
        _dev = _defaultDev(_mgr);
        if (_dev) _choice->setSelected(_dev);
    }
    if (!_dev) {
        _refresh();
        co_return;
    }
    _loading = true;
    _refresh();
    const QString dev = *_dev;
    try {
        const mireld::ValueMap stock = co_await _mgr.reads().stock(dev, force);
        // The tab may be destroyed while the read is pending, so it is checked after each await
        // before touching members.
        if (!self) co_return;
        _sellable = manager::sellable(_products(stock));
    } catch (const std::exception&) {
        // Silent: the products of the last good read stay; the refresh button tries again.
    }
    if (!self) co_return;
    // Loading ends the same way after a failed read, leaving the previous products shown.
    _loading = false;
    _refresh();
}

void SellTab::add(const MProduct& product, qint64 qty) {
    platform::Haptics::selectionClick();
    _cart.add(product.id(), qty);
    emit cartChanged();
}

QCoro::Task<> SellTab::tap(MProduct product) {
    // A counted product goes straight into the cart with the default quantity; only weighed ones
    // ask first.
    if (!product.weighted()) {
        add(product);
        co_return;
    }
    QPointer<SellTab> self(this);
    const QString title = i18n::trf(QStringLiteral("{0} — الوزن كام كيلو؟"), {product.name()});
    const std::optional<QString> answer = co_await askText(this, title);
    // A cancel, a blank answer or a destroyed tab ends here with the cart unchanged.
    if (!self || !answer || answer->trimmed().isEmpty()) co_return;
    // A weight that does not read, or makes no line, is said as the till would say it.
    const std::optional<qint64> q = core::parseQty(*answer);
    // An unreadable answer gets unreadFigure; a readable one is checked by weighedLineRefusal
    // against the price. An empty refusal means the line is accepted, and anything else is shown
    // as a snack.
    const QString refusal = q ? core::weighedLineRefusal(product.price(), *q) : core::unreadFigure();
    if (!refusal.isEmpty()) {
        snack(this, refusal, false);
        co_return;
    }
    add(product, *q);
}

QCoro::Task<> SellTab::scan() {
    // With no scan function nothing happens; in that case the picker head was also told not to
    // offer a scan button.
    if (!_scan) co_return;
    QPointer<SellTab> self(this);
    const QString defaultTitle;
    const std::optional<QString> code = co_await _scan(this, defaultTitle);
    if (!self || !code) co_return;
    // A known barcode follows the same path as a tapped tile, so a weighed product still asks its
    // weight; an unknown one beeps an error and shows the code.
    if (const std::optional<MProduct> p = byBarcode(_sellable, *code)) {
        co_await tap(*p);
        co_return;
    }
    services::Beep::error();
    snack(this, i18n::trf(QStringLiteral("الباركود {0} مش متسجّل"), {*code}), false);
}

void SellTab::plus(const QString& id) {
    const std::optional<MProduct> p = _byId(id);
    // Weighed products are never raised by plus; their quantity comes only from weighing.
    if (p && p->weighted()) return;
    _cart.plus(id);
    emit cartChanged();
}

void SellTab::minus(const QString& id) {
    const std::optional<MProduct> p = _byId(id);
    _cart.minus(id, p && p->weighted());
    emit cartChanged();
}

void SellTab::clearCart() {
    _cart.clear();
    emit cartChanged();
}

QCoro::Task<> SellTab::cartSheet() {
    // The sheet is parented to the tab, and run deletes it once it is dismissed.
    QPointer<CartSheet> sheet = new CartSheet(*this, this);
    co_await sheet->run();
}

QCoro::Task<> SellTab::sell() {
    // Does nothing with an empty cart, no device, or a sale already in flight.
    if (_cart.isEmpty() || !_dev || _selling) co_return;
    QPointer<SellTab> self(this);
    _selling = true;
    _refresh();
    // The order, device and command type are captured before the await, so later edits to the tab
    // do not change what is sent.
    const mireld::ValueMap args = _cart.order(_pay, displayLogin(_mgr.email())).toMap();
    const QString dev = *_dev;
    const QString type = QString::fromLatin1(cloud::Cmd::mobileSale);
    PhoneSales& sales = _mgr.phoneSales();
    // sales is captured by reference, so the PhoneSales object owned by _mgr must outlive the
    // command.
    std::function<QCoro::Task<CmdResult>()> work = [&sales, dev, args] { return sales.sell(dev, args); };
    const CmdResult r = co_await runCmdWith(this, type, work);
    if (!self) co_return;
    _selling = false;
    // Only a successful sale empties the cart and invalidates the reads under the stock prefix; on
    // failure the cart stays so it can be sent again.
    if (r.ok) {
        _cart.clear();
        _mgr.reads().invalidate(QStringLiteral("stock:"));
    }
    // Emitted on both outcomes, so _refresh re-enables the sell button.
    emit cartChanged();
}

}  // namespace manager::views
