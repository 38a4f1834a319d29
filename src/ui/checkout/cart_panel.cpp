/*
 * Builds the checkout's cart column: the entry widget passed in, a row of customer, held-invoice
 * and catalog keys, a scrolling list of one row per cart line, and a box of totals and action keys
 * beneath. `refresh()` is the single redraw path. It reads the cart, its totals and the held list
 * from the Checkout, and the current price and stock level from the Catalog. Rows whose figures
 * did not change keep their widgets, and only changed or new ones are rebuilt. Every setter, the
 * language change, a palette change and crossing the compact height end in `refresh()`. The
 * panel's keys and menus only emit signals, and the cart is read here, never changed.
 */
#include "ui/checkout/cart_panel.h"

#include "core/bidi_text.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/money_limit.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "services/catalog/catalog.h"
#include "services/checkout/cart_state.h"
#include "services/checkout/checkout.h"
#include "services/settings/app_settings.h"
#include "ui/checkout/discard_later.h"
#include "ui/retranslate.h"
#include "ui/widgets/tr_label.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace ui {

using i18n::trf;

namespace {

// A cart line's row: a right-click anywhere on it takes the line out.
class LineRow final : public QFrame {
  public:
    // The callback may be empty; the release handler then ignores the click.
    LineRow(std::function<void()> onRightClick, QWidget* parent)
        : QFrame(parent), _onRightClick(std::move(onRightClick)) {}

  protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Acts on release of the right button only; left clicks fall through to the row's own keys
        // and labels.
        if (e->button() == Qt::RightButton && _onRightClick) _onRightClick();
    }

  private:
    std::function<void()> _onRightClick;
};

// A panel shorter than this is compact: under the shell's header and function keys, a 1280 x 720
// or 1366 x 768 screen would otherwise show two or three lines of the cart.
constexpr int kCompactBelow = 720;

// The rows' one sheet. Compact, the price under a line's name is as tall as its text rather
// than a whole key: the row is then as tall as its amount keys.
QString linesSheet(bool compact) {
    // Compact, one more `linePrice` rule is appended after the base ones, so it overrides the
    // minimum height for that selector.
    return themed(
        QStringLiteral(
            "QFrame#cartLine { border: none; border-bottom: 1px solid {line}; }"
            "QLabel#lineName, QLabel#lineNet { font-weight: 700; }"
            "QPushButton#linePrice { color: {muted}; border: none; padding: 0; text-align: left; }"
            "QPushButton#linePrice[changed=\"true\"] { color: {warning}; }"
            "QPushButton#lineMinus, QPushButton#linePlus { min-width: 28px; max-width: 28px; padding: 0; }"
            "QPushButton#lineQty { min-width: 40px; padding: 0 4px; }"
            "QPushButton#lineMenu { min-width: 22px; max-width: 22px; padding: 0; }") +
        (compact ? QStringLiteral("QPushButton#linePrice { min-height: 0; }") : QString()));
}

// Weighted lines show the quantity with a kilogram unit; counted lines show only the number.
QString qtyLabel(const services::CartLine& l) {
    return l.product.weighted ? trf(QStringLiteral("{0} كجم"), {core::fmtQty(l.qty, true)})
                              : core::fmtQty(l.qty);
}

}  // namespace

// The entry widget is taken into this panel's layout at the top. `canQuickEdit` is asked each time
// a row is built, not once here.
CartPanel::CartPanel(services::Checkout& checkout, const services::Catalog& catalog,
                     const services::AppSettings& settings, QWidget* entry, std::function<bool()> canQuickEdit,
                     QWidget* parent)
    : QWidget(parent),
      _checkout(checkout),
      _catalog(catalog),
      _settings(settings),
      _canQuickEdit(std::move(canQuickEdit)) {
    setObjectName(QStringLiteral("cartPanel"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(12, 12, 12, 12);
    col->setSpacing(8);
    col->addWidget(entry);

    auto* buttons = new QHBoxLayout();
    _customerButton = new QPushButton(this);
    _customerButton->setObjectName(QStringLiteral("customerButton"));
    _customerButton->setAutoDefault(false);
    // No focus for the side keys: clicking them leaves the keyboard focus where it was, and
    // `setAutoDefault(false)` keeps Enter from pressing them.
    _customerButton->setFocusPolicy(Qt::NoFocus);
    connect(_customerButton, &QPushButton::clicked, this, &CartPanel::pickCustomerPressed);
    _heldButton = new QPushButton(this);
    _heldButton->setObjectName(QStringLiteral("heldButton"));
    trToolTip(_heldButton, QStringLiteral("الفواتير المعلّقة"));
    _heldButton->setAutoDefault(false);
    _heldButton->setFocusPolicy(Qt::NoFocus);
    connect(_heldButton, &QPushButton::clicked, this, &CartPanel::heldPressed);
    _catalogButton = new QPushButton(style()->standardIcon(QStyle::SP_FileDialogListView), QString(), this);
    _catalogButton->setObjectName(QStringLiteral("catalogButton"));
    trToolTip(_catalogButton, QStringLiteral("الأصناف"));
    _catalogButton->setAutoDefault(false);
    _catalogButton->setFocusPolicy(Qt::NoFocus);
    // Hidden until `setNarrow(true)`.
    _catalogButton->hide();
    connect(_catalogButton, &QPushButton::clicked, this, &CartPanel::catalogPressed);
    buttons->addWidget(_customerButton, 1);
    buttons->addWidget(_heldButton);
    buttons->addWidget(_catalogButton);
    col->addLayout(buttons);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    col->addWidget(line);
    _linesScroll = new QScrollArea(this);
    _linesScroll->setObjectName(QStringLiteral("cartLines"));
    _linesScroll->setFrameShape(QFrame::NoFrame);
    // Resizable, so the list takes the viewport's width; with no horizontal bar, long names wrap
    // instead of scrolling sideways.
    _linesScroll->setWidgetResizable(true);
    _linesScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(_linesScroll, 1);
    auto* list = new QWidget(_linesScroll);
    list->setObjectName(QStringLiteral("cartLineList"));
    // One sheet for every row: a sheet set on each row's widgets costs a style pass per widget.
    list->setStyleSheet(linesSheet(_compact));
    _linesLayout = new QVBoxLayout(list);
    _linesLayout->setContentsMargins(0, 0, 0, 0);
    _linesLayout->setSpacing(0);
    _cartEmpty =
        new EmptyState(QStringLiteral("الفاتورة فاضية — امسح باركود أو اختار صنف"), QIcon(), list);
    _cartEmpty->setObjectName(QStringLiteral("cartEmpty"));
    _linesScroll->setWidget(list);
    // A new row lengthens the list only once it is laid out: the line is brought into view then.
    connect(_linesScroll->verticalScrollBar(), &QScrollBar::rangeChanged, this, &CartPanel::showLastTouched);
    _totalsHost = new QVBoxLayout();
    col->addLayout(_totalsHost);
    // Every row and the totals are built again in the new language.
    onLanguageChange(this, [this] {
        // An empty signature never matches a computed one, which always contains the separators,
        // so every row is rebuilt with the new language's texts.
        for (ShownRow& row : _rows) row.sig.clear();
        refresh();
    });
}

// Only the pay key's enabled state depends on this, but the whole panel is redrawn.
void CartPanel::setPaying(bool paying) {
    _paying = paying;
    refresh();
}

// The last sale's number, total and reprint key come from this copy; `std::nullopt` removes that
// line.
void CartPanel::setLastSale(const std::optional<data::Sale>& sale) {
    _lastSale = sale;
    refresh();
}

void CartPanel::setNarrow(bool narrow) {
    // Only toggles the key; nothing is redrawn.
    _catalogButton->setVisible(narrow);
}

void CartPanel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Another palette: the totals, drawn in the palette's colour, are drawn again.
    if (event->type() == QEvent::PaletteChange && _totalsHost) refresh();
}

void CartPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // For example, a height of 700 is compact and 720 is not.
    const bool compact = height() < kCompactBelow;
    // Ordinary resizes that stay on one side of the threshold rebuild nothing.
    if (compact == _compact) return;
    _compact = compact;
    // Rows keep their widgets (their signatures are unchanged) and are restyled by the new sheet;
    // `refresh()` rebuilds the totals box in the other arrangement.
    _linesScroll->widget()->setStyleSheet(linesSheet(compact));
    refresh();  // the totals in the other arrangement
}

void CartPanel::refresh() {
    const services::CartState& cart = _checkout.cart();
    const services::CartTotals totals = _checkout.totals();

    // A customer with an empty id counts as none and shows the placeholder.
    _customerButton->setText(cart.customer() && !cart.customer()->id.isEmpty()
                                 ? cart.customer()->name
                                 : i18n::tr(QStringLiteral("العميل (اختياري)")));
    const qsizetype held = _checkout.held().size();
    _heldButton->setIcon(style()->standardIcon(QStyle::SP_MediaPause));
    // The count is shown only when something is held.
    _heldButton->setText(held > 0 ? QString::number(held) : QString());

    QWidget* touched = nullptr;
    while (QLayoutItem* item = _linesLayout->takeAt(0)) delete item;
    QHash<QString, ShownRow> next;
    _cartEmpty->setVisible(cart.lines().isEmpty());
    for (qsizetype i = 0; i < cart.lines().size(); ++i) {
        const services::CartLine& line = cart.lines()[i];
        // Totals lines are matched to cart lines by index; a cart line with no counterpart gets no
        // calculated figures and falls back to its gross.
        const data::SaleLine* calc = i < totals.lines.size() ? &totals.lines[i] : nullptr;
        const data::Product* now = _catalog.products().find(line.product.id);
        // The signature holds every value the row shows, including the catalog's current price and
        // stock level. A change to any of them, for example a new stock level after another sale,
        // makes the row be rebuilt.
        const QString sig = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                .arg(line.product.name)
                                .arg(line.qty)
                                .arg(line.unitPrice)
                                .arg(calc ? calc->discount : -1)
                                .arg(calc ? calc->promoName : QString())
                                .arg(calc ? calc->net : -1)
                                .arg(now ? now->price : line.product.price)
                                .arg(_catalog.levelOf(line.product.id))
                                .arg(line.product.weighted);
        const auto old = _rows.constFind(line.uid);
        // A row is reused only when the same uid was shown with the same signature.
        QWidget* row = old != _rows.cend() && old->sig == sig ? old->widget.data() : nullptr;
        if (!row) {
            row = lineRow(line, calc);
            // After the loop this is the last rebuilt row in cart order, the one scrolled into
            // view.
            touched = row;  // added, or changed (a new row for its new figures)
        }
        next.insert(line.uid, ShownRow{sig, row});
        _linesLayout->addWidget(row);
        row->show();
    }
    // While the cart is empty, the empty state gets the stretch and fills the list; otherwise it
    // is hidden with no stretch.
    _linesLayout->addWidget(_cartEmpty, cart.lines().isEmpty() ? 1 : 0);
    _linesLayout->addStretch();
    for (auto it = _rows.cbegin(); it != _rows.cend(); ++it) {
        const auto kept = next.constFind(it.key());
        // Old widgets whose uid is gone, or that were replaced by a rebuilt row, are handed to
        // `discardLater`; reused ones stay.
        if (kept == next.cend() || kept->widget != it->widget) discardLater(it->widget);
    }
    _rows = next;
    if (touched) {
        _lastTouched = touched;
        // A changed row of the same height moves no range: shown once laid out.
        QTimer::singleShot(0, this, &CartPanel::showLastTouched);
    }

    // The totals box is always rebuilt; the old box's widget is handed to `discardLater`.
    while (QLayoutItem* item = _totalsHost->takeAt(0)) {
        discardLater(item->widget());
        delete item;
    }
    _totalsHost->addWidget(totalsBox(totals));
}

void CartPanel::showLastTouched() {
    // Does nothing when no row was touched or that row is not visible; zero margins scroll only as
    // far as needed.
    if (_lastTouched && _lastTouched->isVisible()) _linesScroll->ensureWidgetVisible(_lastTouched, 0, 0);
}

QWidget* CartPanel::lineRow(const services::CartLine& line, const data::SaleLine* calc) {
    const QString uid = line.uid;
    // Created without a parent; adding it to the lines layout gives it one. The uid is captured by
    // value, so the callbacks do not depend on the cart line outliving the row.
    auto* row = new LineRow([this, uid] { emit removeLinePressed(uid); }, nullptr);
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
    const data::Product* now = _catalog.products().find(line.product.id);
    // A product no longer in the catalog compares against the price stored on the line.
    const qint64 catalogPrice = now ? now->price : line.product.price;
    auto* price =
        new QPushButton(core::fmtMoney(line.unitPrice) +
                            (line.product.weighted ? i18n::tr(QStringLiteral(" / كجم")) : QString()),
                        row);
    price->setObjectName(QStringLiteral("linePrice"));
    price->setFlat(true);
    price->setFocusPolicy(Qt::NoFocus);
    price->setCursor(Qt::PointingHandCursor);
    // The `changed` property drives the warning colour in the lines sheet. For example, a unit
    // price of 1500 against a catalog price of 1250 shows in warning colour.
    price->setProperty("changed", line.unitPrice != catalogPrice);
    connect(price, &QPushButton::clicked, this, [this, uid] { emit pricePressed(uid); });
    sub->addWidget(price);
    // A discount pill is shown only for a positive discount; the promotion's name follows the
    // amount when there is one.
    if (calc && calc->discount > 0) {
        QString text = QStringLiteral("-") + core::fmtMoney(calc->discount);
        if (!calc->promoName.isEmpty()) text += u' ' + calc->promoName;
        // A long promotion's name gives way to the price and the stock: cut with "…".
        auto* p = narrowingPill(text, colors::kGreen, row);
        p->setObjectName(QStringLiteral("lineDiscount"));
        sub->addWidget(p);
    }
    const qint64 level = _catalog.levelOf(line.product.id);
    // Shown only when stock falls short of the line. For example, with a level of 2000 and a
    // quantity of 3000, 2000 − 3000 is below zero, so the pill appears.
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
    // Weighted lines get one key for the weight instead of minus, quantity and plus keys.
    if (line.product.weighted) {
        auto* w = new QPushButton(qtyLabel(line), row);
        w->setObjectName(QStringLiteral("lineQty"));
        w->setFocusPolicy(Qt::NoFocus);
        w->setFixedHeight(34);
        connect(w, &QPushButton::clicked, this, [this, uid] { emit weightPressed(uid); });
        qtyBox->addWidget(w);
    } else {
        auto* minus = new QPushButton(QStringLiteral("−"), row);
        minus->setObjectName(QStringLiteral("lineMinus"));
        auto* q = new QPushButton(qtyLabel(line), row);
        q->setObjectName(QStringLiteral("lineQty"));
        auto* plus = new QPushButton(QStringLiteral("+"), row);
        plus->setObjectName(QStringLiteral("linePlus"));
        for (QPushButton* b : {minus, q, plus}) {
            b->setFocusPolicy(Qt::NoFocus);
            b->setAutoDefault(false);
        }
        // Small fixed keys: the theme's button width would push the amount off the row.
        for (QPushButton* b : {minus, plus}) b->setFixedSize(36, 34);
        q->setFixedSize(52, 34);
        const qint64 qty = line.qty;
        // Quantities step by 1000 per press, and the new quantity is emitted without clamping.
        // From 1000, minus emits 0, and the receiver decides what that means.
        connect(minus, &QPushButton::clicked, this, [this, uid, qty] { emit qtyStepped(uid, qty - 1000); });
        connect(plus, &QPushButton::clicked, this, [this, uid, qty] { emit qtyStepped(uid, qty + 1000); });
        connect(q, &QPushButton::clicked, this, [this, uid] { emit qtyPressed(uid); });
        qtyBox->addWidget(minus);
        qtyBox->addWidget(q);
        qtyBox->addWidget(plus);
    }
    h->addLayout(qtyBox);

    // Without calculated figures, the amount shown is the gross of unit price times quantity.
    auto* net = new QLabel(core::fmtMoney(calc ? calc->net : core::lineGross(line.unitPrice, line.qty)), row);
    net->setObjectName(QStringLiteral("lineNet"));
    // Left-to-right, so the money text keeps its order inside a right-to-left layout.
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
                    [this, uid] { emit pricePressed(uid); });
    menu->addAction(i18n::tr(QStringLiteral("خصم على الصنف")), this, [this, uid] { emit lineDiscountPressed(uid); });
    // Decided when the row is built. The signature does not include it, so a reused row keeps its
    // menu until some figure changes or the language changes.
    if (_canQuickEdit && _canQuickEdit()) {
        const QString productId = line.product.id;
        menu->addAction(i18n::tr(QStringLiteral("تعديل الصنف نفسه (السعر الدائم)")), this,
                        [this, productId] { emit quickEditPressed(productId); });
    }
    // Same signal as the row's right-click.
    menu->addAction(i18n::tr(QStringLiteral("حذف الصنف (أو كليك يمين)")), this,
                    [this, uid] { emit removeLinePressed(uid); });
    more->setMenu(menu);
    h->addWidget(more);
    return row;
}

QWidget* CartPanel::totalsBox(const services::CartTotals& totals) {
    // Taken from the cart itself, not the totals. It enables the four keys below.
    const bool hasLines = !_checkout.cart().isEmpty();
    auto* box = new QFrame();
    box->setObjectName(QStringLiteral("totalsBox"));
    box->setProperty("card", true);
    auto* col = new QVBoxLayout(box);
    // Tighter vertical margins when compact.
    col->setContentsMargins(12, _compact ? 6 : 10, 12, _compact ? 6 : 10);
    col->setSpacing(4);
    if (_compact) {
        // Narrower side keys leave the pay key beside them room for its large text.
        box->setStyleSheet(QStringLiteral(
            "QPushButton#discountButton, QPushButton#holdButton, QPushButton#clearButton"
            " { min-width: 0; padding: 0 8px; }"
            "QPushButton#reprintButton { min-height: 0; padding: 2px 10px; }"));
    }

    QList<QWidget*> figures;
    // The subtotal and discount rows appear together, only when there is a discount.
    if (totals.discount > 0) {
        figures.append(new KV(i18n::tr(QStringLiteral("الإجمالي")), core::fmtMoney(totals.subtotal)));
        auto* d = new KV(i18n::tr(QStringLiteral("الخصم")), QStringLiteral("-") + core::fmtMoney(totals.discount),
                         false, colors::kGreen);
        d->setObjectName(QStringLiteral("discountRow"));
        figures.append(d);
    }
    // The tax label depends on whether prices include tax; the row is shown only for positive tax.
    if (totals.tax > 0)
        figures.append(new KV(_settings.pricesIncludeTax() ? i18n::tr(QStringLiteral("منها ضريبة"))
                                                           : i18n::tr(QStringLiteral("الضريبة")),
                              core::fmtMoney(totals.tax)));
    if (totals.rounding != 0)
        figures.append(new KV(i18n::tr(QStringLiteral("التقريب")), core::fmtMoney(totals.rounding, true)));
    if (_compact) {
        if (!figures.isEmpty()) {
            auto* grid = new QGridLayout();
            col->addLayout(grid);
            grid->setHorizontalSpacing(24);
            grid->setVerticalSpacing(0);
            // Two columns, filled row by row. For example, three figures land at (0,0), (0,1) and
            // (1,0).
            for (int i = 0; i < figures.size(); ++i) grid->addWidget(figures[i], i / 2, i % 2);
        }
    } else {
        for (QWidget* figure : figures) col->addWidget(figure);
    }

    // In this case the items count and total are replaced by the message, and the pay key below
    // stays disabled.
    if (totals.aboveMoneyLimit) {
        // No figure of this cart was worked out: it is said instead, and it cannot be paid.
        auto* above = new QLabel(core::aboveMoneyLimit(), box);
        above->setObjectName(QStringLiteral("cartAboveLimit"));
        above->setWordWrap(true);
        above->setStyleSheet(themed(QStringLiteral("font-weight: 800; color: {danger};")));
        col->addWidget(above);
    } else {
        auto* main = new QHBoxLayout();
        auto* items = new QLabel(trf(QStringLiteral("{0} قطعة"), {totals.items}), box);
        items->setObjectName(QStringLiteral("itemsCount"));
        items->setStyleSheet(themed(QStringLiteral("color: {muted};")));
        main->addWidget(items);
        main->addStretch();
        main->addWidget(new QLabel(i18n::tr(QStringLiteral("الصافي")), box));
        auto* total = new QLabel(core::fmtMoney(totals.total), box);
        total->setObjectName(QStringLiteral("cartTotal"));
        total->setLayoutDirection(Qt::LeftToRight);
        // The total in the palette's own colour, so it follows the shop's chosen palette.
        total->setStyleSheet(
            themed(QStringLiteral("font: 900 26pt '%1'; color: {primary};").arg(kFontFamily)));
        main->addWidget(total);
        col->addLayout(main);
    }

    auto* actions = new QHBoxLayout();
    // Each action key is enabled only while the cart has lines, and connects straight to the given
    // signal.
    auto addAction = [&](const QString& text, const QString& name, const QString& kind, void (CartPanel::*pressed)()) {
        auto* b = new QPushButton(i18n::tr(text), box);
        b->setObjectName(name);
        b->setEnabled(hasLines);
        b->setAutoDefault(false);
        b->setFocusPolicy(Qt::NoFocus);
        setButtonKind(b, kind);
        connect(b, &QPushButton::clicked, this, pressed);
        actions->addWidget(b, 1);
    };
    addAction(QStringLiteral("خصم"), QStringLiteral("discountButton"), QStringLiteral("outlined"),
              &CartPanel::invoiceDiscountPressed);
    addAction(QStringLiteral("تعليق"), QStringLiteral("holdButton"), QStringLiteral("outlined"),
              &CartPanel::holdPressed);
    addAction(QStringLiteral("مسح"), QStringLiteral("clearButton"), QStringLiteral("danger"),
              &CartPanel::clearPressed);
    col->addLayout(actions);

    auto* pay = new QPushButton(i18n::tr(QStringLiteral("دفع  (F12)")), box);
    pay->setObjectName(QStringLiteral("payButton"));
    pay->setMinimumHeight(56);
    // Pay needs lines, no payment under way, and a cart within the money limit.
    pay->setEnabled(hasLines && !_paying && !totals.aboveMoneyLimit);
    pay->setAutoDefault(false);
    pay->setFocusPolicy(Qt::NoFocus);
    pay->setStyleSheet(QStringLiteral("font: 800 18pt '%1';").arg(kFontFamily));
    setButtonKind(pay, QStringLiteral("filled"));
    connect(pay, &QPushButton::clicked, this, &CartPanel::payPressed);
    // Compact, the pay key ends the row of the other keys, twice their width.
    if (_compact)
        actions->addWidget(pay, 2);
    else
        col->addWidget(pay);

    if (_lastSale) {
        auto* last = new QHBoxLayout();
        auto* text = new QLabel(
            trf(QStringLiteral("آخر فاتورة {0} · {1}"),
                {core::isolated(_lastSale->no), core::isolated(core::fmtMoney(_lastSale->total))}),
            box);
        text->setObjectName(QStringLiteral("lastInvoice"));
        text->setStyleSheet(themed(QStringLiteral("color: {muted};")));
        auto* reprint = new QPushButton(i18n::tr(QStringLiteral("طباعة")), box);
        reprint->setObjectName(QStringLiteral("reprintButton"));
        reprint->setAutoDefault(false);
        reprint->setFocusPolicy(Qt::NoFocus);
        setButtonKind(reprint, QStringLiteral("text"));
        // `_lastSale` is read at click time, so the emitted sale is whatever is stored then.
        connect(reprint, &QPushButton::clicked, this, [this] {
            if (_lastSale) emit reprintPressed(*_lastSale);
        });
        last->addWidget(text, 1);
        last->addWidget(reprint);
        col->addLayout(last);
    }
    return box;
}

}  // namespace ui
