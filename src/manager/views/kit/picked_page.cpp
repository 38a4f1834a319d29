/*
 * A base page with a bar, a device picker and a busy bar above a scrolling column. pick stores the
 * choice, updates the picker and calls the subclass's reload, which uses chosen: the one picked
 * id, or every device in the mirror when none is picked.
 */
#include "manager/views/kit/picked_page.h"

#include "manager/views/kit/device_picker.h"
#include "manager/views/kit/view_kit.h"

#include <QProgressBar>
#include <QScrollArea>
#include <QVBoxLayout>

namespace manager::views {

PickedDevicePage::PickedDevicePage(MgrData& mgr, const QString& title, const QString& name, int spacing, QWidget* parent)
    : QWidget(parent), _mgr(mgr) {
    setObjectName(name);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _bar = new MgrBar(title, true, this);
    outer->addWidget(_bar);
    auto* scroll = scrollingColumn(this, _col, QMargins(12, 0, 12, 12), spacing);
    _col->setSizeConstraint(QLayout::SetMinimumSize);  // the page scrolls instead of squeezing its cards
    QWidget* body = _col->parentWidget();
    // _dev is still empty here, so the picker starts on all devices; its callback routes each
    // choice through pick.
    _choice = new DevicePicker(mgr, _dev, true, [this](std::optional<QString> dev) { pick(dev); }, body);
    _choice->setFixedHeight(64);
    _col->addWidget(_choice);
    _busyBar = busyBar(body);
    _col->addWidget(_busyBar);
    outer->addWidget(scroll, 1);
}

void PickedDevicePage::pick(const std::optional<QString>& dev) {
    _dev = dev;
    // The picker keeps no choice itself, so it is told the new one.
    _choice->setSelected(dev);
    reload();
}

QStringList PickedDevicePage::chosen() const {
    // With no single device picked, the mirror's current devices are listed afresh on each call.
    if (_dev) return {*_dev};
    QStringList all;
    for (const DeviceView& d : _mgr.mirror().devices()) all.append(d.id());
    return all;
}

void PickedDevicePage::setBusy(bool busy) {
    _busy = busy;
    _busyBar->setVisible(busy);
}

}  // namespace manager::views
