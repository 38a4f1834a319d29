#include "ui/widgets/pushed_pages.h"

#include "core/i18n.h"
#include "ui/key_handler.h"
#include "ui_kit/theme.h"
#include "ui/widgets/tr_label.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace ui {

PageBar::PageBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pageBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 12, 6);
    row->setSpacing(8);
    _back = new QToolButton(this);
    _back->setObjectName(QStringLiteral("pageBack"));
    // The style's back arrow follows the layout direction: it points right in Arabic.
    _back->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
    _back->setIconSize(QSize(22, 22));
    _back->setAutoRaise(true);
    _back->setCursor(Qt::PointingHandCursor);
    trToolTip(_back, QStringLiteral("رجوع"));
    _title = new QLabel(this);
    _title->setObjectName(QStringLiteral("pageTitle"));
    _title->setTextFormat(Qt::PlainText);
    _title->setStyleSheet(QStringLiteral("font: 800 18px '%1';").arg(kFontFamily));
    _actions = new QHBoxLayout();
    _actions->setSpacing(6);
    row->addWidget(_back);
    row->addWidget(_title, 1);
    row->addLayout(_actions);
    connect(_back, &QToolButton::clicked, this, &PageBar::backRequested);
}

void PageBar::setTitle(const QString& text) {
    _title->setText(text);
}

QString PageBar::title() const {
    return _title->text();
}

void PageBar::addAction(QWidget* w) {
    _actions->addWidget(w);
}

PushedPages::PushedPages(QWidget* root, QWidget* parent) : QStackedWidget(parent), _root(root) {
    setObjectName(QStringLiteral("pushedPages"));
    addWidget(root);
    _keys = new KeyHandler(this, [this](QKeyEvent* event, QWidget* target) {
        if (event->type() != QEvent::KeyPress || event->key() != Qt::Key_Escape) return false;
        if (_entries.isEmpty() || !_entries.last().options.escapeGoesBack) return false;
        // Only a key meant for this stack's window while no dialog lies over it, and only
        // while the top page shows (not while another destination is selected).
        if (!screenIsCurrent(_entries.last().frame, target)) return false;
        pop();
        return true;
    });
}

PushedPages::~PushedPages() {
    // The pages go with the stack, and so does whoever pushed them: no onClosed runs here, it
    // would call into a screen being destroyed.
    delete _keys;
}

PageBar* PushedPages::push(QWidget* page, const QString& title, PushOptions options) {
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("pushedPage"));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new PageBar(frame);
    bar->setTitle(title);
    column->addWidget(bar);
    page->setParent(frame);
    column->addWidget(page, 1);
    connect(bar, &PageBar::backRequested, this, [this, page] { close(page); });
    _entries.append({frame, page, bar, std::move(options)});
    addWidget(frame);
    setCurrentWidget(frame);
    emit depthChanged(depth());
    return bar;
}

void PushedPages::closeTop() {
    Entry e = _entries.takeLast();
    setCurrentWidget(_entries.isEmpty() ? _root : _entries.last().frame);
    removeWidget(e.frame);
    e.frame->hide();
    if (e.options.onClosed) e.options.onClosed();
    // Later: the back button that asked for this is still in its click handler.
    e.frame->deleteLater();
}

void PushedPages::pop() {
    if (_entries.isEmpty()) return;
    closeTop();
    emit depthChanged(depth());
}

void PushedPages::close(QWidget* page) {
    int at = -1;
    for (int i = 0; i < _entries.size(); ++i)
        if (_entries[i].page == page) at = i;
    if (at < 0) return;
    while (_entries.size() > at) closeTop();
    emit depthChanged(depth());
}

QWidget* PushedPages::top() const {
    return _entries.isEmpty() ? _root : _entries.last().page;
}

PageBar* PushedPages::barOf(QWidget* page) const {
    for (const Entry& e : _entries)
        if (e.page == page) return e.bar;
    return nullptr;
}

PushedPages* PushedPages::of(const QWidget* w) {
    for (QWidget* p = const_cast<QWidget*>(w); p; p = p->parentWidget())
        if (auto* stack = qobject_cast<PushedPages*>(p)) return stack;
    return nullptr;
}

}  // namespace ui
