/*
 * Builds a scrollable invoice dialog from one sale document. It shows a header with number, time,
 * cashier and device name, then the void reason when voided, one row per line, then discount, tax,
 * total, each payment and profit. The dialog never voids anything itself: its button only emits
 * voidRequested for the caller to handle, and voidable tells whether that button exists.
 */
#include "manager/views/sales/sale_details.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "core/money.h"
#include "manager/logic/hub/login_names.h"
#include "manager/logic/reports/pay_name.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace manager::views {

namespace {

// A plain horizontal rule whose colour comes from the theme's line colour.
QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(ui::themed(QStringLiteral("color: {line};")));
    return line;
}

// A label filling the row and its value at the end, bold; larger when bold is set.
QWidget* row(QWidget* parent, const QString& label, const QString& value, bool bold = false) {
    auto* w = new QWidget(parent);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(plainLabel(label, w), 1);
    h->addWidget(plainLabel(value, w, bold ? 15 : 0, true));
    return w;
}

}  // namespace

SaleDetails::SaleDetails(const QString& deviceName, const cloud::SaleDoc& s, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("saleDetails"));
    const bool voided = s.isVoid();
    // A sale already voided, or one that is itself a return, gets no void button.
    _voidable = !voided && !s.isReturn();
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(16, 12, 16, 16);
    col->setSpacing(6);
    col->addWidget(plainLabel(i18n::trf(QStringLiteral("فاتورة #{0}"), {s.no}), body, 17, true));
    auto* meta = plainLabel(core::fmtDateTimeMs(s.ts) + QStringLiteral(" · ") + s.cashier +
                                QStringLiteral(" · ") + deviceName,
                            body, 9);
    ui::setTone(meta, QStringLiteral("muted"));
    col->addWidget(meta);
    if (voided) {
        auto* why = plainLabel(i18n::trf(QStringLiteral("ملغية: {0}"), {s.voidReason}), body);
        why->setObjectName(QStringLiteral("saleVoided"));
        ui::setTone(why, QStringLiteral("error"));
        col->addWidget(why);
    }
    col->addWidget(divider(body));
    for (const cloud::LineDoc& l : s.lines) {
        auto* line = new QWidget(body);
        auto* h = new QHBoxLayout(line);
        h->setContentsMargins(0, 2, 0, 2);
        h->addWidget(plainLabel(l.name, line, 0, true), 1);
        h->addWidget(plainLabel(core::fmtQty(l.qty, l.weighted) + QStringLiteral(" × ") + core::fmtMoneyShort(l.price),
                                line));
        auto* nt = plainLabel(core::fmtMoneyShort(l.net), line, 0, true);
        // The fixed 72-pixel, trailing-aligned net column keeps each line's net under the one
        // above, whatever the widths of name and quantity.
        nt->setFixedWidth(72);
        nt->setAlignment(Qt::AlignVCenter | Qt::AlignTrailing);
        h->addWidget(nt);
        col->addWidget(line);
    }
    col->addWidget(divider(body));
    const qint64 d = s.discount;
    const qint64 tx = s.tax;
    const qint64 t = s.total;
    // Discount and tax rows appear only when above zero; total and profit rows always appear.
    if (d > 0) col->addWidget(row(body, i18n::tr("خصم الفاتورة"), QStringLiteral("-") + core::fmtMoneyShort(d)));
    if (tx > 0) col->addWidget(row(body, i18n::tr("الضريبة"), core::fmtMoneyShort(tx)));
    col->addWidget(row(body, i18n::tr("الإجمالي"), i18n::trf(QStringLiteral("{0} ج"), {core::fmtMoneyShort(t)}), true));
    for (const cloud::PaymentDoc& pm : s.payments)
        col->addWidget(row(body, payName(pm.method), core::fmtMoneyShort(pm.amount)));
    // Profit is total less tax less cost. For example, total 11400, tax 1400 and cost 7000 give
    // 3000, all in the units fmtMoneyShort formats.
    col->addWidget(row(body, i18n::tr("الربح"), core::fmtMoneyShort(t - tx - s.cost)));
    if (_voidable) {
        auto* button = new QPushButton(QStringLiteral("⊘  ") + i18n::tr("إلغاء الفاتورة (من الجهاز)"), body);
        button->setObjectName(QStringLiteral("saleVoid"));
        button->setMinimumHeight(46);
        ui::setButtonKind(button, QStringLiteral("danger"));
        connect(button, &QPushButton::clicked, this, &SaleDetails::voidRequested);
        col->addSpacing(8);
        col->addWidget(button);
    }
    col->addStretch();
    scroll->setWidget(body);
    outer->addWidget(scroll);
    // Sized to the parent window's full width and seven tenths of its height, so 1000 high gives
    // 700 by integer division. With no parent, the default size stays.
    if (QWidget* w = parent ? parent->window() : nullptr) resize(w->width(), w->height() * 7 / 10);
}

}  // namespace manager::views
