/*
 * MgrPage is a frameless dialog that covers its opener's window. It stacks a bar over a body
 * layout; the bar holds a back button, the title and an actions row. The second constructor hides
 * that bar and closes on the content's own MgrBar instead. openPage shows the page, suspends until
 * ui::waitForDialog resumes it, then deletes the page if it still exists.
 */
#include "manager/views/kit/pushed_page.h"

#include "core/i18n.h"
#include "manager/views/kit/page_bar.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/dialog_wait.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

namespace manager::views {

MgrPage::MgrPage(QWidget* context, const QString& title)
    : QDialog(context ? context->window() : nullptr), _opener(context) {
    setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    // A top-level dialog's geometry is in screen coordinates, hence mapToGlobal. With no parent
    // the page falls back to a fixed 412 by 892.
    if (QWidget* w = parentWidget()) setGeometry(QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
    else resize(412, 892);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    _bar = new QWidget(this);
    _bar->setObjectName(QStringLiteral("pageBar"));
    auto* row = new QHBoxLayout(_bar);
    row->setContentsMargins(4, 4, 8, 4);
    // A tool button, as the tabs' bars have: the style's least width of a push button would
    // push it past the page's edge in Arabic.
    auto* back = new QToolButton(_bar);
    back->setObjectName(QStringLiteral("pageBack"));
    // The arrow follows the layout direction read at construction, so in right-to-left it points
    // right.
    back->setText(qApp->layoutDirection() == Qt::RightToLeft ? QStringLiteral("→") : QStringLiteral("←"));
    back->setToolTip(i18n::tr(QStringLiteral("رجوع")));
    back->setAutoRaise(true);
    back->setMinimumSize(44, 44);
    // Back ends the page through reject, the same path Escape takes, so its result is Rejected.
    connect(back, &QToolButton::clicked, this, &QDialog::reject);
    row->addWidget(back);
    _title = plainLabel(title, _bar, 16, true);
    _title->setObjectName(QStringLiteral("pageTitle"));
    _title->setWordWrap(false);
    _title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);  // a long title never widens the page
    row->addWidget(_title, 1);
    _actions = new QHBoxLayout();
    _actions->setSpacing(4);
    row->addLayout(_actions);
    col->addWidget(_bar);
    _body = new QVBoxLayout();
    _body->setContentsMargins(0, 0, 0, 0);
    _body->setSpacing(0);
    // Stretch 1 gives the body all the height left under the bar.
    col->addLayout(_body, 1);
}

// The built bar is only hidden, so bar() and actions() still return live objects.
MgrPage::MgrPage(QWidget* context, QWidget* content, MgrBar* bar) : MgrPage(context, QString()) {
    _bar->hide();
    _body->addWidget(content);
    connect(bar, &MgrBar::backRequested, this, &QDialog::reject);
}

void MgrPage::setTitle(const QString& title) { _title->setText(title); }

QCoro::Task<int> openPage(MgrPage* page) {
    // The page can be destroyed while the coroutine is suspended; the guard then reads null and
    // nothing is deleted twice.
    QPointer<MgrPage> p(page);
    // open() returns at once; the coroutine does the waiting.
    page->open();
    const int result = co_await ui::waitForDialog(page, page->opener());
    if (p) p->deleteLater();
    co_return result;
}

}  // namespace manager::views
