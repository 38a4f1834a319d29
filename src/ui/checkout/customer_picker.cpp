/*
 * Opens a modal dialog of the customers that the catalogue's search finds for the typed text,
 * rebuilt at every change of that text, and answers the customer chosen. A customer can be chosen
 * by tapping a row or by Enter when exactly one customer was found; the walk-in button answers a
 * customer with an empty id and name, and the editor can answer a new customer. The dialog answers
 * none when it ends unaccepted. Every path that accepts writes the shared `chosen` first, and the
 * coroutine reads it after the wait.
 */
#include "ui/checkout/customer_picker.h"

#include "core/i18n.h"
#include "core/money.h"
#include "services/catalog/catalog.h"
#include "services/errors/error_words.h"
#include "ui/checkout/checkout_links.h"
#include "ui/checkout/discard_later.h"
#include "ui/guarded.h"
#include "ui/key_handler.h"
#include "ui/scanner/scan_guard.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>

namespace ui {

using i18n::tr;

QCoro::Task<std::optional<data::Customer>> showCustomerPicker(QWidget* context, services::Catalog& catalog,
                                                              std::shared_ptr<CustomerEditor> editor) {
    // The dialog sits over the context's window, or is a top-level window when there is no
    // context; the QPointer becomes null once the dialog is deleted.
    QPointer<QDialog> dialog = new QDialog(context ? context->window() : nullptr);
    dialog->setObjectName(QStringLiteral("customerPicker"));
    // The dialog deletes itself on close, so after the wait only the shared `chosen` is read,
    // never the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->setWindowTitle(i18n::tr(QStringLiteral("اختيار العميل")));
    dialog->resize(420, 420);
    // A scan neither searches nor chooses: its Enter would take a customer the cashier never
    // picked.
    scanGuard(dialog);
    auto* col = new QVBoxLayout(dialog);
    auto* title = new QLabel(i18n::tr(QStringLiteral("اختيار العميل")), dialog);
    title->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    col->addWidget(title);
    auto* search = new QLineEdit(dialog);
    search->setObjectName(QStringLiteral("customerSearch"));
    search->setPlaceholderText(i18n::tr(QStringLiteral("ابحث بالاسم أو التليفون")));
    col->addWidget(search);
    auto* scroll = new QScrollArea(dialog);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);  // the keyboard goes to the customers themselves
    col->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout();
    auto* walkIn = new QPushButton(i18n::tr(QStringLiteral("بدون عميل")), dialog);
    walkIn->setObjectName(QStringLiteral("walkInButton"));
    walkIn->setAutoDefault(false);
    setButtonKind(walkIn, QStringLiteral("text"));
    auto* add = new QPushButton(i18n::tr(QStringLiteral("+ عميل جديد")), dialog);
    add->setObjectName(QStringLiteral("newCustomerButton"));
    add->setAutoDefault(false);
    buttons->addWidget(walkIn);
    buttons->addStretch();
    buttons->addWidget(add);

    // These are shared pointers so every copy of a lambda made by [=] sees the same storage, and
    // the answer outlives the deleted dialog.
    auto chosen = std::make_shared<std::optional<data::Customer>>();
    auto found = std::make_shared<QList<data::Customer>>();
    QDialog* d = dialog;
    auto fill = [=, &catalog] {
        auto* list = new QWidget();
        list->setObjectName(QStringLiteral("customerList"));
        auto* rows = new QVBoxLayout(list);
        rows->setSpacing(4);
        *found = catalog.searchCustomers(search->text());
        QList<QWidget*> cards;
        for (const data::Customer& c : std::as_const(*found)) {
            auto* row = new QWidget();
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(0, 0, 0, 0);
            auto* texts = new QVBoxLayout();
            auto* name = new QLabel(c.name);
            name->setTextFormat(Qt::PlainText);
            name->setStyleSheet(QStringLiteral("font-weight: 700;"));
            auto* phone = new QLabel(c.phone);
            phone->setTextFormat(Qt::PlainText);
            phone->setStyleSheet(themed(QStringLiteral("color: {muted};")));
            texts->addWidget(name);
            texts->addWidget(phone);
            h->addLayout(texts, 1);
            // A settled customer (balance 0) shows no pill.
            if (const qint64 balance = catalog.balanceOf(c.id); balance != 0)
                h->addWidget(pill(core::fmtMoney(balance), colors::kRed));
            auto* card = new TovraCard(row, 8, [=] {
                *chosen = c;
                d->accept();
            });
            card->setObjectName(QStringLiteral("customerRow"));
            card->setAccessibleName(c.name);
            rows->addWidget(card);
            cards.append(card);
        }
        if (found->isEmpty())
            rows->addWidget(new EmptyState(QStringLiteral("مفيش عملاء بالاسم ده")));
        rows->addStretch();
        // On the first fill the scroll area holds no widget and discardLater returns at once on
        // null; later fills hide and unparent the old list now and delete it at the next turn.
        discardLater(scroll->takeWidget());
        scroll->setWidget(list);
        // The keyboard goes from the search through the customers to the keys under them.
        QWidget* before = search;
        for (QWidget* card : std::as_const(cards)) {
            QWidget::setTabOrder(before, card);
            before = card;
        }
        // The chain ends at walk-in and then add, whether or not any cards were made.
        QWidget::setTabOrder(before, walkIn);
        QWidget::setTabOrder(walkIn, add);
    };
    QObject::connect(search, &QLineEdit::textChanged, dialog, fill);
    // The connection rebuilds on every keystroke; this first call fills the list for the empty
    // search.
    fill();
    col->addLayout(buttons);

    // Looks up the first card of the list shown now, null when the search found nobody and only
    // the empty state is shown.
    const auto firstRow = [scroll]() -> QWidget* {
        return scroll->widget() ? scroll->widget()->findChild<TovraCard*>(QStringLiteral("customerRow")) : nullptr;
    };
    // Enter in the search chooses the one customer found; of several, the keyboard goes to the
    // first, so a second Enter chooses it and never a customer the cashier did not see marked.
    QObject::connect(search, &QLineEdit::returnPressed, dialog, [=] {
        // With zero customers found and no card, Enter does nothing.
        if (found->size() == 1) {
            *chosen = found->first();
            d->accept();
        } else if (QWidget* first = firstRow()) {
            first->setFocus(Qt::TabFocusReason);
        }
    });
    new KeyHandler(search, [=](QKeyEvent* event, QWidget* target) {
        // Only a Down press aimed at the search itself is taken; every other key goes on as usual.
        if (target != search || event->type() != QEvent::KeyPress || event->key() != Qt::Key_Down) return false;
        if (QWidget* first = firstRow()) first->setFocus(Qt::TabFocusReason);
        // Down is taken even when there is no card to move to.
        return true;
    });
    QObject::connect(walkIn, &QPushButton::clicked, dialog, [=] {
        *chosen = data::Customer{.id = {}, .name = {}};
        d->accept();
    });
    // Holds a second click back while the editor is open; it is cleared after the editor answers
    // or throws.
    auto adding = std::make_shared<bool>(false);
    QObject::connect(add, &QPushButton::clicked, dialog, [=] {
        if (*adding) return;
        *adding = true;
        // The editor opens over the picker; its answer closes the picker only while it is open.
        runGuarded([](QPointer<QDialog> picker, std::shared_ptr<CustomerEditor> ed,
                      std::shared_ptr<std::optional<data::Customer>> out,
                      std::shared_ptr<bool> busy) -> QCoro::Task<> {
            std::optional<data::Customer> made;
            try {
                made = co_await ed->newCustomer(picker);
            } catch (const std::exception& e) {
                // A customer that could not be stored leaves the picker open for another try.
                if (picker) toast(picker, services::errorSentence(e), true);
            }
            *busy = false;
            // The picker may have been closed while the editor was open; then the new customer is
            // not answered here.
            if (made && picker) {
                *out = *made;
                picker->accept();
            }
        }(dialog, editor, chosen, adding));
    });

    dialog->open();
    search->setFocus();
    const int result = co_await waitForDialog(dialog, context);
    // Any result other than Accepted answers none, whatever `chosen` holds.
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *chosen;
}

}  // namespace ui
