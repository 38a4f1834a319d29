#pragma once
// Whether a screen or dialog is still there, for a coroutine that waited on it. A member of the
// class, so it is cleared as soon as the class's own destructor has run: before the widget's
// base destructor deletes its children. A dialog opened over the widget and deleted with it
// resumes its waiter from that deletion, when a QPointer to the half-destroyed widget would
// still answer it.
#include <memory>

namespace ui {

class AliveFlag {
  public:
    AliveFlag() = default;
    AliveFlag(const AliveFlag&) = delete;
    AliveFlag& operator=(const AliveFlag&) = delete;
    ~AliveFlag() { *_alive = false; }

    std::shared_ptr<const bool> watch() const { return _alive; }

  private:
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

}  // namespace ui
