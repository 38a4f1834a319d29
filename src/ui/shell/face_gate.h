#pragma once
// The two faces in one stack: the shop's gate, and the manager face once it was first asked
// for (then kept, with its state, for the life of the window). The visible one follows
// AppFace::managerFace.
#include <QStackedWidget>

namespace ui {

class AppFace;
class Gate;

class FaceGate final : public QStackedWidget {
    Q_OBJECT

  public:
    FaceGate(AppFace& face, Gate* gate, QWidget* parent = nullptr);
    bool managerBuilt() const { return _managerBuilt; }
    Gate* gate() const { return _gate; }

  private:
    void rebuild();

    AppFace& _face;
    Gate* _gate;
    bool _managerBuilt = false;
};

}  // namespace ui
