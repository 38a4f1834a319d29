/*
 * A page bar and a busy strip for manager pages. MgrBar holds one row: an optional back arrow, the
 * title with stretch 1, then each button from addAction appended after it, so actions collect at
 * the row's end. busyBar returns an indeterminate 3 px bar, hidden until shown.
 */
#include "manager/views/kit/page_bar.h"

#include "core/i18n.h"
#include "manager/views/kit/view_kit.h"
#include "ui_kit/theme.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace manager::views {

MgrBar::MgrBar(const QString& title, bool back, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("mgrBar"));
    _row = new QHBoxLayout(this);
    _row->setContentsMargins(8, 8, 8, 4);
    if (back) {
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("mgrBack"));
        // The arrow points along the reading direction's back: right in right-to-left layouts,
        // left otherwise.
        b->setText(qApp->layoutDirection() == Qt::RightToLeft ? QStringLiteral("→") : QStringLiteral("←"));
        b->setAutoRaise(true);
        connect(b, &QToolButton::clicked, this, &MgrBar::backRequested);
        _row->addWidget(b);
    }
    auto* t = plainLabel(title, this, 17, true);
    t->setObjectName(QStringLiteral("mgrBarTitle"));
    // Stretch 1 lets the title take the spare width, pushing later actions to the end.
    _row->addWidget(t, 1);
}

QToolButton* MgrBar::addAction(const QString& glyph, const QString& tip, const QString& name) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    // At least 40×40 so the glyph button stays easy to tap.
    b->setMinimumSize(40, 40);
    _row->addWidget(b);
    return b;
}

QProgressBar* busyBar(QWidget* parent) {
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(QStringLiteral("mgrBusy"));
    // Range 0 to 0 makes the bar indeterminate.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(3);
    bar->hide();
    return bar;
}

}  // namespace manager::views
