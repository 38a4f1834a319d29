// The cart panel of the checkout: its frame, the line rows with their actions, the invoice
// discount, holding and resuming carts, clearing, and the cart's customer.
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "platform/clock.h"
#include "services/app_settings.h"
#include "services/cart_state.h"
#include "services/catalog.h"
#include "services/checkout/checkout.h"
#include "services/checkout/code_grammar.h"
#include "ui/checkout/code_entry.h"
#include "ui/checkout/customer_picker.h"
#include "ui/checkout/discard_later.h"
#include "ui/checkout/pos_screen.h"
#include "ui/checkout/weight_dialog.h"
#include "ui/dialogs/approval.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/dialog_wait.h"
#include "ui/dialogs/dialogs.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/shell/shop_context.h"
#include "ui/theme.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

using i18n::tr;
using i18n::trf;

namespace {

// A cart line's row: a right-click anywhere on it takes the line out.
class LineRow final : public QFrame {
  public:
    // The callback is stored as given; an empty one makes right-clicks do nothing.
    LineRow(std::function<void()> onRightClick, QWidget* parent)
        : QFrame(parent), _onRightClick(std::move(onRightClick)) {}

  protected:
    // Acts on release, not press, and only for the right button. lineTile passes a callback that
    // starts the void flow for its line.
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton && _onRightClick) _onRightClick();
    }

  private:
    std::function<void()> _onRightClick;
};

// Weighted products show their quantity through fmtQty's weighted form with a kilogram suffix;
// other products use the plain form.
QString qtyLabel(const services::CartLine& l) {
    return l.product.weighted ? trf(QStringLiteral("{0} كجم"), {core::fmtQty(l.qty, true)})
                              : core::fmtQty(l.qty);
}

// What a user may give without a supervisor: their own maximum, capped by the shop's maximum
// discount without approval (approvalDiscountBps) when one is set.
qint64 discountLimitBps(const data::AppUser* user, const services::AppSettings& settings) {
    // With no signed-in user the own limit is 0, so any positive share needs a supervisor.
    const qint64 own = user ? user->maxDiscountBps : 0;
    // The setting reads -1 when unset, and then the user's own maximum stands alone. For example,
    // an own maximum of 1500 with a shop value of 1000 gives 1000, and 800 with the same shop
    // value gives 800.
    const qint64 shop = settings.integer(u"approvalDiscountBps", -1);
    return shop < 0 ? own : qMin(own, shop);
}

}  // namespace

// Builds the screen's layout once. It has a cart column fixed at 520 pixels, a one-pixel divider,
// and a catalog host that takes the remaining width. _codeEntry must already exist, because it is
// placed at the top of the column here.
void PosScreen::buildFrame() {
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    _cartPanel = new QWidget(this);
    _cartPanel->setObjectName(QStringLiteral("cartPanel"));
    _cartPanel->setFixedWidth(520);
    auto* col = new QVBoxLayout(_cartPanel);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    col->addWidget(_codeEntry);

    auto* buttons = new QHBoxLayout();
    _customerButton = new QPushButton(_cartPanel);
    _customerButton->setObjectName(QStringLiteral("customerButton"));
    _customerButton->setAutoDefault(false);
    // With NoFocus, clicking the button leaves keyboard focus, and so typed codes, in the code
    // entry.
    _customerButton->setFocusPolicy(Qt::NoFocus);
    connect(_customerButton, &QPushButton::clicked, this, [this] { runGuarded(_pickCustomer()); });
    _heldButton = new QPushButton(_cartPanel);
    _heldButton->setObjectName(QStringLiteral("heldButton"));
    _heldButton->setToolTip(i18n::tr(QStringLiteral("الفواتير المعلّقة")));
    _heldButton->setAutoDefault(false);
    _heldButton->setFocusPolicy(Qt::NoFocus);
    connect(_heldButton, &QPushButton::clicked, this, [this] { runGuarded(_resume()); });
    _catalogButton =
        new QPushButton(style()->standardIcon(QStyle::SP_FileDialogListView), QString(), _cartPanel);
    _catalogButton->setObjectName(QStringLiteral("catalogButton"));
    _catalogButton->setToolTip(i18n::tr(QStringLiteral("الأصناف")));
    _catalogButton->setAutoDefault(false);
    _catalogButton->setFocusPolicy(Qt::NoFocus);
    // The catalog button starts hidden.
    _catalogButton->hide();
    connect(_catalogButton, &QPushButton::clicked, this, [this] { runGuarded(_openCatalogSheet()); });
    buttons->addWidget(_customerButton, 1);
    buttons->addWidget(_heldButton);
    buttons->addWidget(_catalogButton);
    col->addLayout(buttons);

    auto* line = new QFrame(_cartPanel);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    _linesScroll = new QScrollArea(_cartPanel);
    _linesScroll->setObjectName(QStringLiteral("cartLines"));
    _linesScroll->setFrameShape(QFrame::NoFrame);
    // The row list follows the viewport's width. With horizontal scrolling off, long names wrap
    // inside their rows instead of widening the list.
    _linesScroll->setWidgetResizable(true);
    _linesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(_linesScroll, 1);
    auto* list = new QWidget(_linesScroll);
    list->setObjectName(QStringLiteral("cartLineList"));
    // One sheet for every row: a sheet set on each row's widgets costs a style pass per widget.
    list->setStyleSheet(themed(
        QStringLiteral(
            "QFrame#cartLine { border: none; border-bottom: 1px solid {line}; }"
            "QLabel#lineName, QLabel#lineNet { font-weight: 700; }"
            "QPushButton#linePrice { color: {muted}; border: none; padding: 0; text-align: left; }"
            "QPushButton#linePrice[changed=\"true\"] { color: {warning}; }"
            "QPushButton#lineMinus, QPushButton#linePlus { min-width: 28px; max-width: 28px; padding: 0; }"
            "QPushButton#lineQty { min-width: 40px; padding: 0 4px; }"
            "QPushButton#lineMenu { min-width: 22px; max-width: 22px; padding: 0; }")));
    // rebuildCart empties and refills this layout on every call with the rows and the empty-state
    // widget.
    _linesLayout = new QVBoxLayout(list);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(0);
    _cartEmpty =
        new EmptyState(i18n::tr(QStringLiteral("الفاتورة فاضية — امسح باركود أو اختار صنف")), QIcon(), list);
    _cartEmpty->setObjectName(QStringLiteral("cartEmpty"));
    _linesScroll->setWidget(list);
    // rebuildCart replaces this host's single totals widget on every call.
    _totalsHost = new QVBoxLayout();
    col->addLayout(_totalsHost);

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

// Refreshes the whole cart column from the checkout's current cart: customer text, held count,
// line rows and totals. It must run after any cart change. Each line row is matched by uid and
// rebuilt only when the values it shows changed.
void PosScreen::rebuildCart() {
    const ShopContext& s = _shop;
    const services::CartState& cart = _checkout.cart();
    const services::CartTotals totals = cart.totals(s.settings, s.catalog->livePromos());

    // A customer with an empty id counts as no customer and shows the placeholder.
    _customerButton->setText(cart.customer() && !cart.customer()->id.isEmpty()
                                 ? cart.customer()->name
                                 : i18n::tr(QStringLiteral("العميل (اختياري)")));
    const qsizetype held = _checkout.held().size();
    _heldButton->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    // At zero held carts the text is blank, so the button shows only its icon.
    _heldButton->setText(held > 0 ? QString::number(held) : QString());

    // Rows are kept while what they show is unchanged: a scan builds one new row, not the
    // whole cart again, so the counter keeps up with a scanner on a long cart.
    const services::Catalog& catalog = _catalog;
    const qsizetype oldCount = _rows.size();
    while (QLayoutItem* item = _linesLayout->takeAt(0)) delete item;
    QHash<QString, ShownRow> next;
    _cartEmpty->setVisible(cart.lines().isEmpty());
    for (qsizetype i = 0; i < cart.lines().size(); ++i) {
        const services::CartLine& line = cart.lines()[i];
        // Totals lines are matched to cart lines by position. When totals has fewer lines, the row
        // is drawn without a computed discount or net.
        const data::SaleLine* calc = i < totals.lines.size() ? &totals.lines[i] : nullptr;
        const data::Product* now = catalog.products().find(line.product.id);
        // The signature holds every value the row shows: name, quantity, unit price, the live
        // catalog price, stock level, weighted flag, and the computed discount, promo and net (-1
        // when not computed). Any difference, such as the stock level falling, makes the row be
        // built again.
        const QString sig = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                .arg(line.product.name)
                                .arg(line.qty)
                                .arg(line.unitPrice)
                                .arg(calc ? calc->discount : -1)
                                .arg(calc ? calc->promoName : QString())
                                .arg(calc ? calc->net : -1)
                                .arg(now ? now->price : line.product.price)
                                .arg(catalog.levelOf(line.product.id))
                                .arg(line.product.weighted);
        const auto old = _rows.constFind(line.uid);
        // A stored row is reused only when both its uid and its signature match and its widget
        // still exists.
        QWidget* row = old != _rows.cend() && old->sig == sig ? old->widget.data() : nullptr;
        if (!row) row = lineTile(line, calc);
        next.insert(line.uid, ShownRow{sig, row});
        _linesLayout->addWidget(row);
        row->show();
    }
    // The empty-state widget is re-added each pass and takes the stretch only when the cart has no
    // lines.
    _linesLayout->addWidget(_cartEmpty, cart.lines().isEmpty() ? 1 : 0);
    _linesLayout->addStretch();
    // Old rows whose uid left the cart, or whose widget was replaced by a new one, are handed to
    // discardLater rather than deleted while in use.
    for (auto it = _rows.cbegin(); it != _rows.cend(); ++it) {
        const auto kept = next.constFind(it.key());
        if (kept == next.cend() || kept->widget != it->widget) discardLater(it->widget);
    }
    _rows = next;
    // The list scrolls to the bottom only when the row count grew, such as after scanning a new
    // product. A scan that only raises an existing line's quantity keeps the position. The scroll
    // waits one event-loop turn so the bar's maximum already covers the new row. The QPointer
    // skips it if the scroll area is gone.
    if (_rows.size() > oldCount)
        QTimer::singleShot(0, _linesScroll, [scroll = QPointer<QScrollArea>(_linesScroll)] {
            if (scroll) scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        });

    // The totals box is always rebuilt, and the old one is handed to discardLater.
    while (QLayoutItem* item = _totalsHost->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    _totalsHost->addWidget(totalsBox(totals));
}

// Builds one cart row: name, unit price, discount and stock pills, quantity keys, net and a menu.
// Every action captures the line's uid rather than the line, so it acts on whatever the cart holds
// under that uid when clicked.
QWidget* PosScreen::lineTile(const services::CartLine& line, const data::SaleLine* calc) {
    const services::Catalog& catalog = _catalog;
    const QString uid = line.uid;
    // The row has no parent until rebuildCart adds it to _linesLayout. A right-click on it starts
    // the void flow.
    auto* row = new LineRow([this, uid] { runGuarded(_removeLine(uid)); }, nullptr);
    row->setObjectName(QStringLiteral("cartLine"));
    row->setProperty("uid", uid);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(4, 6, 4, 6);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    auto* name = new QLabel(line.product.name, row);
    name->setObjectName(QStringLiteral("lineName"));
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    texts->addWidget(name);
    auto* sub = new QHBoxLayout();
    const data::Product* now = catalog.products().find(line.product.id);
    const qint64 catalogPrice = now ? now->price : line.product.price;
    auto* price =
        new QPushButton(core::fmtMoney(line.unitPrice) +
                            (line.product.weighted ? i18n::tr(QStringLiteral(" / كجم")) : QString()),
                        row);
    price->setObjectName(QStringLiteral("linePrice"));
    price->setFlat(true);
    price->setFocusPolicy(Qt::NoFocus);
    price->setCursor(Qt::PointingHandCursor);
    // changed is true when the line's price differs from the live catalog price, or from the
    // product's own price when the catalog no longer has the product. The shared sheet colours
    // such prices with the warning colour.
    price->setProperty("changed", line.unitPrice != catalogPrice);
    connect(price, &QPushButton::clicked, this, [this, uid] { runGuarded(_editPrice(uid)); });
    sub->addWidget(price);
    // The discount pill appears only for a positive computed discount, followed by the promo's
    // name when there is one.
    if (calc && calc->discount > 0) {
        QString text = QStringLiteral("-") + core::fmtMoney(calc->discount);
        if (!calc->promoName.isEmpty()) text += u' ' + calc->promoName;
        auto* p = pill(text, colors::kGreen, {}, row);
        p->setObjectName(QStringLiteral("lineDiscount"));
        sub->addWidget(p);
    }
    const qint64 level = catalog.levelOf(line.product.id);
    // The stock pill appears when the line wants more than the catalog's level. For example, a
    // level of 2000 with a quantity of 3000 gives -1000, so the pill shows.
    if (level - line.qty < 0) {
        auto* p = pill(trf(QStringLiteral("مخزون {0}"), {core::fmtQty(level, line.product.weighted)}),
                       QColor(0xD9, 0x77, 0x06), {}, row);
        p->setObjectName(QStringLiteral("lineStock"));
        sub->addWidget(p);
    }
    sub->addStretch();
    texts->addLayout(sub);
    h->addLayout(texts, 1);

    auto* qtyBox = new QHBoxLayout();
    qtyBox->setSpacing(2);
    // Weighted products get one key that opens the weight dialog instead of the minus, quantity
    // and plus keys.
    if (line.product.weighted) {
        auto* w = new QPushButton(qtyLabel(line), row);
        w->setObjectName(QStringLiteral("lineQty"));
        w->setFocusPolicy(Qt::NoFocus);
        w->setFixedHeight(34);
        connect(w, &QPushButton::clicked, this, [this, uid] {
            runGuarded([](QPointer<PosScreen> self, QString id) -> QCoro::Task<> {
                const auto l = self->lineOf(id);
                if (!l) co_return;
                const auto weight = co_await askWeight(self, l->product, l->qty);
                if (!weight || !self) co_return;
                co_await self->_setLineQty(id, *weight);
            }(this, uid));
        });
        qtyBox->addWidget(w);
    } else {
        auto* minus = new QPushButton(QStringLiteral("−"), row);
        minus->setObjectName(QStringLiteral("lineMinus"));
        auto* q = new QPushButton(qtyLabel(line), row);
        q->setObjectName(QStringLiteral("lineQty"));
        auto* plus = new QPushButton(QStringLiteral("+"), row);
        plus->setObjectName(QStringLiteral("linePlus"));
        // No focus and no auto-default, so clicks leave focus in the code entry.
        for (QPushButton* b : {minus, q, plus}) {
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoDefault(false);
        }
        // Small fixed keys: the theme's button width would push the amount off the row.
        for (QPushButton* b : {minus, plus}) b->setFixedSize(36, 34);
        q->setFixedSize(52, 34);
        // The quantity is captured when the row is built. It stays current because a quantity
        // change alters the signature and rebuilds the row. Minus on 1000 sends 0, which
        // _setLineQty turns into a void; plus on 2500 sends 3500.
        const qint64 qty = line.qty;
        connect(minus, &QPushButton::clicked, this,
                [this, uid, qty] { runGuarded(_setLineQty(uid, qty - 1000)); });
        connect(plus, &QPushButton::clicked, this,
                [this, uid, qty] { runGuarded(_setLineQty(uid, qty + 1000)); });
        connect(q, &QPushButton::clicked, this, [this, uid] { runGuarded(_askLineQty(uid)); });
        qtyBox->addWidget(minus);
        qtyBox->addWidget(q);
        qtyBox->addWidget(plus);
    }
    h->addLayout(qtyBox);

    // Without computed totals for this line, the net shows the gross of unit price and quantity.
    auto* net = new QLabel(core::fmtMoney(calc ? calc->net : core::lineGross(line.unitPrice, line.qty)), row);
    net->setObjectName(QStringLiteral("lineNet"));
    // Laid out left to right with trailing alignment, whatever the screen's direction.
    net->setLayoutDirection(Qt::LeftToRight);
    net->setMinimumWidth(80);
    net->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
    h->addWidget(net);

    auto* more = new QPushButton(QStringLiteral("…"), row);
    more->setObjectName(QStringLiteral("lineMenu"));
    more->setFlat(true);
    more->setFocusPolicy(Qt::NoFocus);
    more->setFixedSize(28, 34);
    auto* menu = new QMenu(more);
    menu->addAction(i18n::tr(QStringLiteral("سعر مختلف للفاتورة دي بس")), this,
                    [this, uid] { runGuarded(_editPrice(uid)); });
    menu->addAction(i18n::tr(QStringLiteral("خصم على الصنف")), this,
                    [this, uid] { runGuarded(_lineDiscount(uid)); });
    // The quick-edit item appears only when _canQuickEdit allows it. It acts on the product's id,
    // not on the cart line.
    if (_canQuickEdit()) {
        const QString productId = line.product.id;
        menu->addAction(i18n::tr(QStringLiteral("تعديل الصنف نفسه (السعر الدائم)")), this,
                        [this, productId] { runGuarded(_quickEdit(productId, false)); });
    }
    menu->addAction(i18n::tr(QStringLiteral("حذف الصنف (أو كليك يمين)")), this,
                    [this, uid] { runGuarded(_removeLine(uid)); });
    more->setMenu(menu);
    h->addWidget(more);
    return row;
}

QCoro::Task<> PosScreen::_removeLine(QString uid) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    // The void needs the voidLine approval, with the product's name as the reason.
    const auto approver =
        co_await askApproval(this, _session, QStringLiteral("voidLine"), line->product.name);
    if (!self) co_return;
    // The line is looked up again after the dialog, so a line already removed meanwhile is not
    // removed again.
    if (approver && lineOf(uid)) {
        try {
            // The trace first: a void that could not be recorded does not happen.
            _session.audit(QStringLiteral("line_void"),
                           line->product.name + u' ' + core::fmtQty(line->qty, line->product.weighted));
            _checkout.cart().remove(uid);
        } catch (const std::exception& e) {
            // A failing trace or removal is shown as an error toast. When the trace throws, the
            // line stays in the cart.
            toast(this, QString::fromUtf8(e.what()), true);
        }
    }
    focusCode();
}

QCoro::Task<> PosScreen::_setLineQty(QString uid, qint64 qty) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    if (qty <= 0) {
        // Bringing a line to nothing is a void, with the void's approval and its trace.
        co_await _removeLine(uid);
        co_return;
    }
    // lineFits decides whether this quantity at the line's unit price is acceptable. A refusal
    // shows an error and leaves the quantity unchanged.
    if (!services::lineFits(0, qty, line->unitPrice)) {
        toast(this, i18n::tr(QStringLiteral("الكمية مش صحيحة — اكتب كمية أكبر من صفر")), true);
        co_return;
    }
    // A positive quantity change needs no approval and writes no trace.
    _checkout.cart().setQty(uid, qty);
}

QCoro::Task<> PosScreen::_askLineQty(QString uid) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    const QString title = trf(QStringLiteral("كمية {0}"), {line->product.name});
    PromptQtyOptions options;
    // Lets 0 through so it reaches the void path in _setLineQty.
    options.allowZeroOrNegative = true;
    const auto qty = co_await promptQty(this, title, line->qty, options);
    if (!qty || !self) co_return;
    co_await _setLineQty(uid, *qty);
    if (self) focusCode();
}

QCoro::Task<> PosScreen::_editPrice(QString uid) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    const QString name = line->product.name;
    const QString reason = trf(QStringLiteral("تعديل سعر {0}"), {name});
    // The priceChange approval comes before the price is typed.
    const auto approver = co_await askApproval(this, _session, QStringLiteral("priceChange"), reason);
    if (!approver || !self) co_return;
    const QString title = trf(QStringLiteral("سعر {0}"), {name});
    PromptMoneyOptions options;
    options.initial = line->unitPrice;
    const auto price = co_await promptMoney(this, title, options);
    if (!self) co_return;
    const auto now = lineOf(uid);
    // The line is re-read after both dialogs. A cancelled, zero or negative entry changes nothing,
    // and neither does a line that has disappeared.
    if (price && *price > 0 && now) {
        // The new price is checked against the line's current quantity, which may have changed
        // while the dialogs were open.
        if (!services::lineFits(0, now->qty, *price)) {
            toast(this, i18n::tr(QStringLiteral("السعر كبير قوي")), true);
            co_return;
        }
        const data::Product* p = _catalog.products().find(now->product.id);
        // The trace records the live catalog price as the old value, even when the line already
        // carried an overridden price.
        const qint64 catalogPrice = p ? p->price : now->product.price;
        try {
            _session.audit(QStringLiteral("price_override"),
                           name + QStringLiteral(": ") + core::fmtMoney(catalogPrice) +
                               QStringLiteral(" → ") + core::fmtMoney(*price));
            _checkout.cart().setPrice(uid, *price);
        } catch (const std::exception& e) {
            toast(this, QString::fromUtf8(e.what()), true);
        }
    }
    focusCode();
}

QCoro::Task<> PosScreen::_lineDiscount(QString uid) {
    QPointer<PosScreen> self = this;
    const auto line = lineOf(uid);
    if (!line) co_return;
    const QString name = line->product.name;
    const QString reason = trf(QStringLiteral("خصم على {0}"), {name});
    // The discount right is asked before the amount is known; a second, supervisor approval may
    // follow below.
    const auto approver = co_await askApproval(this, _session, QStringLiteral("discount"), reason);
    if (!approver || !self) co_return;
    const QString title = trf(QStringLiteral("خصم على {0} (مبلغ)"), {name});
    PromptMoneyOptions options;
    options.initial = line->discount;
    const auto answer = co_await promptMoney(this, title, options);
    if (!answer || !self) co_return;
    const auto now = lineOf(uid);
    if (!now) co_return;
    const qint64 amount = qMax<qint64>(0, *answer);
    // The shop's limit holds for a line as for the invoice: a share of the line's gross above
    // the user's maximum needs a supervisor, whoever holds the discount right.
    const qint64 gross = core::lineGross(now->unitPrice, now->qty);
    const data::AppUser* user = _session.current();
    const qint64 maxBps = discountLimitBps(user, _shop.settings);
    // The share is measured in basis points of the line's gross, so 500 off a gross of 4000 gives
    // 1250. A zero gross with a positive amount gives 10001, which goes to a supervisor unless the
    // limit exceeds 10000. A zero amount gives 0.
    const qint64 share = gross > 0 ? core::roundHalfUp(amount * 10000, gross) : (amount > 0 ? 10001 : 0);
    if (share > maxBps) {
        const QString why = trf(QStringLiteral("خصم {0} على {1}"), {core::fmtMoney(amount), name});
        // The supervisor sees the exact amount and product in the reason. A cancel, a closed
        // screen or a vanished line ends here without a change.
        const auto supervisor = co_await askApproval(this, _session, QStringLiteral("discount"), why, true);
        if (!supervisor || !self || !lineOf(uid)) co_return;
    }
    try {
        // The trace comes first; if recording it throws, the discount is not set.
        _session.audit(QStringLiteral("line_discount"), name + QStringLiteral(": ") + core::fmtMoney(amount));
        _checkout.cart().setLineDiscount(uid, amount);
    } catch (const std::exception& e) {
        toast(this, QString::fromUtf8(e.what()), true);
    }
    focusCode();
}

QCoro::Task<> PosScreen::_invoiceDiscount() {
    QPointer<PosScreen> self = this;
    if (_checkout.cart().isEmpty()) co_return;
    DialogFrame f = makeDialogFrame(this, QStringLiteral("invoiceDiscountDialog"),
                                    i18n::tr(QStringLiteral("خصم على الفاتورة")), QStringLiteral("إلغاء"),
                                    QStringLiteral("تطبيق"));
    auto* modes = new QHBoxLayout();
    auto* percentMode = new QPushButton(i18n::tr(QStringLiteral("نسبة %")), f.dialog);
    percentMode->setObjectName(QStringLiteral("percentMode"));
    auto* amountMode = new QPushButton(i18n::tr(QStringLiteral("مبلغ")), f.dialog);
    amountMode->setObjectName(QStringLiteral("amountMode"));
    auto* group = new QButtonGroup(f.dialog);
    for (QPushButton* b : {percentMode, amountMode}) {
        b->setCheckable(true);
        b->setAutoDefault(false);
        group->addButton(b);
        modes->addWidget(b);
    }
    // Percent mode is selected at first, with its chips visible.
    percentMode->setChecked(true);
    f.content->addLayout(modes);
    auto* label = new QLabel(i18n::tr(QStringLiteral("النسبة %")), f.dialog);
    f.content->addWidget(label);
    auto* field = new MoneyField({}, f.dialog);
    field->setObjectName(QStringLiteral("discountField"));
    field->setLayoutDirection(Qt::LeftToRight);
    f.content->addWidget(field);
    auto* chipsBox = new QWidget(f.dialog);
    auto* chips = new QHBoxLayout(chipsBox);
    chips->setContentsMargins(0, 0, 0, 0);
    // Each chip writes its number into the field. The chips are hidden in amount mode.
    for (int p : {5, 10, 15, 20}) {
        auto* chip = new QPushButton(QStringLiteral("%1%").arg(p), chipsBox);
        chip->setObjectName(QStringLiteral("discountChip%1").arg(p));
        chip->setAutoDefault(false);
        connect(chip, &QPushButton::clicked, field, [field, p] { field->setText(QString::number(p)); });
        chips->addWidget(chip);
    }
    f.content->addWidget(chipsBox);
    // Switching mode updates the label and the chip row and puts focus back in the field; the
    // typed value stays.
    connect(group, &QButtonGroup::buttonClicked, f.dialog, [=] {
        const bool percent = percentMode->isChecked();
        label->setText(percent ? i18n::tr(QStringLiteral("النسبة %")) : i18n::tr(QStringLiteral("المبلغ")));
        chipsBox->setVisible(percent);
        field->setFocus();
    });
    auto* remove = new QPushButton(i18n::tr(QStringLiteral("إلغاء الخصم")), f.dialog);
    remove->setObjectName(QStringLiteral("removeDiscount"));
    remove->setAutoDefault(false);
    setButtonKind(remove, QStringLiteral("text"));
    f.content->addWidget(remove);
    // The flag is shared between the remove button's lambda and this coroutine. Remove accepts the
    // dialog, so the Accepted check below passes and this flag picks the branch.
    auto removed = std::make_shared<bool>(false);
    connect(remove, &QPushButton::clicked, f.dialog, [=] {
        *removed = true;
        f.dialog->accept();
    });
    auto percentChosen = std::make_shared<bool>(true);
    auto value = std::make_shared<qint64>(0);
    // The mode and value are copied at accept time into shared values that this coroutine reads
    // after the wait. An empty field reads as 0.
    connect(f.dialog, &QDialog::accepted, f.dialog, [=] {
        *percentChosen = percentMode->isChecked();
        *value = field->amount().value_or(0);
    });
    f.dialog->open();
    field->setFocus();
    const int result = co_await waitForDialog(f.dialog);
    if (result != QDialog::Accepted || !self) co_return;
    services::CartState& cart = _checkout.cart();
    if (*removed) {
        // Removal sets the amount discount to 0 with no approval and no trace.
        cart.setInvoiceDiscountAmount(0);
        focusCode();
        co_return;
    }
    const qint64 v = qMax<qint64>(0, *value);  // an amount in piasters, or a percent × 100 (basis points)
    const data::AppUser* user = _session.current();
    const qint64 maxBps = discountLimitBps(user, _shop.settings);
    // Skipping the supervisor needs both the discount right and a value within the limit; failing
    // either one asks for approval.
    const bool mayDiscount = _session.can(QStringLiteral("discount"));
    if (*percentChosen) {
        // For example, with a limit of 1000 a value of 1500 asks a supervisor. A value of 1000
        // passes if the right is held.
        if (!(mayDiscount && v <= maxBps)) {
            const QString why = trf(QStringLiteral("خصم {0} على الفاتورة"), {core::fmtBps(v)});
            const auto ok = co_await askApproval(this, _session, QStringLiteral("discount"), why, true);
            if (!ok || !self) co_return;
        }
        _checkout.cart().setInvoiceDiscountPercent(v);
    } else {
        const ShopContext& s = _shop;
        const qint64 subtotal = cart.totals(s.settings, s.catalog->livePromos()).subtotal;
        // For example, 2000 off a subtotal of 10000 is a share of 2000 basis points. An empty
        // subtotal gives 0, so then only the right decides.
        const qint64 share = subtotal > 0 ? core::roundHalfUp(v * 10000, subtotal) : 0;
        if (!(mayDiscount && share <= maxBps)) {
            const QString why = trf(QStringLiteral("خصم {0} على الفاتورة"), {core::fmtMoney(v)});
            const auto ok = co_await askApproval(this, _session, QStringLiteral("discount"), why, true);
            if (!ok || !self) co_return;
        }
        _checkout.cart().setInvoiceDiscountAmount(v);
    }
    focusCode();
}

void PosScreen::_hold() {
    if (!_checkout.hold()) return;
    toast(this, trf(QStringLiteral("اتعلّقت الفاتورة ({0})"), {_checkout.held().size()}));
    focusCode();
}

QCoro::Task<> PosScreen::_resume() {
    QPointer<PosScreen> self = this;
    if (_checkout.held().isEmpty()) {
        toast(this, i18n::tr(QStringLiteral("مفيش فواتير معلّقة")));
        co_return;
    }
    auto* dialog = new QDialog(window());
    dialog->setObjectName(QStringLiteral("heldDialog"));
    // The dialog is deleted once closed. The pick therefore lives in a shared value that the cards
    // write and this coroutine reads after the wait.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(i18n::tr(QStringLiteral("الفواتير المعلّقة")));
    dialog->setMinimumWidth(420);
    auto* col = new QVBoxLayout(dialog);
    auto* title = new QLabel(i18n::tr(QStringLiteral("الفواتير المعلّقة")), dialog);
    title->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    col->addWidget(title);
    auto chosen = std::make_shared<qint64>(0);
    // Shows one card per held cart, with its line count, its customer or a no-customer text, and
    // the hold time in local time.
    for (const services::HeldCart& h : _checkout.held()) {
        auto* row = new QWidget();
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        auto* what = new QLabel(trf(QStringLiteral("{0} صنف — {1}"),
                                    {h.lines.size(), h.customer && !h.customer->id.isEmpty()
                                                         ? h.customer->name
                                                         : i18n::tr(QStringLiteral("بدون عميل"))}));
        what->setTextFormat(Qt::PlainText);
        what->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* when = new QLabel(core::fmtTime(core::localDateTime(h.heldAt)));
        when->setStyleSheet(themed(QStringLiteral("color: {muted};")));
        texts->addWidget(what);
        texts->addWidget(when);
        r->addLayout(texts, 1);
        auto* drop = new QPushButton(dialog->style()->standardIcon(QStyle::SP_TrashIcon), QString());
        drop->setObjectName(QStringLiteral("dropHeld"));
        drop->setAutoDefault(false);
        setButtonKind(drop, QStringLiteral("danger"));
        r->addWidget(drop);
        const qint64 seq = h.seq;
        // Each delete key starts its own guarded coroutine, holding the screen and the dialog as
        // QPointers across the awaited approval. After the drop the dialog is rejected, so the
        // outer wait sees no pick, and the cart view is rebuilt.
        connect(drop, &QPushButton::clicked, dialog, [this, dialog, seq] {
            runGuarded([](QPointer<PosScreen> screen, QPointer<QDialog> d, qint64 id) -> QCoro::Task<> {
                if (!screen) co_return;
                const auto ok = co_await askApproval(d ? static_cast<QWidget*>(d) : screen.data(),
                                                     screen->_session, QStringLiteral("voidLine"),
                                                     i18n::tr(QStringLiteral("مسح الفاتورة")));
                if (!ok || !screen) co_return;
                screen->_checkout.dropHeld(id);
                if (d) d->reject();
                if (screen) screen->rebuildCart();
            }(this, dialog, seq));
        });
        // Clicking a card records that cart's seq and accepts the dialog.
        auto* card = new TovraCard(row, 8, [dialog, chosen, seq] {
            *chosen = seq;
            dialog->accept();
        });
        card->setObjectName(QStringLiteral("heldRow"));
        col->addWidget(card);
    }
    dialog->open();
    const int result = co_await waitForDialog(dialog);
    // A reject, a close without a pick, or a closed screen ends here without touching the cart.
    if (result != QDialog::Accepted || *chosen == 0 || !self) co_return;
    // A cart being built is held in the picked one's place.
    const bool heldCurrent = !_checkout.cart().isEmpty();
    const qsizetype heldWithIt = _checkout.held().size() + 1;  // as the toast of a hold counts
    if (!_checkout.resume(*chosen)) co_return;
    if (heldCurrent) toast(this, trf(QStringLiteral("اتعلّقت الفاتورة ({0})"), {heldWithIt}));
    focusCode();
}

QCoro::Task<> PosScreen::_clear() {
    QPointer<PosScreen> self = this;
    if (_checkout.cart().isEmpty()) co_return;
    ConfirmOptions danger;
    danger.danger = true;
    const bool yes = co_await confirmDialog(this, i18n::tr(QStringLiteral("مسح الفاتورة")),
                                            i18n::tr(QStringLiteral("هتمسح كل الأصناف من الفاتورة الحالية؟")),
                                            QStringLiteral("امسح"), danger);
    if (!yes || !self) co_return;
    // Clearing needs the voidLine approval, asked only after the cashier confirmed.
    const auto ok = co_await askApproval(this, _session, QStringLiteral("voidLine"),
                                         i18n::tr(QStringLiteral("مسح الفاتورة")));
    if (!ok || !self) co_return;
    try {
        // The line count in the trace is read before clearing. If the trace throws, the cart stays
        // as it was.
        _session.audit(QStringLiteral("cart_clear"),
                       trf(QStringLiteral("{0} صنف"), {_checkout.cart().lines().size()}));
        _checkout.cart().clear();
    } catch (const std::exception& e) {
        toast(this, QString::fromUtf8(e.what()), true);
    }
    focusCode();
}

QCoro::Task<> PosScreen::_pickCustomer() {
    QPointer<PosScreen> self = this;
    const auto c = co_await showCustomerPicker(this, _catalog, *_links.customers);
    // A cancelled picker changes nothing. A customer with an empty id clears the cart's customer.
    if (c)
        _checkout.cart().setCustomer(c->id.isEmpty() ? std::nullopt : std::optional<data::Customer>(*c));
    if (self) focusCode();
}

}  // namespace ui
