#pragma once
// The main window: hosts the engine's view of the program's library as its child, registers
// the plug-ins, and becomes visible only once the view's first frame is ready.
#include "host/engine_api.h"
#include "host/win32_window.h"

#include <string>
#include <vector>

namespace host {

// What the engine is started with; owns its texts.
struct EngineProject {
    std::string assets;
    std::string icuData;
    std::string appLibrary;
    std::vector<std::string> arguments;
};

// Loads the program's library by its absolute path, searching its own folder and the system
// folder only for what it needs, never the current folder; null with a line on the standard
// error when it cannot be loaded or does not serve this host's interface version.
const TovraEngineApi* loadEngine(const std::wstring& libraryPath);

class HostWindow : public Win32Window {
  public:
    HostWindow(const TovraEngineApi* api, EngineProject project);
    ~HostWindow() override;

  protected:
    LRESULT messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;
    bool onCreated() override;
    void onDestroyed() override;

  private:
    const TovraEngineApi* _api;
    EngineProject _project;
    TovraView* _view = nullptr;
};

}  // namespace host
