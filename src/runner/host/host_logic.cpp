/*
 * Decides what the hosts share without touching the system: whether a path is absolute, the window
 * rectangle scaled to a monitor's DPI, the title bar theme, and when to register or unregister the
 * window class. Every system call goes through WindowCalls.
 */
#include "host/host_logic.h"

namespace host {

bool isAbsolutePath(const std::string& path, bool windows) {
    if (!windows) return !path.empty() && path.front() == '/';
    auto sep = [](char c) { return c == '\\' || c == '/'; };
    // path[0] | 0x20 folds an upper-case drive letter to lower case, so "C:\x" and "c:/x" count as
    // absolute while "C:x" does not. A leading pair of separators is a UNC share.
    if (path.size() >= 3 && ((path[0] | 0x20) >= 'a' && (path[0] | 0x20) <= 'z') && path[1] == ':' && sep(path[2]))
        return true;
    return path.size() >= 2 && sep(path[0]) && sep(path[1]);
}

Rect scaledRect(int x, int y, int width, int height, std::uint32_t dpi) {
    // For example dpi 144 gives scale 1.5, so the 1280 width becomes 1920 and x 10 becomes 15.
    const double scale = dpi / 96.0;
    return {int(x * scale), int(y * scale), int(width * scale), int(height * scale)};
}

std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    return *appsUseLightTheme == 0;
}

bool WindowClass::ensureRegistered() {
    if (_registered) return true;
    _registered = _calls.registerClass();
    return _registered;
}

void WindowClass::windowDestroyed() {
    // Windows still alive, or a class never registered, leave it alone. A refused unregister keeps
    // _registered true so a later call tries again.
    if (_live > 0 || !_registered) return;
    if (_calls.unregisterClass()) _registered = false;
}

Rect openingRect(const WindowCalls& calls, int x, int y, int width, int height) {
    return scaledRect(x, y, width, height, calls.dpiNearPoint(x, y));
}

void applyTitleBarTheme(const WindowCalls& calls, std::uintptr_t window) {
    if (const auto dark = darkTitleBar(calls.readAppsUseLightTheme())) calls.setDarkTitleBar(window, *dark);
}

}  // namespace host
