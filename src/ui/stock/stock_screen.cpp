/*
 * Runs the stock page: three figure tiles over a tab widget whose four holder pages get their
 * lists only when first built. Each list is a CardList over a CardRows model, and a paint method
 * draws each card from that model's row. A catalogue change pokes the StalePage, whose callback
 * runs refresh for the figures, balances and shortages. The expiry batches and stock moves are
 * read from the posting engine each time their tab becomes current or the page is shown again. A
 * failed read is logged and leaves the rows that were already there.
 */
#include "ui/stock/stock_screen.h"

#include "core/bidi_text.h"
#include "core/constants.h"
#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "core/quantity.h"
#include "core/rounding.h"
#include "platform/clock.h"
#include "services/catalog/catalog.h"
#include "services/history/stock_moves.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/settings/app_settings.h"
#include "ui/scanner/code_field.h"
#include "ui/guarded.h"
#include "ui/login/session.h"
#include "ui/products/product_icons.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/stock/adjust_dialog.h"
#include "ui/stock/card_columns.h"
#include "ui/stock/stock_icons.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ui {
namespace {

using i18n::trf;

// Milliseconds in a day. Used for whole days to expiry and for the 30-day window of moves.
constexpr qint64 kStockDayMs = 86'400'000;
// The most products the balances search returns for one query.
constexpr int kBalancesLimit = 600;
constexpr int kMovesLimit = int(services::kKeptMoves);  // as many as each month keeps beside its ledger

// A value at cost, or the words that say a stored level or cost put it out of range.
QString valueText(const std::optional<qint64>& value) {
    // An empty optional stands for a value that could not be worked out, shown as words instead of
    // a sum.
    return value ? core::fmtMoney(*value) : i18n::tr(QStringLiteral("خارج المسموح"));
}

}  // namespace

// Example of the day count: an expiry 2.5 days ahead gives days = 2, the dual form; an expiry one
// hour ago gives -3,600,000 / 86,400,000 = 0. The batch only counts as expired once a whole day
// has passed.
ExpiryPill expiryPill(qint64 exp, qint64 now) {
    // Whole days, truncated toward zero: a batch that expired hours ago still has 0 days.
    const qint64 days = (exp - now) / kStockDayMs;
    const QString date = core::fmtDate(core::localDateTime(exp));
    if (days < 0) return {trf(QStringLiteral("منتهي {0}"), {date}), true};
    // Arabic counts two days in the dual and three to ten in the plural.
    if (days == 2) return {trf(QStringLiteral("{0} (يومين)"), {date}), false};
    if (days >= 3 && days <= 10) return {trf(QStringLiteral("{0} ({1} أيام)"), {date, days}), false};
    // Covers 0 days, 1 day and more than 10 days with the same singular form.
    return {trf(QStringLiteral("{0} ({1} يوم)"), {date, days}), false};
}

QColor shortageColor(qint64 level) {
    // A level of exactly 0 is red, the same as a negative one.
    return level > 0 ? kWarnAmber : colors::kRed;
}

QString stockMoveLine(const data::StockMove& move) {
    return core::isolatedLine({moveTypeLabel(move.type), move.ref, core::adjustReasonName(move.reason),
                               core::fmtDateTimeMs(move.ts)});
}

QString moveTypeLabel(const QString& type) {
    if (type == u"sale") return i18n::tr(QStringLiteral("بيع"));
    if (type == u"return") return i18n::tr(QStringLiteral("مرتجع"));
    if (type == u"purchase") return i18n::tr(QStringLiteral("شراء"));
    if (type == u"adjust") return i18n::tr(QStringLiteral("تسوية"));
    if (type == u"void") return i18n::tr(QStringLiteral("إلغاء فاتورة"));
    // An unknown type is shown as its raw key, untranslated.
    return type;
}

StockScreen::StockScreen(ShopContext& shop, QWidget* parent) : QWidget(parent), _shop(shop) {
    setObjectName(QStringLiteral("stockScreen"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 0);
    column->setSpacing(10);
    auto* figures = new QHBoxLayout();
    figures->setSpacing(10);
    // The tiles start without a value; refreshFigures writes their numbers.
    _value = new KpiTile(QStringLiteral("قيمة المخزون بالتكلفة"), {}, warehouseIcon(kFigureTeal, 24), kFigureTeal);
    _low = new KpiTile(QStringLiteral("أصناف تحت حد الطلب"), {}, warningIcon(kWarnAmber, 24), kWarnAmber);
    _zero = new KpiTile(QStringLiteral("أصناف رصيدها صفر أو أقل"), {}, emptyCartIcon(colors::kRed, 24),
                        colors::kRed);
    // Equal stretch, so the three tiles share the row's width evenly.
    for (KpiTile* tile : {_value, _low, _zero}) figures->addWidget(tile, 1);
    column->addLayout(figures);

    _tabs = new QTabWidget(this);
    _tabs->setObjectName(QStringLiteral("stockTabs"));
    _tabs->setDocumentMode(true);
    // Titles in Tab enum order (Balances, Shortages, Expiring, Moves). build and the
    // currentChanged handler use the tab index as a Tab.
    static const char16_t* const kTitles[] = {u"الأرصدة", u"النواقص", u"قرب الانتهاء", u"حركات المخزون"};
    for (const char16_t* title : kTitles) {
        auto* holder = new QWidget(_tabs);
        auto* v = new QVBoxLayout(holder);
        v->setContentsMargins(0, 10, 0, 0);
        _tabs->addTab(holder, i18n::tr(QString::fromUtf16(title)));
    }
    column->addWidget(_tabs, 1);

    // Each model is given the id that identifies its row: the product id for balances and
    // shortages, the batch id, and the move id.
    _balanceRows = new CardRows<StockRow>([](const StockRow& r) { return r.product.id; }, this);
    _shortageRows = new CardRows<StockRow>([](const StockRow& r) { return r.product.id; }, this);
    _batchRows = new CardRows<services::ExpiryBatch>([](const services::ExpiryBatch& b) { return b.id; }, this);
    _moveRows = new CardRows<data::StockMove>([](const data::StockMove& m) { return m.id; }, this);

    // build does nothing for a tab that is already built, so this only makes a tab's list the
    // first time it is chosen.
    connect(_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        build(tab);
        // The batches and moves are read each time their tab is shown.
        if (tab == Expiring) loadExpiring();
        if (tab == Moves) loadMoves();
    });
    onLanguageChange(this, [this] {
        // Must stay in the same order as kTitles above, since tab i is renamed by position.
        static const char16_t* const titles[] = {u"الأرصدة", u"النواقص", u"قرب الانتهاء", u"حركات المخزون"};
        for (int i = 0; i < 4; ++i) _tabs->setTabText(i, i18n::tr(QString::fromUtf16(titles[i])));
    });
    // The stale page's callback is refresh, so catalogue changes update the figures, balances and
    // shortages and nothing else.
    _stale = new StalePage(this, [this] { refresh(); });
    // Without a catalogue there is no connection, and every refresh method returns at once.
    if (_shop.catalog) connect(_shop.catalog, &services::Catalog::changed, _stale, &StalePage::poke);
    // Balances is built before refresh so refreshBalances finds its list. Shortages stays empty
    // until its tab is built, because refreshShortages returns early until then.
    build(Balances);
    refresh();
}

StockScreen::~StockScreen() = default;

const QList<StockRow>& StockScreen::balances() const {
    return _balanceRows->rows();
}
const QList<StockRow>& StockScreen::shortages() const {
    return _shortageRows->rows();
}
const QList<services::ExpiryBatch>& StockScreen::batches() const {
    return _batchRows->rows();
}
const QList<data::StockMove>& StockScreen::moves() const {
    return _moveRows->rows();
}

QString StockScreen::figure(int i) const {
    const KpiTile* tiles[] = {_value, _low, _zero};
    // The index is clamped to 0..2, so figure(5) reads the zero-level tile.
    return tiles[qBound(0, i, 2)]->valueLabel()->text();
}

bool StockScreen::built(Tab tab) const {
    return _lists[tab] != nullptr;
}

CardList* StockScreen::list(Tab tab) const {
    return _lists[tab];
}

// Only the two tabs that are read on display load again here. The others rely on the stale page.
void StockScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Coming back to the page is showing its tab again.
    if (_tabs->currentIndex() == Expiring) loadExpiring();
    if (_tabs->currentIndex() == Moves) loadMoves();
}

void StockScreen::build(int tab) {
    // The early return lets loadExpiring, loadMoves and the tab signal all call build without
    // making a list twice.
    if (tab < 0 || tab > 3 || _lists[tab]) return;
    QWidget* holder = _tabs->widget(tab);
    // The constructor gave each holder a QVBoxLayout, which makes this cast hold.
    auto* v = static_cast<QVBoxLayout*>(holder->layout());
    switch (tab) {
        case Balances: {
            _search = new QLineEdit(holder);
            _search->setObjectName(QStringLiteral("stockSearch"));
            takesCodes(_search);
            _search->setClearButtonEnabled(true);
            _search->addAction(searchIcon(colors::kGrey, 18), QLineEdit::LeadingPosition);
            onLanguageChange(_search, [this] { _search->setPlaceholderText(i18n::tr(QStringLiteral("ابحث عن صنف"))); });
            // Every edit of the search text runs the catalogue search again.
            connect(_search, &QLineEdit::textChanged, this, [this] { refreshBalances(); });
            v->addWidget(_search);
            _lists[tab] = new CardList(_balanceRows, [this](const CardPaint& c) { paintBalance(c); }, 52, holder);
            _lists[tab]->setEmptyState(new EmptyState(QStringLiteral("مفيش أصناف"), inboxIcon(colors::kGrey, 56)));
            // The tapped row index picks the product whose count dialog opens.
            connect(_lists[tab], &CardList::tapped, this,
                    [this](int row) { count(_balanceRows->at(row).product); });
            v->addWidget(_lists[tab], 1);
            // Fills the list as soon as it exists; after that, search edits and refresh keep it
            // current.
            refreshBalances();
            break;
        }
        case Shortages:
            _lists[tab] = new CardList(_shortageRows, [this](const CardPaint& c) { paintShortage(c); }, 52, holder);
            _lists[tab]->setEmptyState(
                new EmptyState(QStringLiteral("مفيش نواقص"), checkIcon(colors::kGreen, 56)));
            v->addWidget(_lists[tab], 1);
            // Fills the shortages now, since earlier refreshes skipped this tab until its list
            // existed.
            refreshShortages();
            break;
        case Expiring: {
            // Page 0 of the stack is the list and page 1 is the switched-off message. loadExpiring
            // picks between them from the settings.
            _expiringStack = new QStackedWidget(holder);
            _lists[tab] = new CardList(_batchRows, [this](const CardPaint& c) { paintBatch(c); }, 52, _expiringStack);
            _expiringStack->addWidget(_lists[tab]);
            auto* off = new EmptyState(
                QStringLiteral("نظام تاريخ الصلاحية مقفول — شغّله من الإعدادات ← الحساب والخصم"),
                calendarIcon(colors::kGrey, 56, true), _expiringStack);
            off->setObjectName(QStringLiteral("expiryOff"));
            _expiringStack->addWidget(off);
            v->addWidget(_expiringStack, 1);
            // The expiring and moves cases build empty lists; loadExpiring and loadMoves read
            // their rows.
            break;
        }
        case Moves:
            _lists[tab] = new CardList(_moveRows, [this](const CardPaint& c) { paintMove(c); }, 56, holder);
            _lists[tab]->setEmptyState(
                new EmptyState(QStringLiteral("مفيش حركات في آخر 30 يوم"), inboxIcon(colors::kGrey, 56)));
            v->addWidget(_lists[tab], 1);
            break;
    }
}

void StockScreen::refresh() {
    refreshFigures();
    refreshBalances();
    refreshShortages();
}

void StockScreen::refreshFigures() {
    if (!_shop.catalog) return;
    const services::Catalog& c = *_shop.catalog;
    qint64 zeroOrLess = 0;
    for (const auto& slot : c.products())
        if (slot.value.active && c.levelOf(slot.key) <= 0) ++zeroOrLess;
    _value->valueLabel()->setText(valueText(c.stockValueAtCost()));
    _low->valueLabel()->setText(QString::number(c.lowStock().size()));
    _zero->valueLabel()->setText(QString::number(zeroOrLess));
}

void StockScreen::refreshBalances() {
    if (!_shop.catalog || !_lists[Balances]) return;
    QList<StockRow> rows;
    // Each row keeps the level as read now. A card shows that level until the next refresh.
    const QList<data::Product> found = _shop.catalog->search(_search->text(), {}, kBalancesLimit);
    rows.reserve(found.size());
    for (const data::Product& p : found) rows.append({p, _shop.catalog->levelOf(p.id)});
    _balanceRows->setRows(std::move(rows));
}

void StockScreen::refreshShortages() {
    if (!_shop.catalog || !_lists[Shortages]) return;
    QList<StockRow> rows;
    // Unlike the balances, the shortages list has no row limit.
    for (const data::Product& p : _shop.catalog->lowStock()) rows.append({p, _shop.catalog->levelOf(p.id)});
    _shortageRows->setRows(std::move(rows));
}

void StockScreen::loadExpiring() {
    build(Expiring);
    const bool on = _shop.settings.expiryEnabled();
    // The chosen page follows the setting on every load, so turning the system on or off takes
    // effect when the tab is shown again.
    _expiringStack->setCurrentIndex(on ? 0 : 1);
    const qint64 days = _shop.settings.expiryWarnDays();
    // The empty message names the current number of warning days, so it is set again on each load.
    _lists[Expiring]->setEmptyState(new EmptyState(trf(QStringLiteral("مفيش دفعات بتنتهي خلال {0} يوم"), {days}),
                                                   calendarIcon(colors::kGrey, 56, false)));
    // Read whether or not the expiry system is on: the list is ready the moment it is turned on.
    _loadedAt = platform::Clock::instance().nowMs();
    try {
        // On an exception the previous batch rows stay in place.
        _batchRows->setRows(services::expiryBatches(_shop.engine, days));
    } catch (const std::exception& e) {
        qWarning().noquote() << "stock: cannot read the expiry batches -" << e.what();
    }
}

void StockScreen::loadMoves() {
    build(Moves);
    const qint64 now = platform::Clock::instance().nowMs();
    try {
        // The window runs from 30 days back to 1000 ms past now, so a move stamped up to a second
        // after the clock read still falls inside.
        _moveRows->setRows(services::stockMovesBetween(_shop.engine, now - 30 * kStockDayMs, now + 1000, kMovesLimit));
    } catch (const std::exception& e) {
        qWarning().noquote() << "stock: cannot read the stock moves -" << e.what();
    }
}

void StockScreen::count(const data::Product& product) {
    runGuarded(adjustDialog(this, _shop, product));
}

void StockScreen::paintBalance(const CardPaint& c) const {
    const StockRow& r = _balanceRows->at(c.row);
    const bool rtl = c.rightToLeft;
    // Fonts, rights and texts shared by every row are made once per paint of the list, not per row.
    if (c.row != _paintCache.row + 1 || c.font != _paintCache.base) {
        _paintCache.base = c.font;
        _paintCache.name = cardpaint::font(c.font, 14.5, QFont::Bold);
        _paintCache.level = cardpaint::font(c.font, 14, QFont::ExtraBold);
        _paintCache.value = cardpaint::font(c.font, 13.5);
        _paintCache.action = cardpaint::font(c.font, 13.5, QFont::DemiBold);
        _paintCache.cost = _shop.session.can(services::perm::kViewCost);
        _paintCache.actionText = i18n::tr(QStringLiteral("تسوية / جرد"));
    }
    _paintCache.row = c.row;
    const bool cost = _paintCache.cost;
    // Parts: name 4, level 2, value 2 and action 2 make 10; without the cost right the value
    // column is dropped, leaving 8. With content width 800 and gap 10, a part is 81 px, so the
    // name takes 314 px and the level starts 324 px from the reading start.
    const int total = cost ? 10 : 8;
    const QColor ink = TovraTheme::current().text;
    cardpaint::text(c.painter, cardColumn(c.content, 0, 4, total, rtl), r.product.name, _paintCache.name, ink, rtl);
    const QString level = core::qtyWithUnit(r.level, r.product.weighted, r.product.unit);
    cardpaint::text(c.painter, cardColumn(c.content, 4, 2, total, rtl), level, _paintCache.level,
                    r.level <= 0 ? colors::kRed : ink, rtl);
    int next = 6;
    if (cost) {
        // Never negative: no sign to keep in place, so no isolation marks to look a font up for.
        const std::optional<qint64> value =
            r.level < 1 ? 0 : services::Catalog::valueAtCost(r.level, r.product.cost);
        cardpaint::text(c.painter, cardColumn(c.content, next, 2, total, rtl), valueText(value),
                        _paintCache.value, colors::kGrey, rtl);
        next += 2;
    }
    // The whole card opens the count; the button's words say so.
    cardpaint::text(c.painter, cardColumn(c.content, next, 2, total, rtl), _paintCache.actionText, _paintCache.action,
                    TovraTheme::current().colors.primary, rtl);
}

void StockScreen::paintShortage(const CardPaint& c) const {
    const StockRow& r = _shortageRows->at(c.row);
    const bool rtl = c.rightToLeft;
    const QColor ink = TovraTheme::current().text;
    const QFont bold = cardpaint::font(c.font, 14.5, QFont::Bold);
    // Name in parts 0–5 of 10; the balance pill and the limit share parts 6–9.
    const QRect rest = cardColumn(c.content, 6, 4, 10, rtl);
    cardpaint::text(c.painter, cardColumn(c.content, 0, 6, 10, rtl), r.product.name, bold, ink, rtl);
    const QRect p = cardpaint::pill(c.painter, rest,
                                    trf(QStringLiteral("الرصيد {0}"), {ltr(core::fmtQty(r.level, r.product.weighted))}),
                                    shortageColor(r.level), rtl, false);
    // The limit follows the pill, 8 px after it in reading order.
    const QRect limit = rtl ? QRect(rest.left(), rest.top(), p.left() - 8 - rest.left(), rest.height())
                            : QRect(p.right() + 9, rest.top(), rest.right() - p.right() - 8, rest.height());
    cardpaint::text(c.painter, limit, trf(QStringLiteral("الحد {0}"), {ltr(core::fmtQty(r.product.minStock))}),
                    cardpaint::font(c.font, 13), colors::kGrey, rtl);
}

void StockScreen::paintBatch(const CardPaint& c) const {
    const services::ExpiryBatch& b = _batchRows->at(c.row);
    const bool rtl = c.rightToLeft;
    // A batch whose product is no longer in the catalogue shows a dash and is formatted as not
    // weighed.
    const data::Product* product = _shop.catalog ? _shop.catalog->products().find(b.productId) : nullptr;
    const bool weighed = product && product->weighted;
    cardpaint::text(c.painter, cardColumn(c.content, 0, 5, 10, rtl), product ? product->name : QStringLiteral("—"),
                    cardpaint::font(c.font, 14.5, QFont::Bold), TovraTheme::current().text, rtl);
    cardpaint::text(c.painter, cardColumn(c.content, 5, 2, 10, rtl),
                    trf(QStringLiteral("كمية {0}"), {ltr(core::fmtQty(b.qty, weighed))}), cardpaint::font(c.font, 13.5),
                    colors::kGrey, rtl);
    // Days are counted from when the batches were read, not from the paint.
    const ExpiryPill pill = expiryPill(b.exp, _loadedAt);
    cardpaint::pill(c.painter, cardColumn(c.content, 7, 3, 10, rtl), pill.text, pill.expired ? colors::kRed : kWarnAmber,
                    rtl, false);
}

void StockScreen::paintMove(const CardPaint& c) const {
    const data::StockMove& m = _moveRows->at(c.row);
    const bool rtl = c.rightToLeft;
    const QString sub = stockMoveLine(m);
    const data::Product* product = _shop.catalog ? _shop.catalog->products().find(m.productId) : nullptr;
    const bool weighed = product && product->weighted;
    const QRect text = cardColumn(c.content, 0, 8, 10, rtl);
    const auto [top, bottom] = cardLines(text);
    cardpaint::text(c.painter, top, m.productName, cardpaint::font(c.font, 14, QFont::DemiBold),
                    TovraTheme::current().text, rtl);
    cardpaint::text(c.painter, bottom, sub, cardpaint::font(c.font, 12), colors::kGrey, rtl);
    QString qty = core::fmtQty(m.qty, weighed);
    // Only positive quantities get a '+'. Zero gets no sign and, like any quantity that is not
    // negative, is drawn green.
    if (m.qty > 0) qty.prepend(u'+');
    // The quantity takes the last 2 of 10 parts; the two text lines take parts 0–7.
    drawNumberAtEnd(c.painter, cardColumn(c.content, 8, 2, 10, rtl), qty, cardpaint::font(c.font, 14.5, QFont::ExtraBold),
                    m.qty < 0 ? colors::kRed : colors::kGreen, rtl);
}

}  // namespace ui
