#pragma once
// The first screen a user meets, chosen again on every change of the users, the settings or
// the face: the shell for a signed-in user; the PIN login when users exist; with no users, the
// welcome pages until they were seen, then the first-run setup. A data folder that holds
// products or sales but no users is not a new shop: it shows an error naming the folder, never
// a new owner's form. The gate never navigates; it only follows what it reads. A screen stays
// as it is (typed text, focus) while the choice does not change.
#include <QWidget>
#include <functional>

namespace services {
class AppSettings;
}

namespace ui {

class AppFace;
class Session;

enum class GateScreen { Welcome, Setup, Login, Shell, UsersMissing };

// How each screen is made; the defaults stand in for the screens that are built elsewhere.
struct GateScreens {
    std::function<QWidget*(QWidget*parent)> welcome, setup, login, shell;
    static GateScreens placeholders(services::AppSettings& settings, Session& session);
};

// The gate's choice for a state of the users and the welcome flag.
GateScreen chooseGateScreen(bool signedIn, bool hasUsers, bool hasBusinessData, bool welcomeSeen);

class Gate final : public QWidget {
    Q_OBJECT

  public:
    Gate(services::AppSettings& settings, Session& session, AppFace& face, GateScreens screens,
         QWidget* parent = nullptr);
    GateScreen screen() const { return _screen; }
    QWidget* page() const { return _page; }

  private:
    void rebuild();

    services::AppSettings& _settings;
    Session& _session;
    GateScreens _screens;
    GateScreen _screen = GateScreen::Welcome;
    QWidget* _page = nullptr;
};

}  // namespace ui
