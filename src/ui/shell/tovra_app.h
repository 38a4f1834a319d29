#pragma once
// The root window of the shop face: the two faces (FaceGate over the gate), the remote-lock
// layer over every window, and the splash over everything while start-up ends. It follows
// the settings: the palette and dark mode re-theme the whole application at once; the
// language is applied by i18n, whose rebuild hook this window installs.
#include "ui/shell/gate.h"
#include "ui/shell/intro_layer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace services {
class AppSettings;
class SyncService;
struct UnpaidCarts;
}  // namespace services

namespace ui {

class AppFace;
class FaceGate;

class RemoteLockLayer;
class Session;

struct AppParts {
    services::AppSettings& settings;
    Session& session;
    services::SyncService& sync;
    AppFace& face;
    GateScreens screens;
    // The checkout's carts not yet paid (the one being built and the held ones); closing the
    // window with any asks first, counting them.
    std::function<services::UnpaidCarts()> unpaidCarts{};
};

class TovraApp final : public QWidget {
    Q_OBJECT

  public:
    explicit TovraApp(AppParts parts, QWidget* parent = nullptr);
    ~TovraApp() override;

    FaceGate* faceGate() const { return _faceGate; }
    Gate* gate() const;
    IntroLayer* intro() const { return _intro; }
    RemoteLockLayer* lockLayer() const { return _lock; }

  protected:
    // With a cart not yet paid (being built or held) the window stays open until the cashier
    // confirms closing it.
    void closeEvent(QCloseEvent* event) override;

  private:
    void applyTheme();
    QCoro::Task<> askToClose(services::UnpaidCarts unpaid);

    AppParts _parts;
    FaceGate* _faceGate;
    RemoteLockLayer* _lock;
    QPointer<IntroLayer> _intro;
    QString _themeKey;
    bool _closeConfirmed = false;
    bool _askingToClose = false;
};

}  // namespace ui
