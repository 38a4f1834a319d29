#pragma once
// The manager face as the shop front's root window sees it: the hub's unlocked flag, its
// pause and resume, and the frame as the face's root view.
#include "manager/logic/hub/hub.h"
#include "ui_kit/manager_face.h"

namespace manager::views {

class MgrFace final : public ui::ManagerFace {
    Q_OBJECT

  public:
    explicit MgrFace(MgrData& mgr);
    bool unlocked() const override { return _mgr.unlocked(); }
    void pause() override { _mgr.pause(); }
    void resume() override { _mgr.resume(); }
    QWidget* createRoot(std::function<void()> switchBack, QWidget* parent) override;

  private:
    MgrData& _mgr;
};

}  // namespace manager::views
