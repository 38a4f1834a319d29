/*
 * Adapts the hub to the shop front's face interface, relaying its change signal and building the
 * sign-in or home root.
 */
#include "manager/views/frame/face.h"

#include "manager/views/frame/frame.h"

namespace manager::views {

MgrFace::MgrFace(MgrData& mgr) : _mgr(mgr) {
    connect(&_mgr, &MgrData::changed, this, &ui::ManagerFace::changed);
}

QWidget* MgrFace::createRoot(std::function<void()> switchBack, QWidget* parent) {
    return new ManagerRoot(_mgr, std::move(switchBack), parent);
}

}  // namespace manager::views
