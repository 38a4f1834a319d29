#pragma once
// A page that reads one linked shop computer or all of them: its bar with the back button, a
// device picker on top of a scrolling column, and a thin bar while it loads. Choosing another
// computer loads the page again.
#include "manager/logic/hub/hub.h"
#include "manager/views/kit/page_bar.h"

#include <QStringList>
#include <QWidget>
#include <optional>

class QProgressBar;
class QVBoxLayout;

namespace manager::views {

class DevicePicker;

class PickedDevicePage : public QWidget {
    Q_OBJECT

  public:
    MgrBar* bar() const { return _bar; }
    bool busy() const { return _busy; }
    void pick(const std::optional<QString>& dev);

  protected:
    PickedDevicePage(MgrData& mgr, const QString& title, const QString& name, int spacing, QWidget* parent);
    // Loads the page for the computers chosen now.
    virtual void reload() = 0;
    // The chosen computer, or every linked one.
    QStringList chosen() const;
    // Shows or hides the busy bar.
    void setBusy(bool busy);

    MgrData& _mgr;
    std::optional<QString> _dev;
    MgrBar* _bar;
    QVBoxLayout* _col;  // the scrolling column under the picker

  private:
    bool _busy = true;
    DevicePicker* _choice;
    QProgressBar* _busyBar;
};

}  // namespace manager::views
