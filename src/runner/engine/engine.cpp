// The program's library "data/app.so": the whole shop program with its Qt engine, offered to
// the host through the C table of host/engine_api.h. Here the engine owns its window (the
// Linux build); the host never sees a Qt type. Everything runs on the main thread.
#include "host/engine_api.h"
#include "services/sync/rest/retired_clients.h"
#include "ui/start/start.h"
#include "ui/start/tovra_application.h"
#include "ui_kit/theme.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

struct TovraRegistrar {
    std::string name;
    bool registered = false;
};

namespace {

// Calls the host's callback once, after the window's first frame has gone out.
class FirstFrame final : public QObject {
  public:
    FirstFrame(QWidget* window, TovraFrameCallback callback, void* user)
        : QObject(window), _callback(callback), _user(user) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The window's update request paints the whole widget tree and flushes it to the
        // screen; a top-level covered by its children never gets a paint event of its own.
        if (event->type() == QEvent::UpdateRequest && !_fired && static_cast<QWidget*>(watched)->isVisible()) {
            _fired = true;
            watched->removeEventFilter(this);
            // After the paint has been handed to the screen, not from inside it.
            QTimer::singleShot(0, this, [this] {
                _callback(_user);
                deleteLater();
            });
        }
        return false;
    }

  private:
    TovraFrameCallback _callback;
    void* _user;
    bool _fired = false;
};

}  // namespace

struct TovraView {
    // QApplication keeps a reference to argc and reads argv for its whole life.
    int argc = 1;
    char programName[6] = "tovra";
    char* argv[2] = {programName, nullptr};
    std::vector<std::string> hostArgs;  // handed in by the host; the program ignores them
    std::unique_ptr<ui::TovraApplication> app;
    ui::ShopFront shop;
    std::vector<std::unique_ptr<TovraRegistrar>> registrars;
};

namespace {

bool g_viewLive = false;  // one application object per process at a time

TovraView* createView(int width, int height, const TovraProject* project) {
    if (g_viewLive) {
        std::fprintf(stderr, "app.so: a view already exists\n");
        return nullptr;
    }
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "app.so: refused a view of %d x %d\n", width, height);
        return nullptr;
    }
    auto view = std::make_unique<TovraView>();
    if (project != nullptr)
        for (int i = 0; i < project->argc; ++i)
            view->hostArgs.emplace_back(project->argv[i] != nullptr ? project->argv[i] : "");
    view->app = std::make_unique<ui::TovraApplication>(view->argc, view->argv);
    view->app->setApplicationName(QStringLiteral("Tovra"));
    ui::loadAppFonts();
    view->shop = ui::startShop();
    if (!view->shop.window) {
        std::fprintf(stderr, "app.so: the shop's window could not be made\n");
        view->app.reset();
        return nullptr;
    }
    view->shop.window->resize(width, height);
    g_viewLive = true;
    return view.release();
}

void destroyView(TovraView* view) {
    if (view == nullptr) return;
    // The shop's screens and services go before the application object they live on.
    view->shop = ui::ShopFront();
    // A cloud call let go at the close (an offer being withdrawn) ends before the process does.
    cloud::letClientsEnd(3000);
    view->app.reset();
    delete view;
    g_viewLive = false;
}

uintptr_t nativeWindow(TovraView*) {
    return 0;  // the engine's own top-level window, placed by the window manager
}

int handleTopLevelMessage(TovraView*, uintptr_t, uint32_t, uintptr_t, intptr_t, intptr_t*) {
    return 0;
}

void reloadSystemFonts(TovraView* view) {
    if (view != nullptr && view->shop.window) view->shop.window->update();
}

void setNextFrameCallback(TovraView* view, TovraFrameCallback callback, void* user) {
    if (view == nullptr || callback == nullptr || !view->shop.window) return;
    new FirstFrame(view->shop.window.get(), callback, user);
}

void forceRedraw(TovraView* view) {
    if (view != nullptr && view->shop.window) view->shop.window->update();
}

TovraRegistrar* registrarForPlugin(TovraView* view, const char* name) {
    if (view == nullptr || name == nullptr) return nullptr;
    const std::string wanted(name);
    if (wanted != "printing" && wanted != "url_launcher") return nullptr;
    for (const auto& r : view->registrars)
        if (r->name == wanted) return r.get();
    view->registrars.push_back(std::make_unique<TovraRegistrar>(TovraRegistrar{wanted}));
    return view->registrars.back().get();
}

// The program reaches its printers and the browser through its own layers; registering marks
// the channel as served for this view.
int registerPlugin(TovraRegistrar* registrar, const char* name) {
    if (registrar == nullptr || registrar->name != name) return 0;
    registrar->registered = true;
    return 1;
}

int registerPrinting(TovraRegistrar* registrar) { return registerPlugin(registrar, "printing"); }
int registerUrlLauncher(TovraRegistrar* registrar) { return registerPlugin(registrar, "url_launcher"); }

uint32_t monitorDpi(uintptr_t) {
    const QScreen* screen = qApp != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    return screen != nullptr ? uint32_t(screen->logicalDotsPerInch()) : 96;
}

void resyncOutputStreams() {
    std::fflush(stdout);
    std::fflush(stderr);
    std::ios::sync_with_stdio(true);
}

void showWindow(TovraView* view) {
    if (view == nullptr || !view->shop.window) return;
    QWidget* w = view->shop.window.get();
    if (!w->isVisible()) w->show();
    w->raise();
    w->activateWindow();
}

int runLoop(TovraView* view) {
    if (view == nullptr || !view->app) return 1;
    return view->app->exec();
}

const TovraEngineApi kApi = {
    TOVRA_ENGINE_API_VERSION, sizeof(TovraEngineApi), createView, destroyView, nativeWindow,
    handleTopLevelMessage, reloadSystemFonts, setNextFrameCallback, forceRedraw, registrarForPlugin,
    registerPrinting, registerUrlLauncher, monitorDpi, resyncOutputStreams, showWindow, runLoop,
};

}  // namespace

extern "C" TOVRA_ENGINE_EXPORT const TovraEngineApi* tovra_engine_api(uint32_t wanted_version) {
    return wanted_version == TOVRA_ENGINE_API_VERSION ? &kApi : nullptr;
}
