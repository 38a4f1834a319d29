#pragma once
// The frame of the manager face: the root that shows the sign-in screen or the home screen as
// the hub says, the sign-in screen with its link settings and forgotten password, and the home
// screen with its tabs and the way back to the shop face.
#include "manager/logic/hub/hub.h"

#include <QPointer>
#include <QStackedWidget>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QButtonGroup;

namespace manager::views {

class MgrLogin : public QWidget {
    Q_OBJECT

  public:
    MgrLogin(MgrData& mgr, std::function<void()> onSwitch, QWidget* parent = nullptr);

  private:
    void _refresh();
    QCoro::Task<> _signIn(bool saved);
    QCoro::Task<> _forgot();
    QCoro::Task<> _linkSettings();

    MgrData& _mgr;
    std::function<void()> _onSwitch;
    QLineEdit* _user;
    QLineEdit* _pass;
    QLabel* _error;
    QPushButton* _enter;
    QPushButton* _saved;
    MaybeText _answer;
};

class ManagerHome : public QWidget {
    Q_OBJECT

  public:
    ManagerHome(MgrData& mgr, std::function<void()> onSwitch, QWidget* parent = nullptr);
    int currentTab() const;
    void showTab(int index);

  private:
    MgrData& _mgr;
    QStackedWidget* _tabs;
    QButtonGroup* _nav;
};

// Shows the home screen while signed in, else the sign-in screen; follows the hub.
class ManagerRoot : public QWidget {
    Q_OBJECT

  public:
    ManagerRoot(MgrData& mgr, std::function<void()> onSwitch, QWidget* parent = nullptr);

  private:
    void _sync();

    MgrData& _mgr;
    std::function<void()> _onSwitch;
    QPointer<QWidget> _shown;
    bool _shownHome = false;
};

}  // namespace manager::views
