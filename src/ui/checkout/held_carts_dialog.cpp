/*
 * Builds the held carts dialog from a list of held carts. Each cart becomes a clickable card
 * showing its line count and customer name (or a no-customer text) over the time it was held, with
 * a trash key beside it. Tapping a card records its seq and accepts the dialog. A trash key only
 * emits dropAsked with that seq and leaves the dialog open. The first card built is remembered so
 * showEvent can put the keyboard on it once the dialog is visible.
 */
#include "ui/checkout/held_carts_dialog.h"

#include "core/dates.h"
#include "core/i18n.h"
#include "ui/scanner/scan_guard.h"
#include "ui/widgets/views.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace ui {

HeldCartsDialog::HeldCartsDialog(const QList<services::HeldCart>& held, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("heldDialog"));
    // The dialog deletes itself on closing, so chosen() must be read before that deletion takes
    // effect.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);
    setWindowTitle(i18n::tr(QStringLiteral("الفواتير المعلّقة")));
    setMinimumWidth(420);
    // The keyboard starts on a cart, which Enter resumes: a scan's Enter never does.
    scanGuard(this);
    auto* col = new QVBoxLayout(this);
    auto* title = new QLabel(i18n::tr(QStringLiteral("الفواتير المعلّقة")), this);
    title->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    col->addWidget(title);
    for (const services::HeldCart& h : held) {
        auto* row = new QWidget();
        auto* r = new QHBoxLayout(row);
        r->setContentsMargins(0, 0, 0, 0);
        auto* texts = new QVBoxLayout();
        // A customer with an empty id counts as none: a cart of 3 lines without one reads as 3
        // with the no-customer text.
        auto* what = new QLabel(i18n::trf(QStringLiteral("{0} صنف — {1}"),
                                          {h.lines.size(), h.customer && !h.customer->id.isEmpty()
                                                               ? h.customer->name
                                                               : i18n::tr(QStringLiteral("بدون عميل"))}));
        // Plain text, so a customer name is shown as typed and never read as markup.
        what->setTextFormat(Qt::PlainText);
        what->setStyleSheet(QStringLiteral("font-weight: 700;"));
        auto* when = new QLabel(core::fmtTime(core::localDateTime(h.heldAt)));
        when->setStyleSheet(themed(QStringLiteral("color: {muted};")));
        texts->addWidget(what);
        texts->addWidget(when);
        r->addLayout(texts, 1);
        auto* drop = new QPushButton(style()->standardIcon(QStyle::SP_TrashIcon), QString());
        drop->setObjectName(QStringLiteral("dropHeld"));
        // Not auto-default, so Enter never presses a drop key.
        drop->setAutoDefault(false);
        drop->setAccessibleName(i18n::tr(QStringLiteral("مسح الفاتورة")));
        setButtonKind(drop, QStringLiteral("danger"));
        r->addWidget(drop);
        // The seq is copied into the lambdas because held is a reference that may be gone by the
        // time a key is clicked.
        const qint64 seq = h.seq;
        connect(drop, &QPushButton::clicked, this, [this, seq] { emit dropAsked(seq); });
        auto* card = new TovraCard(row, 8, [this, seq] {
            _chosen = seq;
            accept();
        });
        card->setObjectName(QStringLiteral("heldRow"));
        card->setAccessibleName(what->text());
        col->addWidget(card);
        // Only the first card is kept. An empty list leaves it null, and then no focus is set.
        if (!_firstCart) _firstCart = card;
    }
}

void HeldCartsDialog::showEvent(QShowEvent* event) {
    // Focus is given after the base show, when the card is visible and can hold it.
    QDialog::showEvent(event);
    // Where the keyboard starts, Space resumes a cart: it never drops one.
    if (_firstCart) _firstCart->setFocus(Qt::OtherFocusReason);
}

}  // namespace ui
