#include "ui/shell/face_gate.h"

#include "ui/shell/app_face.h"
#include "ui/shell/gate.h"
#include "ui_kit/manager_face.h"

#include <QApplication>
#include <QDialog>

namespace ui {

FaceGate::FaceGate(AppFace& face, Gate* gate, QWidget* parent)
    : QStackedWidget(parent), _face(face), _gate(gate) {
    setObjectName(QStringLiteral("faceGate"));
    addWidget(gate);
    addWidget(new QWidget(this));  // the manager face's place until it is first shown
    connect(&face, &AppFace::changed, this, &FaceGate::rebuild);
    rebuild();
}

void FaceGate::rebuild() {
    if (_face.managerFace() && !_managerBuilt) {
        _managerBuilt = true;
        QWidget* placeholder = widget(1);
        QWidget* root = _face.manager().createRoot(
            [this] {
                // Back to the shop: whatever dialogs lie over the window are closed first.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (auto* d = qobject_cast<QDialog*>(w);
                        d && d->isVisible() && d->parentWidget() == window())
                        d->reject();
                _face.setManagerFace(false);
            },
            this);
        insertWidget(1, root);
        removeWidget(placeholder);
        placeholder->deleteLater();
    }
    setCurrentIndex(_face.managerFace() ? 1 : 0);
}

}  // namespace ui
