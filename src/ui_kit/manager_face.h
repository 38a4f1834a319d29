#pragma once
// What the root window needs of the manager face: whether its sign-in is unlocked, its pause
// and resume when the window is hidden and shown again, and its root view. changed() after
// any change of its state.
//
// onLangChanged is what the manager face's language switch calls with the new code; the root
// window sets it to store the setting lang.
//
// InactiveManagerFace stands in until the manager face is built: never unlocked, so the face
// switch never stays on it, and its root view only says that it is not available.
#include <QObject>
#include <functional>

class QWidget;

namespace ui {

std::function<void(const QString&)>& onLangChanged();

class ManagerFace : public QObject {
    Q_OBJECT

  public:
    virtual bool unlocked() const = 0;
    // Only while signed in; both return at once.
    virtual void pause() = 0;
    virtual void resume() = 0;
    // The face's root view; switchBack returns to the shop face.
    virtual QWidget* createRoot(std::function<void()> switchBack, QWidget* parent) = 0;

  signals:
    void changed();
};

class InactiveManagerFace final : public ManagerFace {
    Q_OBJECT

  public:
    bool unlocked() const override { return false; }
    void pause() override {}
    void resume() override {}
    QWidget* createRoot(std::function<void()> switchBack, QWidget* parent) override;
};

}  // namespace ui
