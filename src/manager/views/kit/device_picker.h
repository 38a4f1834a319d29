#pragma once
// A row of chips with which a manager screen chooses one shop computer, or all of them. The
// picker keeps no choice of its own: its holder passes the chosen id back in.
#include "manager/logic/devices/device_view.h"

#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace manager {
class MgrData;
}

namespace manager::views {

// One chip: the device id (none for all devices) and its label.
struct PickerChip {
    std::optional<QString> id;
    QString label;
    bool operator==(const PickerChip&) const = default;
};

class DevicePicker : public QWidget {
    Q_OBJECT

  public:
    using OnChanged = std::function<void(std::optional<QString>)>;

    DevicePicker(MgrData& mgr, std::optional<QString> selected, bool allowAll, OnChanged onChanged,
                 QWidget* parent = nullptr);
    void setSelected(std::optional<QString> selected);
    const std::optional<QString>& selected() const { return _selected; }

    // The chips in order: "All devices" first when allowAll, then one per device, named with
    // its branch only when the devices span two branches or more.
    static QList<PickerChip> chips(const QList<DeviceView>& devices, bool allowAll);

  private:
    void _rebuild();

    MgrData& _mgr;
    std::optional<QString> _selected;
    bool _allowAll;
    OnChanged _onChanged;
    QWidget* _row = nullptr;
    QString _shown;  // the chips and choice the row was made for
};

// The head of a tab over the shop computers, under its bar: the picker in a row of its own and
// a search field (objects name + "Search", name + "Scan") with, when the tab scans, a camera
// button beside it; both inset like the page.
struct PickerHead {
    DevicePicker* picker = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* scan = nullptr;
};
PickerHead addPickerHead(QVBoxLayout* column, MgrData& mgr, std::optional<QString> selected, bool allowAll,
                         DevicePicker::OnChanged onChanged, const QString& name, const QString& placeholder, bool scans);

}  // namespace manager::views
