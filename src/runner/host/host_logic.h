#pragma once
// What the Windows and the Linux host decide alike, kept free of Qt and of the operating
// system so that it is tested natively: where the program's files lie, the window's rectangle
// on a scaled monitor, the title bar's theme, and the life of the window class. The system
// calls it needs come through WindowCalls: the real ones on Windows, fakes in the tests.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace host {

// The window's title, origin and size before scaling, the same on every system.
inline constexpr const char* kWindowTitleUtf8 = "\xD8\xAA\xD9\x88\xD9\x81\xD8\xB1\xD8\xA7 - Tovra POS";
inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

// The program's files, each an absolute path under the executable's own folder: a relative
// "data" would be looked up in whatever folder the program was started from, and a library
// found there would run as the program.
template <class String>
struct ProjectPaths {
    String dataDir;
    String assets;
    String icuData;
    String appLibrary;
};

// The folder of an executable's absolute path (everything before its last separator, "/" and,
// on Windows, "\\"); empty when the path has no folder.
template <class String>
String folderOf(const String& exePath, bool windows) {
    const auto cut = windows ? exePath.find_last_of(typename String::value_type('\\')) : String::npos;
    const auto slash = exePath.find_last_of(typename String::value_type('/'));
    std::size_t at = String::npos;
    if (cut != String::npos) at = cut;
    if (slash != String::npos && (at == String::npos || slash > at)) at = slash;
    if (at == String::npos) return String();
    return exePath.substr(0, at == 0 ? 1 : at);
}

template <class String>
ProjectPaths<String> projectPaths(const String& exeDir, bool windows) {
    using C = typename String::value_type;
    const C sep = windows ? C('\\') : C('/');
    auto join = [sep](String a, const char* b) {
        if (a.empty() || a.back() != sep) a.push_back(sep);
        for (; *b != 0; ++b) a.push_back(*b == '/' ? sep : C(*b));
        return a;
    };
    ProjectPaths<String> p;
    p.dataDir = join(exeDir, "data");
    p.assets = join(exeDir, "data/assets");
    p.icuData = join(exeDir, "data/icudtl.dat");
    p.appLibrary = join(exeDir, "data/app.so");
    return p;
}

// Whether a path is absolute on the system named (a drive or a UNC share on Windows).
bool isAbsolutePath(const std::string& path, bool windows);

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const Rect&) const = default;
};

// The window's rectangle on a monitor of the given DPI: each product of the unscaled value and
// dpi / 96 truncated toward zero.
Rect scaledRect(int x, int y, int width, int height, std::uint32_t dpi);

// The title bar's dark mode for the theme value "AppsUseLightTheme": dark for 0, light for any
// other value, and no change at all when the value could not be read.
std::optional<bool> darkTitleBar(std::optional<std::uint32_t> appsUseLightTheme);

// The system calls of the window logic.
struct WindowCalls {
    std::function<bool()> registerClass;
    std::function<bool()> unregisterClass;  // false while windows of the class still exist
    std::function<std::uint32_t(int x, int y)> dpiNearPoint;  // of the monitor nearest the point
    std::function<std::optional<std::uint32_t>()> readAppsUseLightTheme;
    std::function<void(std::uintptr_t window, bool dark)> setDarkTitleBar;
};

// The window class, registered by the first window that opens and unregistered when the last
// live window object is gone. Main thread only.
class WindowClass {
  public:
    explicit WindowClass(WindowCalls calls) : _calls(std::move(calls)) {}
    // A window object was made / is going (its destructor lowers the count before destroying).
    void objectMade() { ++_live; }
    void objectGone() { --_live; }
    // Before opening a window: registers the class when it is not; false when that failed.
    bool ensureRegistered();
    // After a window was destroyed: unregisters the class when no live object remains. The
    // system refuses while the window is still being destroyed; the class then stays booked as
    // registered and the next call unregisters it.
    void windowDestroyed();
    int live() const { return _live; }
    bool registered() const { return _registered; }
    const WindowCalls& calls() const { return _calls; }
    WindowCalls& calls() { return _calls; }  // tests trace or replace a system call

  private:
    WindowCalls _calls;
    int _live = 0;
    bool _registered = false;
};

// The rectangle a window opened at origin and size gets on the monitor nearest the origin.
Rect openingRect(const WindowCalls& calls, int x, int y, int width, int height);

// Reads the theme value and sets the window's title bar to match; does nothing when the value
// is missing.
void applyTitleBarTheme(const WindowCalls& calls, std::uintptr_t window);

}  // namespace host
