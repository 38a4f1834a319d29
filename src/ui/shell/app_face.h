#pragma once
// Which face the window shows (the shop's or the manager's) and whether start-up has
// finished (the splash waits for it). One per root window; the program has one.
//
// The manager face closes itself: whenever the manager data changes while it shows and its
// sign-in is no longer unlocked, the shop face comes back.
#include <QObject>

namespace ui {

class ManagerFace;

class AppFace : public QObject {
    Q_OBJECT

  public:
    explicit AppFace(ManagerFace& manager, QObject* parent = nullptr);

    ManagerFace& manager() const { return _manager; }
    bool managerFace() const { return _managerFace; }
    // Notifies only when the value changes.
    void setManagerFace(bool on);
    bool ready() const { return _ready; }
    // Start-up has finished: ready becomes true.
    void boot();

  signals:
    void changed();
    void readyChanged(bool ready);

  private:
    ManagerFace& _manager;
    bool _managerFace = false;
    bool _ready = false;
};

}  // namespace ui
