/*
 * Provides the month's expenses page and the dialog for recording a new expense. ExpensesScreen
 * keeps the shown month as its first day; load reads that month's expenses into _list and then
 * calls rebuild, which throws away the whole body and lays it out again from _list: a header with
 * month arrows, a total tile, the five largest categories and one card per expense. add runs the
 * new-expense dialog, opens a shift when the money leaves the drawer, posts through the engine,
 * prints a voucher and then reloads. Language changes call rebuild alone, so they redraw without
 * reading the database again.
 */
#include "ui/expenses/expenses_screen.h"

#include "core/bidi_text.h"
#include "core/constants.h"
#include "core/figure_refusal.h"
#include "core/i18n.h"
#include "core/money.h"
#include "platform/clock.h"
#include "services/errors/error_words.h"
#include "services/history/month_expenses.h"
#include "services/people/auth.h"
#include "services/posting/engine.h"
#include "services/print/doc_builder.h"
#include "services/print/print_service.h"
#include "services/settings/app_settings.h"
#include "ui/dialogs/dialog_frame.h"
#include "ui/dialogs/posting_failure.h"
#include "ui/guarded.h"
#include "ui/retranslate.h"
#include "ui/shell/shop_context.h"
#include "ui/shift/shift_state.h"
#include "ui/widgets/money_field.h"
#include "ui/widgets/toast.h"
#include "ui/widgets/views.h"
#include "ui_kit/dialog_wait.h"
#include "ui_kit/glyph_icons.h"
#include "ui_kit/theme.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace ui {

using i18n::tr;

// Answers none when the dialog is cancelled; on accept, the amount has already passed the
// money-limit check that acceptWithinMoneyLimit puts on the ok button.
QCoro::Task<std::optional<NewExpense>> askNewExpense(QWidget* context) {
    DialogFrame f = makeDialogFrame(context, QStringLiteral("newExpenseDialog"), i18n::tr(QStringLiteral("مصروف جديد")),
                                    QStringLiteral("إلغاء"), QStringLiteral("تسجيل"));
    f.dialog->setFixedWidth(400);
    auto* category = new QComboBox(f.dialog);
    category->setObjectName(QStringLiteral("expenseCategory"));
    category->setToolTip(i18n::tr(QStringLiteral("البند")));
    category->addItems(core::kExpenseCategories());
    auto* itemLabel = new QLabel(i18n::tr(QStringLiteral("البند")), f.dialog);
    setTone(itemLabel, QStringLiteral("muted"));
    f.content->addWidget(itemLabel);
    f.content->addWidget(category);
    auto* amount = new MoneyField(i18n::tr(QStringLiteral("المبلغ")), f.dialog);
    amount->setObjectName(QStringLiteral("expenseAmount"));
    f.content->addWidget(amount);
    auto* note = new QLineEdit(f.dialog);
    note->setObjectName(QStringLiteral("expenseNote"));
    note->setPlaceholderText(i18n::tr(QStringLiteral("بيان")));
    f.content->addWidget(note);
    auto* drawer = new QCheckBox(i18n::tr(QStringLiteral("يُصرف من الدرج")), f.dialog);
    drawer->setObjectName(QStringLiteral("expenseFromDrawer"));
    drawer->setChecked(true);
    f.content->addWidget(drawer);
    auto* sub = new QLabel(i18n::tr(QStringLiteral("لو لأ، بيتسجل بس من غير ما يأثر على النقدية")), f.dialog);
    sub->setWordWrap(true);
    setTone(sub, QStringLiteral("muted"));
    sub->setStyleSheet(QStringLiteral("font-size: 12px;"));
    f.content->addWidget(sub);
    // This must come after the amount field exists; ok accepts only while the field reports no
    // problem.
    acceptWithinMoneyLimit(f, amount);
    // What was typed is taken as the dialog is accepted, before it goes.
    auto answer = std::make_shared<NewExpense>();
    QObject::connect(f.dialog, &QDialog::accepted, f.dialog, [=] {
        *answer = {category->currentText(), amount->amount().value_or(0), note->text().trimmed(), drawer->isChecked()};
    });
    f.dialog->show();
    amount->setFocus();
    const int result = co_await waitForDialog(f.dialog, context);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *answer;
}

ExpensesScreen::ExpensesScreen(ShopContext& shop, ShiftState& shift, QWidget* parent)
    : QWidget(parent), _shop(shop), _shift(shift),
      _month(QDateTime::fromMSecsSinceEpoch(platform::Clock::instance().nowMs()).date()) {
    setObjectName(QStringLiteral("expensesScreen"));
    // The month is reduced to its first day so that stepping never drifts: from day 31, adding one
    // month clamps to 28 or 29, and a further step would land on the 28th, whereas day 1 stays day
    // 1 in every month.
    _month = QDate(_month.year(), _month.month(), 1);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    // Only the layout is rebuilt for a new language; _list is kept, so nothing is read again from
    // storage.
    onLanguageChange(this, [this] { rebuild(); });
    load();
}

void ExpensesScreen::nextMonth() {
    _month = _month.addMonths(1);
    load();
}

void ExpensesScreen::previousMonth() {
    _month = _month.addMonths(-1);
    load();
}

void ExpensesScreen::load() {
    try {
        _list = services::monthExpenses(_shop.engine.db(), _month);
    } catch (const std::exception& e) {
        qWarning().noquote() << "Reading the month's expenses failed:" << QString::fromUtf8(e.what());
        // The list is emptied on failure so the page does not show the previous month's rows under
        // the new month's label.
        _list.clear();
        toast(this, services::errorSentence(e), true);
    }
    rebuild();
}

void ExpensesScreen::rebuild() {
    // Deleting the old body removes every widget built last time, so each rebuild leaves the
    // column holding a single fresh body.
    delete _body;
    _body = new QWidget(this);
    _column->addWidget(_body);
    auto* outer = new QVBoxLayout(_body);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(_body);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(18, 16, 18, 16);
    v->setSpacing(12);
    scroll->setWidget(page);

    auto* head = new QHBoxLayout();
    auto arrow = [&](const QString& objectName, bool forward) {
        auto* b = new QToolButton(page);
        b->setObjectName(objectName);
        // The earlier month lies where reading starts, the later one where it ends: each
        // arrow points outward, to its own side, whichever way the language runs.
        onLanguageChange(b, [b, forward] {
            const bool rtl = i18n::appDirection() == Qt::RightToLeft;
            // The arrow's glyph follows whether it is the forward one and which way the language
            // runs: in right-to-left, next shows ← and previous shows →; in left-to-right the two
            // swap.
            b->setText(forward == rtl ? QStringLiteral("←") : QStringLiteral("→"));
        });
        b->setAutoRaise(true);
        b->setFixedSize(36, 36);
        b->setStyleSheet(QStringLiteral("font: 800 20px '%1';").arg(kFontFamily));
        return b;
    };
    auto* next = arrow(QStringLiteral("nextMonth"), true);
    connect(next, &QToolButton::clicked, this, &ExpensesScreen::nextMonth);
    // The month is shown unpadded and the year zero-padded to four digits, separated by a slash.
    auto* label = new QLabel(QStringLiteral("%1/%2").arg(_month.month()).arg(_month.year(), 4, 10, QLatin1Char('0')), page);
    label->setObjectName(QStringLiteral("monthLabel"));
    label->setStyleSheet(QStringLiteral("font: 800 17px '%1';").arg(kFontFamily));
    auto* prev = arrow(QStringLiteral("previousMonth"), false);
    connect(prev, &QToolButton::clicked, this, &ExpensesScreen::previousMonth);
    auto* add = new QPushButton(QStringLiteral("+  ") + i18n::tr(QStringLiteral("مصروف جديد")), page);
    add->setObjectName(QStringLiteral("newExpense"));
    setButtonKind(add, QStringLiteral("filled"));
    // The member is called through this-> because the local button named add hides it inside this
    // function.
    connect(add, &QPushButton::clicked, this, [this] { runGuarded(this->add()); });
    // The header is laid out as previous, month, next; the layout mirrors it in right-to-left,
    // which keeps each arrow on the side its glyph points to.
    head->addWidget(prev);
    head->addWidget(label);
    head->addWidget(next);
    head->addStretch();
    head->addWidget(add);
    v->addLayout(head);

    qint64 total = 0;
    QMap<QString, qint64> sums;
    QStringList order;  // first use, so equal sums keep the order they came in
    for (const data::Expense& e : _list) {
        total += e.amount;
        // A category is stored as it was shown: one recorded in either language is one row.
        const QString category = core::expenseCategoryName(e.category);
        if (!sums.contains(category)) order.append(category);
        sums[category] += e.amount;
    }
    // Categories are ordered by their sums, largest first, and the sort is stable: with A 50, B 80
    // and C 50 seen in that order, the result is B, A, C.
    std::stable_sort(order.begin(), order.end(), [&](const QString& a, const QString& b) { return sums[a] > sums[b]; });

    auto* figures = new QHBoxLayout();
    figures->setSpacing(12);
    auto* tile = new KpiTile(QStringLiteral("إجمالي مصروفات الشهر"), core::fmtMoney(total),
                             drawerIcon(colors::kRed, 24), colors::kRed,
                             i18n::trf(QStringLiteral("{0} بند"), {_list.size()}), page);
    tile->setObjectName(QStringLiteral("expensesTotal"));
    setTone(tile->valueLabel(), QStringLiteral("error"));
    figures->addWidget(tile, 1);
    auto* top = new QWidget;
    top->setObjectName(QStringLiteral("topCategories"));
    auto* t = new QVBoxLayout(top);
    t->setContentsMargins(0, 0, 0, 0);
    // At most five categories are listed; a month with fewer shows all of them.
    for (qsizetype i = 0; i < std::min<qsizetype>(5, order.size()); ++i) {
        auto* kv = new KV(order[i], core::fmtMoney(sums[order[i]]), false, {}, top);
        kv->setObjectName(QStringLiteral("categoryRow"));
        t->addWidget(kv);
    }
    t->addStretch();
    figures->addWidget(new TovraCard(top, 14, {}, page), 1);
    v->addLayout(figures);

    v->addWidget(new SectionTitle(i18n::tr(QStringLiteral("التفاصيل")), page));
    // With no expenses the empty state is shown, and the loop below adds no cards.
    if (_list.isEmpty()) {
        auto* empty = new EmptyState(QStringLiteral("مفيش مصروفات في الشهر ده"), {}, page);
        empty->setObjectName(QStringLiteral("expensesEmpty"));
        v->addWidget(empty);
    }
    for (const data::Expense& e : _list) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* words = new QVBoxLayout();
        words->setSpacing(2);
        auto* cat = new QLabel(core::expenseCategoryName(e.category), row);
        cat->setTextFormat(Qt::PlainText);
        cat->setStyleSheet(QStringLiteral("font-weight: 700;"));
        words->addWidget(cat);
        // Time, user name and note are joined by isolatedLine, so text in one direction does not
        // reorder the parts next to it.
        const QString line = core::isolatedLine({core::fmtDateTimeMs(e.ts), e.userName, e.note});
        auto* sub = new QLabel(line, row);
        sub->setTextFormat(Qt::PlainText);
        setTone(sub, QStringLiteral("muted"));
        sub->setStyleSheet(QStringLiteral("font-size: 12px;"));
        words->addWidget(sub);
        h->addLayout(words, 1);
        // Only an expense that did not come from the drawer gets the grey pill, and the property
        // lets the pill be found by it.
        if (!e.fromDrawer) {
            QWidget* outside = pill(i18n::tr(QStringLiteral("خارج الدرج")), colors::kGrey);
            outside->setProperty("outsideDrawer", true);
            h->addWidget(outside, 0, Qt::AlignVCenter);
        }
        auto* amount = new QLabel(core::fmtMoney(e.amount), row);
        amount->setObjectName(QStringLiteral("expenseAmount"));
        setTone(amount, QStringLiteral("error"));
        amount->setStyleSheet(QStringLiteral("font-weight: 800;"));
        h->addWidget(amount, 0, Qt::AlignVCenter);
        auto* card = new TovraCard(row, 12, {}, page);
        card->setObjectName(QStringLiteral("expenseCard"));
        v->addWidget(card);
    }
    v->addStretch();
}

QCoro::Task<> ExpensesScreen::add() {
    // Every wait below can outlive the page, so self is checked after each one before the page is
    // touched again.
    QPointer<ExpensesScreen> self(this);
    const std::optional<NewExpense> typed = co_await askNewExpense(this);
    // A cancelled dialog, or a page destroyed while it was open, ends here and records nothing.
    if (!typed || !self) co_return;
    // The engine refuses it anyway; asked first, an empty expense never opens a shift.
    if (const QString refused = core::moneyRefusal(typed->amount, core::Least::AboveZero); !refused.isEmpty()) {
        toast(this, refused, true);
        co_return;
    }
    // The services outlive the page; the page may not outlive the waits.
    ShopContext& shop = _shop;
    std::optional<data::Shift> shift;
    std::optional<PostingFailure> failure;
    try {
        if (typed->fromDrawer) {
            // Only drawer money needs an open shift; if opening is declined or fails to give one,
            // nothing is recorded.
            shift = co_await _shift.ensureOpen(this);
            if (!shift || !self) co_return;
        }
        // For an expense outside the drawer, shift is still empty here and is passed to the engine
        // that way.
        const data::Expense expense =
            shop.engine.addExpense(shop.session.current(), typed->amount, typed->category, typed->fromDrawer, typed->note, shift);
        // The voucher is printed only when a print service is set; the expense has already been
        // recorded by this point.
        if (shop.print) {
            // The voucher's outcome is not shown: the expense is recorded either way.
            co_await shop.print->printDoc(QStringLiteral("expenseVoucher"),
                                          print::DocBuilder(shop.settings).expenseVoucher(expense));
        }
    } catch (const std::exception& e) {
        // A refusal in its words, a full disk or any storage failure as the disk's trouble.
        failure = postingFailure(e);
    }
    // The print wait may outlive the page, so it is checked again before any toast or reload.
    if (!self) co_return;
    if (failure) {
        // The failure's text goes to an error toast and the list is left as it was.
        toast(self, failure->message, true);
        co_return;
    }
    // Reloading reads the month again so that the new expense appears with its total and category
    // sums.
    self->load();
}

}  // namespace ui
