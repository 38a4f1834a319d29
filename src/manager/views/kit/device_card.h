#pragma once
// The one-line summary of a shop computer on the dashboard and the devices page: presence,
// name, branch and shift, and today's net and invoices. Tapping it calls onTap.
#include "manager/logic/devices/device_view.h"
#include "manager/views/kit/dashboard_charts.h"
#include "manager/views/kit/view_kit.h"

#include <QColor>
#include <functional>

namespace manager::views {

// text led by the mark of the UI's direction, so that a line starting with a name in the other
// script (an Arabic cashier in the English face) still reads in the UI's order.
QString uiDirected(const QString& text);

// Green online, amber idle, red offline, grey never.
QColor presenceColor(Presence presence);

class DeviceMiniCard : public MCard {
    Q_OBJECT

  public:
    DeviceMiniCard(const DeviceView& device, qint64 nowMs, const QString& today, std::function<void()> onTap,
                   QWidget* parent = nullptr);
    // Shows the same computer's newer state in place.
    void setDevice(const DeviceView& device, qint64 nowMs, const QString& today);
    // The line under the name: branch and presence, with the age of the last beat when one came.
    static QString presenceLine(const DeviceView& device, qint64 nowMs);

  private:
    RoundIcon* _avatar;
    Dot* _dot;
    QLabel *_name, *_presence, *_shift, *_net, *_count;
};

}  // namespace manager::views
