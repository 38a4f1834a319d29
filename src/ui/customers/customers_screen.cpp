/*
 * The list page is the base of a PushedPages stack, so a customer's account can be pushed over it.
 * rebuild replaces the two figure tiles and then calls fill; fill asks the catalogue for the
 * search matches, drops non-debtors when asked, sorts by balance and hands the rows to a painted
 * CardList whose paintRow draws each card from its customer and live balance. Catalogue changes
 * reach rebuild through a StalePage; the search box and the debtors toggle call only fill.
 * openAccount closes the open account first, so this screen keeps one account page pushed at a
 * time.
 */
#include "ui/customers/customers_screen.h"

#include "core/i18n.h"
#include "core/money.h"
#include "services/catalog/catalog.h"
#include "ui/customers/customer_detail.h"
#include "ui/customers/customer_editor.h"
#include "ui/guarded.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/widgets/card_list.h"
#include "ui/widgets/pushed_pages.h"
#include "ui/widgets/tr_label.h"
#include "ui/widgets/views.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPainter>
#include <algorithm>

namespace ui {

using i18n::tr;

namespace {
const QColor kAvatarTeal{0x0F, 0x76, 0x6E};
}

// A positive balance is owed by the customer and shows red; a negative one is credit and shows its
// absolute value, e.g. -1500 formats 1500 in the info colour; zero shows as settled in green.
BalanceLook balanceLook(qint64 balance) {
    if (balance > 0) return {i18n::trf(QStringLiteral("عليه {0}"), {core::fmtMoney(balance)}), colors::kRed};
    if (balance < 0) return {i18n::trf(QStringLiteral("له {0}"), {core::fmtMoney(-balance)}), colors::kInfo};
    return {i18n::tr(QStringLiteral("مسدد")), colors::kGreen};
}

CustomersScreen::CustomersScreen(ShopContext& shop, ShiftState& shift, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift) {
    setObjectName(QStringLiteral("customersScreen"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _listPage = new QWidget;
    _pages = new PushedPages(_listPage, this);
    outer->addWidget(_pages);
    auto* v = new QVBoxLayout(_listPage);
    v->setContentsMargins(18, 14, 18, 0);
    v->setSpacing(12);

    auto* top = new QHBoxLayout();
    _search = new QLineEdit(_listPage);
    _search->setObjectName(QStringLiteral("customerSearch"));
    _search->setClearButtonEnabled(true);
    top->addWidget(_search, 1);
    _debtors = new QPushButton(_listPage);
    _debtors->setObjectName(QStringLiteral("debtorsOnly"));
    _debtors->setCheckable(true);
    _debtors->setStyleSheet(themed(QStringLiteral("QPushButton:checked { color: {onDark}; background: {primary}; "
                                                  "border-color: {primary}; }")));
    top->addWidget(_debtors);
    auto* add = new QPushButton(_listPage);
    add->setObjectName(QStringLiteral("newCustomer"));
    setButtonKind(add, QStringLiteral("filled"));
    top->addWidget(add);
    v->addLayout(top);
    _figures = new QVBoxLayout();
    v->addLayout(_figures);

    // Rows are keyed by customer id.
    _rows = new CardRows<data::Customer>([](const data::Customer& c) { return c.id; }, this);
    _list = new CardList(_rows, [this](const CardPaint& card) { paintRow(card); }, 66, _listPage);
    _list->setObjectName(QStringLiteral("customerList"));
    // The tapped index is read against the current rows, which are the filtered and sorted list,
    // so it opens the customer under the finger.
    connect(_list, &CardList::tapped, this, [this](int row) { openAccount(_rows->at(row).id); });
    v->addWidget(_list, 1);

    connect(_search, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(_debtors, &QPushButton::toggled, this, [this](bool on) { setDebtorsOnly(on); });
    connect(add, &QPushButton::clicked, this, [this] {
        // The catalogue's notification brings the new customer into the list.
        runGuarded(editCustomer(this, *_shop.catalog, std::nullopt));
    });
    _follower = new StalePage(this, [this] { rebuild(); });
    connect(_shop.catalog, &services::Catalog::changed, _follower, &StalePage::poke);
    // On a language change the texts are set again and refreshNow rebuilds at once, so the tiles
    // and the list's pills, whose words are translated when built or painted, follow the new
    // language.
    onLanguageChange(this, [this, add] {
        _search->setPlaceholderText(i18n::tr(QStringLiteral("ابحث بالاسم أو التليفون")));
        _debtors->setText(i18n::tr(QStringLiteral("المدينين فقط")));
        add->setText(QStringLiteral("+  ") + i18n::tr(QStringLiteral("عميل جديد")));
        _list->setEmptyState(new EmptyState(QStringLiteral("مفيش عملاء")));
        _follower->refreshNow();
    });
}

const QList<data::Customer>& CustomersScreen::shown() const {
    return _rows->rows();
}

// When called from code, setChecked fires toggled, which calls back here; by then the button
// matches, so the guard stops the loop. The toggle may run fill twice, with the same result.
void CustomersScreen::setDebtorsOnly(bool on) {
    _debtorsOnly = on;
    if (_debtors->isChecked() != on) _debtors->setChecked(on);
    fill();
}

void CustomersScreen::rebuild() {
    // Each taken item's nested layout and widget are deleted along with the item, so the previous
    // tile row goes before the new one is added and the tiles never pile up.
    while (QLayoutItem* item = _figures->takeAt(0)) {
        delete item->layout();
        delete item->widget();
        delete item;
    }
    const services::Catalog& catalog = *_shop.catalog;
    // The count takes only active customers from the whole catalogue, so it does not change with
    // the search box or the debtors toggle.
    qsizetype active = 0;
    for (const auto& slot : catalog.customers())
        if (slot.value.active) ++active;
    auto* row = new QWidget(_listPage);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* debts = new KpiTile(QStringLiteral("إجمالي مديونيات العملاء"), core::fmtMoney(catalog.totalReceivables()),
                              drawerIcon(colors::kRed, 24), colors::kRed, {}, row);
    debts->setObjectName(QStringLiteral("totalDebts"));
    setTone(debts->valueLabel(), QStringLiteral("error"));
    auto* count = new KpiTile(QStringLiteral("عدد العملاء"), QString::number(active),
                              salesIcon(kAvatarTeal, 24), kAvatarTeal, {}, row);
    count->setObjectName(QStringLiteral("customerCount"));
    h->addWidget(debts, 1);
    h->addWidget(count, 1);
    _figures->addWidget(row);
    fill();
}

// Matches are filtered, then sorted on live balances: with the toggle on, a balance of 0 or below
// (settled or in credit) is removed. stable_sort orders by balance, largest first, and keeps the
// search order among equal balances; balances 200, 0, 500 list as 500, 200, 0, or 500, 200 with
// debtors only.
void CustomersScreen::fill() {
    const services::Catalog& catalog = *_shop.catalog;
    QList<data::Customer> list = catalog.searchCustomers(_search->text());
    if (_debtorsOnly)
        list.removeIf([&](const data::Customer& c) { return catalog.balanceOf(c.id) <= 0; });
    std::stable_sort(list.begin(), list.end(), [&](const data::Customer& a, const data::Customer& b) {
        return catalog.balanceOf(a.id) > catalog.balanceOf(b.id);
    });
    _rows->setRows(std::move(list));
}

// Lays the card out from the reading side: the avatar at the start edge, the balance pill at the
// far edge, the optional limit before the pill, and the name over the phone in what is left. Each
// step narrows area on the side it used, leaving a 10 px gap.
void CustomersScreen::paintRow(const CardPaint& card) const {
    const data::Customer& c = _rows->at(card.row);
    const services::Catalog& catalog = *_shop.catalog;
    QPainter& p = card.painter;
    const bool rtl = card.rightToLeft;
    QRect area = card.content;
    const int d = 38;
    // A 38 px square centred vertically; in right-to-left its right edge equals area.right(),
    // hence the +1, as QRect's right() is left + width - 1.
    const QRect avatar(rtl ? area.right() - d + 1 : area.left(), area.top() + (area.height() - d) / 2, d, d);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(blendWhite(kAvatarTeal, 0.88));
    p.drawEllipse(avatar);
    p.setPen(kAvatarTeal);
    p.setFont(cardpaint::font(card.font, 16, QFont::ExtraBold));
    // The first character of the name, or "?" when the name is empty.
    p.drawText(avatar, Qt::AlignCenter, c.name.isEmpty() ? QStringLiteral("?") : c.name.left(1));
    p.restore();
    if (rtl)
        area.setRight(avatar.left() - 10);
    else
        area.setLeft(avatar.right() + 10);

    const BalanceLook look = balanceLook(catalog.balanceOf(c.id));
    const QRect pillRect = cardpaint::pill(p, area, look.text, look.color, rtl);
    if (rtl)
        area.setLeft(pillRect.right() + 10);
    else
        area.setRight(pillRect.left() - 10);
    // The limit is drawn only when it is above 0, in a box as wide as its text plus 4 px.
    if (c.creditLimit > 0) {
        const QString limit = i18n::trf(QStringLiteral("حد {0}"), {core::fmtMoney(c.creditLimit)});
        const QFont f = cardpaint::font(card.font, 12);
        const int w = QFontMetrics(f).horizontalAdvance(limit) + 4;
        const QRect box(rtl ? area.left() : area.right() - w + 1, area.top(), w, area.height());
        cardpaint::text(p, box, limit, f, colors::kGrey, rtl);
        if (rtl)
            area.setLeft(box.right() + 10);
        else
            area.setRight(box.left() - 10);
    }
    // The name fills the top half aligned to its bottom and the phone the lower half, 2 px down,
    // aligned to its top, so the two lines meet at the middle.
    const int half = area.height() / 2;
    cardpaint::text(p, QRect(area.left(), area.top(), area.width(), half), c.name,
                    cardpaint::font(card.font, 14.5, QFont::ExtraBold), TovraTheme::current().text, rtl, Qt::AlignBottom);
    cardpaint::text(p, QRect(area.left(), area.top() + half + 2, area.width(), half - 2), c.phone,
                    cardpaint::font(card.font, 12), colors::kGrey, rtl, Qt::AlignTop);
}

void CustomersScreen::openAccount(const QString& customerId) {
    closeAccount();
    // The title is the name the catalogue holds when the page opens, empty for an unknown id. The
    // bar's edit and print buttons connect with the page as context, so their connections end with
    // it.
    auto* detail = new CustomerDetail(_shop, _shift, customerId);
    _detail = detail;
    PageBar* bar = _pages->push(detail, catalogName(customerId));
    auto* edit = new QPushButton(bar);
    trButton(edit, QStringLiteral("تعديل"));
    edit->setObjectName(QStringLiteral("editCustomer"));
    setButtonKind(edit, QStringLiteral("text"));
    connect(edit, &QPushButton::clicked, detail, [detail] { runGuarded(detail->edit()); });
    bar->addAction(edit);
    auto* print = new QPushButton(printerIcon(colors::kGrey), QString(), bar);
    trButton(print, QStringLiteral("طباعة كشف حساب"));
    print->setObjectName(QStringLiteral("printStatement"));
    setButtonKind(print, QStringLiteral("text"));
    connect(print, &QPushButton::clicked, detail, [detail] { runGuarded(detail->printStatement()); });
    bar->addAction(print);
}

QString CustomersScreen::catalogName(const QString& customerId) const {
    const data::Customer* c = _shop.catalog->customers().find(customerId);
    return c ? c->name : QString();
}

// _detail is a QPointer, null once the page is destroyed, so closing with no open page does
// nothing.
void CustomersScreen::closeAccount() {
    if (_detail) _pages->close(_detail);
}

}  // namespace ui
