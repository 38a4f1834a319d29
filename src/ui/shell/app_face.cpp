/*
 * Keeps the face and ready flags and signals only on real changes. A manager change while locked
 * drops the manager face before changed is emitted.
 */
#include "ui/shell/app_face.h"

#include "ui_kit/manager_face.h"

namespace ui {

AppFace::AppFace(ManagerFace& manager, QObject* parent) : QObject(parent), _manager(manager) {
    connect(&manager, &ManagerFace::changed, this, [this] {
        if (_managerFace && !_manager.unlocked()) _managerFace = false;
        emit changed();
    });
}

void AppFace::setManagerFace(bool on) {
    if (on == _managerFace) return;
    _managerFace = on;
    emit changed();
}

void AppFace::boot() {
    if (_ready) return;
    _ready = true;
    emit readyChanged(true);
}

}  // namespace ui
