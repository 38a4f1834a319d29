// The program `tovra.exe`: opens the main window, starts the program's library in it and runs
// the message loop. Exit code 0 after a normal end, 1 when the window or the view could not be
// made.
#include "host/host_logic.h"
#include "host/host_window.h"
#include "host/win_args.h"
#include "platform/win/module_path.h"

#include <objbase.h>
#include <windows.h>

#include <io.h>

#include <cstdio>
#include <iostream>
#include <string>

namespace {

// A console of our own, for a program started under a debugger rather than from a console.
bool openDebugConsole() {
    if (!AllocConsole()) return false;
    FILE* unused = nullptr;
    if (freopen_s(&unused, "CONOUT$", "w", stdout) != 0) _dup2(_fileno(stdout), 1);
    if (freopen_s(&unused, "CONOUT$", "w", stderr) != 0) _dup2(_fileno(stdout), 2);
    std::ios::sync_with_stdio();
    return true;
}

std::wstring wide(const char* utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    std::wstring out(std::size_t(n > 0 ? n : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    bool console = AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    if (!console && IsDebuggerPresent()) console = openDebugConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    // Every path of the program under its own folder, never the current one.
    const std::wstring dir = host::folderOf(platform::win::executablePath(), true);
    if (dir.empty()) return 1;
    const auto paths = host::projectPaths(dir, true);
    const TovraEngineApi* api = host::loadEngine(paths.appLibrary);
    if (api == nullptr) return 1;
    if (console) api->resync_output_streams();

    host::EngineProject project{host::utf8FromUtf16(paths.assets.c_str()), host::utf8FromUtf16(paths.icuData.c_str()),
                                host::utf8FromUtf16(paths.appLibrary.c_str()), host::commandLineArguments()};
    auto* window = new host::HostWindow(api, std::move(project));
    if (!window->open(wide(host::kWindowTitleUtf8), POINT{host::kWindowX, host::kWindowY},
                      SIZE{host::kWindowWidth, host::kWindowHeight})) {
        delete window;
        return 1;
    }
    window->setQuitOnClose(true);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    CoUninitialize();
    delete window;
    return 0;
}
