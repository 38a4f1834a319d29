/*
 * Builds a modal dialog with two calendars limited to the allowed span. It keeps the end
 * calendar's minimum on the start calendar's selection and reads the range from both on accept.
 * pick creates a picker that deletes itself on close and awaits it as a coroutine.
 */
#include "ui/reports/range_picker.h"

#include "core/i18n.h"
#include "ui_kit/dialog_wait.h"
#include "ui/scanner/scan_guard.h"
#include "ui_kit/theme.h"
#include "ui/widgets/tr_label.h"

#include <QCalendarWidget>
#include <QHeaderView>
#include <QTableView>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>

namespace ui {

RangePicker::RangePicker(QDate firstAllowed, QDate lastAllowed, DayRange initial, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("rangePicker"));
    setModal(true);
    setWindowTitle(i18n::tr(QStringLiteral("فترة محددة")));
    scanGuard(this);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 16, 18, 14);
    column->setSpacing(10);
    column->addWidget(trLabel(QStringLiteral("فترة محددة"), this,
                              QStringLiteral("font: 800 18px '%1';").arg(kFontFamily)));
    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    // Each call adds a caption and a calendar limited to the allowed span as one column of the
    // row.
    auto calendar = [&](const QString& name, const QString& caption) {
        auto* box = new QVBoxLayout;
        box->addWidget(trLabel(caption, this, QStringLiteral("font-weight: 700;")));
        auto* c = new QCalendarWidget(this);
        c->setObjectName(name);
        c->setGridVisible(false);
        c->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        c->setDateRange(firstAllowed, lastAllowed);
        // Seven narrow day columns sharing the width, not the theme's roomy list cells.
        if (auto* days = c->findChild<QTableView*>()) {
            days->horizontalHeader()->setMinimumSectionSize(24);
            days->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        }
        c->setFixedSize(340, 260);
        box->addWidget(c);
        row->addLayout(box);
        return c;
    };
    _start = calendar(QStringLiteral("rangeStart"), QStringLiteral("من يوم"));
    _end = calendar(QStringLiteral("rangeEnd"), QStringLiteral("لحد يوم"));
    column->addLayout(row);
    // std::clamp needs firstAllowed not to be after lastAllowed. E.g. an initial range of the 10th
    // to the 5th selects the 10th first, and the end, clamped up to it, is the 10th as well.
    _start->setSelectedDate(std::clamp(initial.first, firstAllowed, lastAllowed));
    _end->setMinimumDate(_start->selectedDate());
    _end->setSelectedDate(std::clamp(initial.second, _start->selectedDate(), lastAllowed));
    // The last day follows the first: never before it.
    connect(_start, &QCalendarWidget::selectionChanged, this, [this] {
        // The last day is read before the minimum moves; if it lay before the new first day it
        // becomes that day, e.g. the 10th to the 12th with the first moved to the 15th gives the
        // 15th to the 15th.
        const QDate last = _end->selectedDate();
        _end->setMinimumDate(_start->selectedDate());
        if (last < _start->selectedDate()) _end->setSelectedDate(_start->selectedDate());
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(this);
    cancel->setObjectName(QStringLiteral("rangeCancel"));
    trButton(cancel, QStringLiteral("إلغاء"));
    setButtonKind(cancel, QStringLiteral("text"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    auto* ok = new QPushButton(this);
    ok->setObjectName(QStringLiteral("rangeOk"));
    trButton(ok, QStringLiteral("تمام"));
    setButtonKind(ok, QStringLiteral("filled"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(ok);
    column->addLayout(buttons);
}

DayRange RangePicker::range() const {
    // max returns the first day as the last whenever the end calendar shows an earlier date.
    return {_start->selectedDate(), std::max(_start->selectedDate(), _end->selectedDate())};
}

QCoro::Task<std::optional<DayRange>> RangePicker::pick(QWidget* context, QDate firstAllowed, QDate lastAllowed,
                                                       DayRange initial) {
    // The dialog is parented to context's top-level window, or has no parent when context is null.
    QPointer<RangePicker> picker = new RangePicker(firstAllowed, lastAllowed, initial, context ? context->window() : nullptr);
    // With WA_DeleteOnClose the picker deletes itself once closed, hence the QPointer and the
    // answer kept outside it.
    picker->setAttribute(Qt::WA_DeleteOnClose);
    // Read when accepted: the dialog may be gone by the time the wait resumes.
    auto chosen = std::make_shared<std::optional<DayRange>>();
    connect(picker, &QDialog::accepted, picker, [p = picker.data(), chosen] { *chosen = p->range(); });
    picker->open();
    const int result = co_await waitForDialog(picker, context);
    if (result != QDialog::Accepted) co_return std::nullopt;
    co_return *chosen;
}

}  // namespace ui
