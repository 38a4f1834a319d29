/*
 * Builds the row of device chips that narrows a page's figures to one computer, or to all when
 * allowAll is set. Chips come from the hub's mirror and are rebuilt on each hub change, unless a
 * fingerprint of the choice and the chips is unchanged. The choice belongs to the holder: a click
 * only reports the chip's id through onChanged, and the marks move once the holder calls
 * setSelected. addPickerHead stacks such a picker over a search field.
 */
#include "manager/views/kit/device_picker.h"

#include "core/i18n.h"
#include "manager/logic/hub/hub.h"
#include "ui_kit/side_scroll.h"
#include "ui_kit/theme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace manager::views {

// The branch is added only when the computers span two or more branches: three computers in one
// branch show names alone, and moving one elsewhere adds the branch to all labels. The id-less all
// chip leads when allowAll is set.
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
    // The zero-margin box is the layout that _rebuild appends each new scroll area to.
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    onHubChanged(_mgr, this, [this] { _rebuild(); });
    _rebuild();
}

// Always goes through _rebuild; its fingerprint includes the choice, so a new choice redraws the
// marks and the same one keeps the row.
void DevicePicker::setSelected(std::optional<QString> selected) {
    _selected = std::move(selected);
    _rebuild();
}

void DevicePicker::_rebuild() {
    const QList<PickerChip> all = chips(_mgr.mirror().devices(), _allowAll);
    // A live update that changes neither the computers nor the choice keeps the chips as they are.
    QString shown = _selected ? u'+' + *_selected : QStringLiteral("-");
    for (const PickerChip& chip : all) shown += QChar(0x1f) + chip.id.value_or(QString()) + QChar(0x1f) + chip.label;
    // The first call has no row yet and always builds.
    if (_row && shown == _shown) return;
    _shown = shown;
    // The old row goes away later through the event loop, not at once.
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
    for (const PickerChip& chip : all) {
        auto* b = new QPushButton(chip.label, body);
        b->setObjectName(QStringLiteral("pickerChip%1").arg(i++));
        b->setCheckable(true);
        // Optional comparison: the id-less all chip is marked when nothing is chosen.
        b->setChecked(chip.id == _selected);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(ui::themed(QStringLiteral(
            "QPushButton { border: 1px solid {line}; border-radius: 14px; padding: 4px 12px; background: {surface}; }"
            "QPushButton:checked { background: {primary}; color: white; border-color: {primary}; }")));
        const std::optional<QString> id = chip.id;
        // A checkable button flips itself on click; setting it back to the current choice undoes
        // that flip, and a click on the marked chip leaves it marked rather than clearing the
        // choice.
        connect(b, &QPushButton::clicked, this, [this, b, id] {
            // The holder decides; until it passes the choice back the old chip stays marked.
            b->setChecked(id == _selected);
            if (_onChanged) _onChanged(id);
        });
        row->addWidget(b);
    }
    row->addStretch();
    // As high as a chip with its margins, so no theme's chip is cut at the bottom.
    scroll->setFixedHeight(std::max(48, body->sizeHint().height()));
    scroll->setWidget(body);
    layout()->addWidget(scroll);
    _row = scroll;
}

PickerHead addPickerHead(QVBoxLayout* column, MgrData& mgr, std::optional<QString> selected, bool allowAll,
                         DevicePicker::OnChanged onChanged, const QString& name, const QString& placeholder, bool scans) {
    // Widgets take the column's widget as parent; object names derive from name, so the name stock
    // gives stockSearch and stockScan.
    QWidget* parent = column->parentWidget();
    PickerHead head;
    head.picker = new DevicePicker(mgr, std::move(selected), allowAll, std::move(onChanged), parent);
    head.picker->setMinimumHeight(64);
    auto* pickRow = new QHBoxLayout();
    pickRow->setContentsMargins(12, 0, 12, 0);
    pickRow->addWidget(head.picker);
    column->addLayout(pickRow);
    auto* searchRow = new QHBoxLayout();
    searchRow->setContentsMargins(12, 0, 12, 0);
    head.search = new QLineEdit(parent);
    head.search->setObjectName(name + QStringLiteral("Search"));
    head.search->setPlaceholderText(placeholder);
    head.search->setClearButtonEnabled(true);
    head.search->setMinimumHeight(44);
    searchRow->addWidget(head.search, 1);
    // The scan button is made only when scans is true; otherwise the search field, with stretch 1,
    // fills the whole row.
    if (scans) {
        head.scan = new QPushButton(QStringLiteral("⌷"), parent);
        head.scan->setObjectName(name + QStringLiteral("Scan"));
        head.scan->setToolTip(i18n::tr(QStringLiteral("امسح بالكاميرا")));
        head.scan->setMinimumSize(52, 44);
        ui::setButtonKind(head.scan, QStringLiteral("filled"));
        searchRow->addWidget(head.scan);
    }
    column->addLayout(searchRow);
    return head;
}

}  // namespace manager::views
