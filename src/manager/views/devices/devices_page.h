#pragma once
// Every linked shop computer grouped by branch, with lock or unlock of all of them, a refresh
// and the way to link another.
#include "manager/logic/hub/hub.h"
#include "manager/views/kit/pushed_page.h"

namespace manager::views {

class DevicesPage : public MgrPage {
    Q_OBJECT

  public:
    DevicesPage(MgrData& mgr, QWidget* context);
    void rebuild();
    // Unlocks every computer when one is locked, else asks a message and locks them all.
    QCoro::Task<> lockAll();

  private:
    MgrData& _mgr;
    QWidget* _content = nullptr;
    QWidget* _lockAll;
    QWidget* _fab = nullptr;
};

QCoro::Task<> openDevicesPage(MgrData& mgr, QWidget* context);

}  // namespace manager::views
