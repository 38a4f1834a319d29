#include "host/host_window.h"

#include <cstdio>

namespace host {

// Loads the program's library from an absolute path and hands back its engine table, or null after
// writing why to the standard error.
const TovraEngineApi* loadEngine(const std::wstring& libraryPath) {
    // LOAD_LIBRARY_SEARCH_* take effect for absolute paths only: a relative one is refused.
    HMODULE library = LoadLibraryExW(libraryPath.c_str(), nullptr,
                                     LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (library == nullptr) {
        std::fprintf(stderr, "tovra: cannot load the program's library (error %lu)\n", GetLastError());
        return nullptr;
    }
    auto entry = reinterpret_cast<TovraEngineApiFunction>(
        reinterpret_cast<void*>(GetProcAddress(library, TOVRA_ENGINE_API_SYMBOL)));
    const TovraEngineApi* api = entry != nullptr ? entry(TOVRA_ENGINE_API_VERSION) : nullptr;
    // The table must be the asked version and at least as long as this host's struct, so every
    // field the host calls is filled.
    if (api == nullptr || api->version != TOVRA_ENGINE_API_VERSION || api->size < sizeof(TovraEngineApi)) {
        std::fprintf(stderr, "tovra: the program's library does not offer engine interface %u\n",
                     TOVRA_ENGINE_API_VERSION);
        FreeLibrary(library);
        return nullptr;
    }
    // The library is never freed once it serves, so the table stays valid.
    return api;  // loaded for the rest of the process
}

HostWindow::HostWindow(const TovraEngineApi* api, EngineProject project) : _api(api), _project(std::move(project)) {}

HostWindow::~HostWindow() {
    if (_view != nullptr) {
        _api->destroy_view(_view);
        _view = nullptr;
    }
}

bool HostWindow::onCreated() {
    if (!Win32Window::onCreated()) return false;
    // A view left from an earlier creation is ended before a new one is made.
    if (_view != nullptr) _api->destroy_view(_view);
    // The pointers borrow _project's strings; create_view copies them before project and args go
    // out of scope.
    std::vector<const char*> args;
    for (const std::string& a : _project.arguments) args.push_back(a.c_str());
    const TovraProject project{_project.assets.c_str(), _project.icuData.c_str(), _project.appLibrary.c_str(), nullptr,
                               int(args.size()), args.data()};
    const RECT frame = clientRect();
    _view = _api->create_view(frame.right - frame.left, frame.bottom - frame.top, &project);
    // A view with no native window (0) counts as a failed creation, because the host must embed
    // that window as its child.
    if (_view == nullptr || _api->native_window(_view) == 0) return false;
    _api->register_printing_plugin(_api->registrar_for_plugin(_view, "printing"));
    _api->register_url_launcher_plugin(_api->registrar_for_plugin(_view, "url_launcher"));
    attachChild(reinterpret_cast<HWND>(_api->native_window(_view)));
    // The top-level stays hidden until the engine's first frame is on screen. The captureless
    // lambda converts to the C callback, and this is passed back as user.
    _api->set_next_frame_callback(_view, [](void* self) { static_cast<HostWindow*>(self)->show(); }, this);
    _api->force_redraw(_view);
    return true;
}

LRESULT HostWindow::messageHandler(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (_view != nullptr) {
        // The engine sees every message first; only those it declines reach the font reload and
        // the base handler.
        intptr_t result = 0;
        if (_api->handle_top_level_message(_view, reinterpret_cast<uintptr_t>(window), message, wparam, lparam,
                                           &result) != 0)
            return result;
    }
    if (message == WM_FONTCHANGE && _view != nullptr) _api->reload_system_fonts(_view);
    return Win32Window::messageHandler(window, message, wparam, lparam);
}

void HostWindow::onDestroyed() {
    if (_view != nullptr) {
        // Nulling the view here keeps the destructor from destroying it a second time.
        _api->destroy_view(_view);
        _view = nullptr;
    }
}

}  // namespace host
