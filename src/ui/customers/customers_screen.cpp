#include "ui/customers/customers_screen.h"

#include "core/i18n.h"
#include "core/money.h"
#include "services/catalog.h"
#include "ui/customers/customer_detail.h"
#include "ui/customers/customer_editor.h"
#include "ui/guarded.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/theme.h"
#include "ui/widgets/glyph_icons.h"
#include "ui/widgets/views.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <algorithm>

namespace ui {

using i18n::tr;

namespace {
const QColor kAvatarTeal{0x0F, 0x76, 0x6E};
}

BalanceLook balanceLook(qint64 balance) {
    if (balance > 0) return {i18n::trf(QStringLiteral("عليه {0}"), {core::fmtMoney(balance)}), colors::kRed};
    if (balance < 0) return {i18n::trf(QStringLiteral("له {0}"), {core::fmtMoney(-balance)}), colors::kInfo};
    return {i18n::tr(QStringLiteral("مسدد")), colors::kGreen};
}

CustomersScreen::CustomersScreen(ShopContext& shop, ShiftState& shift, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift) {
    setObjectName(QStringLiteral("customersScreen"));
    _stack = new QStackedLayout(this);
    _listPage = new QWidget(this);
    _stack->addWidget(_listPage);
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
    top->addWidget(_debtors);
    auto* add = new QPushButton(_listPage);
    add->setObjectName(QStringLiteral("newCustomer"));
    setButtonKind(add, QStringLiteral("filled"));
    top->addWidget(add);
    v->addLayout(top);
    _figures = new QVBoxLayout();
    v->addLayout(_figures);

    auto* scroll = new QScrollArea(_listPage);
    scroll->setObjectName(QStringLiteral("customerScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* list = new QWidget(scroll);
    _rows = new QVBoxLayout(list);
    _rows->setContentsMargins(0, 0, 0, 12);
    scroll->setWidget(list);
    v->addWidget(scroll, 1);

    connect(_search, &QLineEdit::textChanged, this, [this] { fill(); });
    connect(_debtors, &QPushButton::toggled, this, [this](bool on) { setDebtorsOnly(on); });
    connect(add, &QPushButton::clicked, this, [this] {
        // The catalogue's notification brings the new customer into the list.
        runGuarded(editCustomer(this, *_shop.catalog, std::nullopt));
    });
    connect(_shop.catalog, &services::Catalog::changed, this, [this] {
        if (isVisible())
            rebuild();
        else
            _stale = true;
    });
    onLanguageChange(this, [this, add] {
        _search->setPlaceholderText(i18n::tr(QStringLiteral("ابحث بالاسم أو التليفون")));
        _debtors->setText(i18n::tr(QStringLiteral("المدينين فقط")));
        add->setText(QStringLiteral("+  ") + i18n::tr(QStringLiteral("عميل جديد")));
        rebuild();
    });
}

void CustomersScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (_stale) rebuild();
}

void CustomersScreen::setDebtorsOnly(bool on) {
    _debtorsOnly = on;
    if (_debtors->isChecked() != on) _debtors->setChecked(on);
    fill();
}

void CustomersScreen::rebuild() {
    _stale = false;
    while (QLayoutItem* item = _figures->takeAt(0)) {
        delete item->layout();
        delete item->widget();
        delete item;
    }
    const services::Catalog& catalog = *_shop.catalog;
    qsizetype active = 0;
    for (const auto& slot : catalog.customers())
        if (slot.value.active) ++active;
    auto* row = new QWidget(_listPage);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* debts = new KpiTile(i18n::tr(QStringLiteral("إجمالي مديونيات العملاء")), core::fmtMoney(catalog.totalReceivables()),
                              drawerIcon(colors::kRed, 24), colors::kRed, {}, row);
    debts->setObjectName(QStringLiteral("totalDebts"));
    setTone(debts->valueLabel(), QStringLiteral("error"));
    auto* count = new KpiTile(i18n::tr(QStringLiteral("عدد العملاء")), QString::number(active),
                              salesIcon(kAvatarTeal, 24), kAvatarTeal, {}, row);
    count->setObjectName(QStringLiteral("customerCount"));
    h->addWidget(debts, 1);
    h->addWidget(count, 1);
    _figures->addWidget(row);
    fill();
}

void CustomersScreen::fill() {
    const services::Catalog& catalog = *_shop.catalog;
    QList<data::Customer> list = catalog.searchCustomers(_search->text());
    if (_debtorsOnly)
        list.removeIf([&](const data::Customer& c) { return catalog.balanceOf(c.id) <= 0; });
    std::stable_sort(list.begin(), list.end(), [&](const data::Customer& a, const data::Customer& b) {
        return catalog.balanceOf(a.id) > catalog.balanceOf(b.id);
    });
    _shown = list;

    delete _rowsBox;
    _rowsBox = new QWidget;
    auto* rows = new QVBoxLayout(_rowsBox);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(6);
    _rows->insertWidget(0, _rowsBox);
    if (list.isEmpty()) {
        auto* empty = new EmptyState(i18n::tr(QStringLiteral("مفيش عملاء")), {}, _rowsBox);
        empty->setObjectName(QStringLiteral("customersEmpty"));
        rows->addWidget(empty);
    }
    for (const data::Customer& c : list) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(10);
        auto* avatar = new QLabel(c.name.isEmpty() ? QStringLiteral("?") : c.name.left(1), row);
        avatar->setFixedSize(38, 38);
        avatar->setAlignment(Qt::AlignCenter);
        avatar->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 19px; font: 800 16px '%3';")
                                  .arg(rgba(kAvatarTeal, 0.12), kAvatarTeal.name(), kFontFamily));
        h->addWidget(avatar);
        auto* texts = new QVBoxLayout();
        texts->setSpacing(1);
        auto* name = new QLabel(c.name, row);
        name->setTextFormat(Qt::PlainText);
        name->setStyleSheet(QStringLiteral("font-weight: 800;"));
        texts->addWidget(name);
        auto* phone = new QLabel(c.phone, row);
        phone->setTextFormat(Qt::PlainText);
        setTone(phone, QStringLiteral("muted"));
        phone->setStyleSheet(QStringLiteral("font-size: 12px;"));
        texts->addWidget(phone);
        h->addLayout(texts, 1);
        if (c.creditLimit > 0) {
            auto* limit = new QLabel(i18n::trf(QStringLiteral("حد {0}"), {core::fmtMoney(c.creditLimit)}), row);
            limit->setObjectName(QStringLiteral("creditLimit"));
            setTone(limit, QStringLiteral("muted"));
            limit->setStyleSheet(QStringLiteral("font-size: 12px;"));
            h->addWidget(limit);
        }
        const BalanceLook look = balanceLook(catalog.balanceOf(c.id));
        QWidget* balance = pill(look.text, look.color);
        balance->setObjectName(QStringLiteral("balancePill"));
        h->addWidget(balance, 0, Qt::AlignVCenter);
        auto* card = new TovraCard(row, 12, [this, id = c.id] { openAccount(id); });
        card->setObjectName(QStringLiteral("customerRow"));
        card->setProperty("customerId", c.id);
        rows->addWidget(card);
    }
}

void CustomersScreen::openAccount(const QString& customerId) {
    closeAccount();
    _detail = new CustomerDetail(_shop, _shift, customerId, this);
    connect(_detail, &CustomerDetail::backRequested, this, &CustomersScreen::closeAccount);
    _stack->addWidget(_detail);
    _stack->setCurrentWidget(_detail);
    _detail->setFocus();
}

void CustomersScreen::closeAccount() {
    if (!_detail) return;
    _stack->setCurrentWidget(_listPage);
    _stack->removeWidget(_detail);
    _detail->deleteLater();
    _detail = nullptr;
    if (_stale) rebuild();
}

}  // namespace ui
