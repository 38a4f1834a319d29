/*
 * Shows a sideways-sliding row of checkable chips: one per linked computer, and optionally a
 * leading all-computers chip. A tap is reported through the holder's callback. The row is rebuilt
 * from scratch when the hub changes, when setSelected is called, and when a chip is tapped. Hub
 * changes are coalesced through a zero-delay timer, so a burst of change signals costs one
 * rebuild. The marked chip follows _selected, which only the constructor and setSelected change.
 */
#include "manager/device_picker.h"

#include "core/i18n.h"
#include "manager/mgr_data.h"
#include "ui/side_scroll.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>

namespace manager {

// The branch is added to labels only when the computers span two or more branches; with one branch
// the suffix would be the same on every chip. The all chip has no id, so it matches an empty
// selection.
QList<PickerChip> DevicePicker::chips(const QList<DeviceView>& devices, bool allowAll) {
    QList<PickerChip> out;
    if (allowAll) out.append({std::nullopt, i18n::tr(QStringLiteral("كل الأجهزة"))});
    QSet<QString> branches;
    for (const DeviceView& d : devices) branches.insert(d.branch());
    const bool withBranch = branches.size() >= 2;
    for (const DeviceView& d : devices)
        out.append({d.id(), withBranch ? d.name() + QStringLiteral(" · ") + d.branch() : d.name()});
    return out;
}

DevicePicker::DevicePicker(MgrData& mgr, std::optional<QString> selected, bool allowAll, OnChanged onChanged,
                           QWidget* parent)
    : QWidget(parent), _mgr(mgr), _selected(std::move(selected)), _allowAll(allowAll), _onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("devicePicker"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // While a rebuild is posted, further change signals are dropped, so many changes within one
    // event-loop turn rebuild once.
    connect(&_mgr, &MgrData::changed, this, [this] {
        if (_queued) return;
        _queued = true;
        QTimer::singleShot(0, this, [this] {
            _queued = false;
            _rebuild();
        });
    });
    _rebuild();
}

void DevicePicker::setSelected(std::optional<QString> selected) {
    _selected = std::move(selected);
    _rebuild();
}

void DevicePicker::_rebuild() {
    // The old row is deleted later rather than at once, because this can run inside the click
    // handler of one of its own chips.
    if (_row) _row->deleteLater();
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Chips that do not fit slide sideways under the finger; a bar would cover them.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ui::makeSideScrollable(scroll);
    scroll->setFixedHeight(48);
    auto* body = new QWidget(scroll);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(4, 4, 4, 4);
    row->setSpacing(6);
    int i = 0;
    // The chip list is rebuilt from the hub on each call, so new or removed computers appear here
    // on the next rebuild.
    for (const PickerChip& chip : chips(_mgr.devices(), _allowAll)) {
        auto* b = new QPushButton(chip.label, body);
        b->setObjectName(QStringLiteral("pickerChip%1").arg(i++));
        b->setCheckable(true);
        // Comparing the optionals marks the all chip when nothing is selected and a computer chip
        // when the ids match. A selected id that is no longer listed marks no chip.
        b->setChecked(chip.id == _selected);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(ui::themed(QStringLiteral(
            "QPushButton { border: 1px solid {line}; border-radius: 14px; padding: 4px 12px; background: {surface}; }"
            "QPushButton:checked { background: {primary}; color: white; border-color: {primary}; }")));
        // The id is copied out because the chip list is a temporary that ends with the loop, and
        // the lambda outlives it.
        const std::optional<QString> id = chip.id;
        connect(b, &QPushButton::clicked, this, [this, id] {
            // The holder decides; until it passes the choice back the old chip stays marked.
            _rebuild();
            if (_onChanged) _onChanged(id);
        });
        row->addWidget(b);
    }
    row->addStretch();
    scroll->setWidget(body);
    // Each rebuild appends a fresh scroll area to the same outer layout; the previous one leaves
    // when its deferred deletion runs.
    layout()->addWidget(scroll);
    _row = scroll;
}

}  // namespace manager
