/*
 * Builds the selling tab's cart sheet as a dialog whose layout holds a fixed drag handle and then
 * one block of lines that is thrown away and rebuilt from the tab's cart and sellable list on
 * every cartChanged. The sheet never edits the cart itself: clear, minus and plus call back into
 * the tab, whose cartChanged signal both redraws the tab and rebuilds this sheet. run opens the
 * dialog, awaits its dismissal and then schedules its deletion.
 */
#include "manager/views/sell/cart_sheet.h"

#include "core/i18n.h"
#include "core/money.h"
#include "manager/views/sell/sell_tab.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace manager::views {

CartSheet::CartSheet(SellTab& tab, QWidget* parent) : QDialog(parent), _tab(tab) {
    setObjectName(QStringLiteral("cartSheet"));
    _col = new QVBoxLayout(this);
    _col->setContentsMargins(16, 10, 16, 16);
    auto* handle = new QWidget(this);
    handle->setFixedSize(40, 4);
    handle->setStyleSheet(ui::themed(QStringLiteral("background: {line}; border-radius: 2px;")));
    _col->addWidget(handle, 0, Qt::AlignHCenter);
    // Connected before the first rebuild, so every later cart change redraws the lines; Qt drops
    // the connection when the sheet is destroyed.
    connect(&_tab, &SellTab::cartChanged, this, &CartSheet::rebuild);
    rebuild();
    // The sheet takes the parent window's full width and 70% of its height, e.g. a 400×800 window
    // gives a 400×560 sheet; with no parent it keeps its default size.
    if (QWidget* w = parent ? parent->window() : nullptr) resize(w->width(), w->height() * 7 / 10);
}

void CartSheet::rebuild() {
    // The old block leaves the layout at once but is deleted later, because rebuild runs
    // synchronously from clicks on that block's own clear, minus and plus buttons, and deleting a
    // button inside its own clicked signal would destroy the sender mid-call.
    if (_lines) {
        _col->removeWidget(_lines);
        _lines->deleteLater();
    }
    _lines = new QWidget(this);
    auto* col = new QVBoxLayout(_lines);
    col->setContentsMargins(0, 0, 0, 0);
    auto* head = new QHBoxLayout();
    head->addWidget(plainLabel(i18n::tr(QStringLiteral("الفاتورة")), _lines, 16, true), 1);
    if (!_tab.cart().isEmpty()) {
        auto* clear = new QPushButton(i18n::tr(QStringLiteral("فضّيها")), _lines);
        clear->setObjectName(QStringLiteral("cartClear"));
        ui::setButtonKind(clear, QStringLiteral("text"));
        connect(clear, &QPushButton::clicked, this, [this] { _tab.clearCart(); });
        head->addWidget(clear);
    }
    col->addLayout(head);
    auto* scroll = new QScrollArea(_lines);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget(scroll);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    // Each entry is matched to a product by id; an entry whose id is not in the sellable list is
    // skipped, so it stays in the cart but shows no line here.
    for (const Cart::Entry& e : _tab.cart().entries()) {
        const MProduct* p = nullptr;
        for (const MProduct& s : _tab.sellable())
            if (s.id() == e.id) p = &s;
        if (!p) continue;
        auto* row = new QWidget(list);
        row->setObjectName(QStringLiteral("cartLine_") + e.id);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 6, 0, 6);
        auto* text = new QVBoxLayout();
        text->addWidget(plainLabel(p->name(), row, 0, true));
        auto* sub = plainLabel(i18n::trf(QStringLiteral("{0} ج × {1} = {2} ج"),
                                         {core::fmtMoneyShort(p->price()), core::fmtQty(e.qty, p->weighted()),
                                          core::fmtMoneyShort(core::heldTo64(core::wideLineAmount(p->price(), e.qty)))}),
                               row, 9);
        ui::setTone(sub, QStringLiteral("muted"));
        text->addWidget(sub);
        h->addLayout(text, 1);
        auto* minus = new QToolButton(row);
        minus->setText(QStringLiteral("−"));
        minus->setObjectName(QStringLiteral("cartMinus"));
        minus->setFixedSize(36, 36);
        // The id is copied into the lambdas because the entry belongs to a cart that the next
        // change replaces.
        const QString id = e.id;
        connect(minus, &QPushButton::clicked, this, [this, id] { _tab.minus(id); });
        h->addWidget(minus);
        auto* qty = plainLabel(core::fmtQty(e.qty, p->weighted()), row, 0, true);
        qty->setMinimumWidth(44);
        qty->setAlignment(Qt::AlignCenter);
        h->addWidget(qty);
        auto* plus = new QToolButton(row);
        plus->setText(QStringLiteral("+"));
        plus->setObjectName(QStringLiteral("cartPlus"));
        plus->setFixedSize(36, 36);
        // A weighed product's quantity comes only from weighing, so plus is disabled for it; the
        // tab's plus refuses it too.
        plus->setEnabled(!p->weighted());
        connect(plus, &QPushButton::clicked, this, [this, id] { _tab.plus(id); });
        h->addWidget(plus);
        rows->addWidget(row);
    }
    rows->addStretch();
    scroll->setWidget(list);
    col->addWidget(scroll, 1);
    _col->addWidget(_lines, 1);
}

QCoro::Task<> CartSheet::run() {
    // The sheet can be destroyed while the wait is pending, e.g. along with its parent tab; the
    // guard keeps deleteLater from running on a dead object.
    QPointer<CartSheet> self(this);
    open();
    co_await ui::waitForDialog(this, &_tab);
    if (self) deleteLater();
}

}  // namespace manager::views
