// A stand-in for "data/app.so" that the host tests load: it serves the engine table without
// any toolkit, writes each call to the file named by TOVRA_STUB_TRACE (one line a call), and
// refuses its view when TOVRA_STUB_REFUSE is 1 (and on Windows closes the window after the
// first frame when TOVRA_STUB_CLOSE is 1). On Windows its view is a child window that it
// paints itself, and the next-frame callback runs after the first frame drawn into it; elsewhere the loop
// runs the callback and ends at once.
#include "host/engine_api.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

struct TovraRegistrar {
    const char* name;
};

struct TovraView {
    TovraFrameCallback frame = nullptr;
    void* frameUser = nullptr;
    TovraRegistrar printing{"printing"};
    TovraRegistrar urlLauncher{"url_launcher"};
#ifdef _WIN32
    HWND child = nullptr;
#endif
};

namespace {

void trace(const std::string& line) {
    const char* file = std::getenv("TOVRA_STUB_TRACE");
    if (file == nullptr || *file == 0) return;
    if (FILE* f = std::fopen(file, "ab")) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

void runFrameCallback(TovraView* view) {
    if (view->frame == nullptr) return;
    TovraFrameCallback callback = view->frame;
    view->frame = nullptr;
    trace("first-frame");
    callback(view->frameUser);
}

#ifdef _WIN32
const wchar_t kStubClass[] = L"TovraStubView";

// Renders one frame the way an engine does, whether or not its window is on screen yet: drawn
// straight into the window, then the host hears of it.
constexpr UINT kRenderFrame = WM_APP + 1;

LRESULT CALLBACK stubProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        EndPaint(hwnd, &ps);
        return 0;
    }
    if (message == kRenderFrame) {
        RECT frame{};
        GetClientRect(hwnd, &frame);
        HDC dc = GetDC(hwnd);
        FillRect(dc, &frame, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
        ReleaseDC(hwnd, dc);
        auto* view = reinterpret_cast<TovraView*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (view != nullptr && view->frame != nullptr) {
            runFrameCallback(view);
            // A whole start and end of the program: the window closes once it was shown.
            const char* close = std::getenv("TOVRA_STUB_CLOSE");
            if (close != nullptr && std::strcmp(close, "1") == 0) PostMessageW(GetAncestor(hwnd, GA_ROOT), WM_CLOSE, 0, 0);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, message, wparam, lparam);
}
#endif

TovraView* createView(int width, int height, const TovraProject* project) {
    std::string line = "create " + std::to_string(width) + "x" + std::to_string(height);
    if (project != nullptr) {
        line += " app=" + std::string(project->app_library_path ? project->app_library_path : "");
        for (int i = 0; i < project->argc; ++i) line += std::string(" [") + project->argv[i] + "]";
    }
    trace(line);
    const char* refuse = std::getenv("TOVRA_STUB_REFUSE");
    if (refuse != nullptr && std::strcmp(refuse, "1") == 0) {
        std::fprintf(stderr, "stub engine: view refused\n");
        trace("refused");
        return nullptr;
    }
    auto* view = new TovraView;
#ifdef _WIN32
    WNDCLASSW wc{};
    wc.lpfnWndProc = stubProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kStubClass;
    RegisterClassW(&wc);  // already registered by an earlier view: the same class serves
    view->child = CreateWindowExW(0, kStubClass, L"stub view", WS_POPUP, 0, 0, width, height, nullptr, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    if (view->child == nullptr) {
        delete view;
        trace("refused");
        return nullptr;
    }
    SetWindowLongPtrW(view->child, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
#endif
    return view;
}

void destroyView(TovraView* view) {
    trace("destroy");
#ifdef _WIN32
    if (view != nullptr && view->child != nullptr) DestroyWindow(view->child);
#endif
    delete view;
}

uintptr_t nativeWindow(TovraView* view) {
#ifdef _WIN32
    return reinterpret_cast<uintptr_t>(view->child);
#else
    (void)view;
    return 0;
#endif
}

int handleTopLevelMessage(TovraView*, uintptr_t, uint32_t, uintptr_t, intptr_t, intptr_t*) { return 0; }
void reloadSystemFonts(TovraView*) { trace("reload-fonts"); }

void setNextFrameCallback(TovraView* view, TovraFrameCallback callback, void* user) {
    trace("next-frame-callback");
    view->frame = callback;
    view->frameUser = user;
}

void forceRedraw(TovraView* view) {
    trace("force-redraw");
#ifdef _WIN32
    if (view->child != nullptr) PostMessageW(view->child, kRenderFrame, 0, 0);
#else
    (void)view;
#endif
}

TovraRegistrar* registrarForPlugin(TovraView* view, const char* name) {
    trace(std::string("registrar ") + name);
    if (std::strcmp(name, "printing") == 0) return &view->printing;
    if (std::strcmp(name, "url_launcher") == 0) return &view->urlLauncher;
    return nullptr;
}

int registerPrinting(TovraRegistrar* r) {
    trace(std::string("register-printing ") + (r != nullptr ? r->name : "(none)"));
    return r != nullptr;
}

int registerUrlLauncher(TovraRegistrar* r) {
    trace(std::string("register-url_launcher ") + (r != nullptr ? r->name : "(none)"));
    return r != nullptr;
}

uint32_t monitorDpi(uintptr_t) { return 96; }
void resyncOutputStreams() { trace("resync-streams"); }
void showWindow(TovraView*) { trace("show-window"); }

int runLoop(TovraView* view) {
    trace("run-loop");
    runFrameCallback(view);
    return 0;
}

const TovraEngineApi kApi = {
    TOVRA_ENGINE_API_VERSION, sizeof(TovraEngineApi), createView, destroyView, nativeWindow,
    handleTopLevelMessage, reloadSystemFonts, setNextFrameCallback, forceRedraw, registrarForPlugin,
    registerPrinting, registerUrlLauncher, monitorDpi, resyncOutputStreams, showWindow, runLoop,
};

}  // namespace

extern "C" TOVRA_ENGINE_EXPORT const TovraEngineApi* tovra_engine_api(uint32_t wanted_version) {
    trace("api " + std::to_string(wanted_version));
    return wanted_version == TOVRA_ENGINE_API_VERSION ? &kApi : nullptr;
}
